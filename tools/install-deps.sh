#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need,
# when missing: as root, or through sudo. One package list; add yours below.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  # the toolkit's X11 platform, which the programs open (only recommended by Qt)
  qt6-qpa-plugins
  libjpeg-dev libpng-dev libgif-dev zlib1g-dev libasound2-dev libxcb1-dev
  fonts-ipafont-gothic
  # Qt's own dialogs in Japanese in the maker and the engine
  qt6-translations-l10n
  # stripping the programs; the package (make deb) and its tests
  binutils dpkg-dev desktop-file-utils
  libgtest-dev libgmock-dev googletest
  # the package's test checks it with lintian
  lintian
  # a test builds a locale with a decimal comma (localedef)
  locales
  xvfb xauth
  # the desktop tests: a window manager and a compositing manager on Xvfb, a
  # headless Wayland compositor with XWayland and its screenshots, the X
  # tools that drive and look at the windows, Qt's Wayland platform
  openbox picom sway xwayland grim xdotool x11-utils qt6-wayland libwayland-dev
  # GNOME's and KDE's Wayland compositors, shown on an Xvfb, each in a D-Bus
  # session of its own
  mutter kwin-wayland dbus-daemon
  # runtime libraries of chronyd, which the SNTP tests unpack from its package
  libnettle8 libhogweed6 libgnutls30 libcap2 libseccomp2
)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  # env, since sudo passes no variable of the caller's on
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
# The SNTP tests fetch the chrony package with apt-get download (never
# installed); that needs the package lists.
if ! apt-cache show chrony >/dev/null 2>&1; then
  $sudo apt-get update
fi
