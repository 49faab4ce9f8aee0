#!/usr/bin/env bash
# Tries the README's two commands as a newcomer would, on a minimal Debian:
# builds a root with only git, make, ca-certificates and sudo added
# (mmdebstrap, minbase, from the archive apt uses here), clones this
# checkout's HEAD into it, runs `make test` there and then `make run` under
# an Xvfb until the maker's window is on screen. Fails when anything fails,
# when a test is skipped, or when the window does not come.
#
#   sudo tools/fresh-debian.sh [--user] [--drop PACKAGE] [--keep]
#     --user          runs both commands as a user with sudo rights, not root
#     --drop PACKAGE  removes PACKAGE from the clone's tools/install-deps.sh
#                     first (the run should then fail)
#     --keep          leaves the root and its logs in the work folder
#   FRESH_SUITE (bookworm), FRESH_WORK (/var/tmp), FRESH_SOURCES (the apt
#   source files to copy; default: those of this machine)
#
# Runs as root in a mount namespace of its own; the mounts are undone and
# the processes started in the root stopped on any exit.
set -euo pipefail

as_user=0
drop=""
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --user) as_user=1 ;;
    --drop) drop="$2"; shift ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--user] [--drop PACKAGE] [--keep]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-debian: needs root (mmdebstrap, mounts, chroot)" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)

# What this script itself needs on the host.
need=()
for tool in mmdebstrap:mmdebstrap Xvfb:xvfb xwininfo:x11-utils; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"
fi

# A mount namespace of its own: whatever happens, no mount outlives it.
if [ -z "${FRESH_IN_NAMESPACE:-}" ]; then
  args=()
  [ $as_user = 1 ] && args+=(--user)
  [ -n "$drop" ] && args+=(--drop "$drop")
  [ $keep = 1 ] && args+=(--keep)
  exec env FRESH_IN_NAMESPACE=1 unshare --mount --propagation private bash "$0" "${args[@]}"
fi

suite=${FRESH_SUITE:-bookworm}
work=$(mktemp -d "${FRESH_WORK:-/var/tmp}/clockkit-fresh.XXXXXX")
root=$work/root
mounts=()
xvfb_pid=""
run_pid=""
display=""
started=$(date +%s)

say() { echo "fresh-debian [$(( $(date +%s) - started ))s]: $*"; }

cleanup() {
  local status=$?
  set +e
  [ -n "$run_pid" ] && kill -- "-$run_pid" 2>/dev/null
  # Every process still running inside the root (a daemon a package started).
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}; pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  local i
  for (( i=${#mounts[@]}-1; i>=0; i-- )); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  if [ $keep = 1 ]; then
    say "kept in $work"
  elif ! findmnt -rno TARGET | grep -q "^$work"; then
    rm -rf --one-file-system "$work"
  fi
  [ $status -eq 0 ] && say "passed" || say "FAILED (status $status)"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mount_in() {  # mount_in <target in root> <mount arguments...>
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}

# The archive apt uses here: this machine's own source files.
sources=()
if [ -n "${FRESH_SOURCES:-}" ]; then
  read -r -a sources <<<"$FRESH_SOURCES"
else
  grep -qs '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list && sources+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sources+=("$f")
  done
fi
[ ${#sources[@]} -gt 0 ] || { echo "fresh-debian: no apt sources found" >&2; exit 2; }

say "building a minimal $suite root in $root from ${sources[*]}"
mmdebstrap --quiet --variant=minbase --include=git,make,ca-certificates,sudo \
  "$suite" "$root" "${sources[@]}"
# Names resolve as here; packages installed later start no daemons in a
# root that has no init of its own, and dpkg does not sync every file of a
# root that is thrown away afterwards.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/fresh-root-unsafe-io"
rm -f "$root/etc/resolv.conf"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mount_in /proc -t proc proc
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs
mount_in /sys --bind /sys

if [ $as_user = 1 ]; then
  user=newcomer
  chroot "$root" useradd --create-home --shell /bin/bash "$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
  chmod 440 "$root/etc/sudoers.d/$user"
  home=/home/$user
else
  user=root
  home=/root
fi
git clone --quiet "$src" "$root$home/clockkit"
if [ -n "$drop" ]; then
  sed -i -E "s/(^|[[:space:]])$drop([[:space:]]|$)/\1\2/" "$root$home/clockkit/tools/install-deps.sh"
  say "dropped $drop from tools/install-deps.sh"
fi
chroot "$root" chown -R "$user:" "$home/clockkit"

# A login's environment, nothing of this machine's.
in_root() {  # in_root <shell command>
  chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    ${display:+DISPLAY=$display} bash -c "cd ~/clockkit && $1"
}

say "make test (as $user)"
if ! in_root "make test" 2>&1 | tee "$work/make-test.log"; then
  say "make test failed"
  exit 1
fi
# A skipped test fails the run: here it means a package the project's files
# do not install. As a user, the time-server test is skipped by chronyd's own
# rule (it runs as root only).
skipped=$(grep -E '\*\*\*Skipped' "$work/make-test.log" || true)
[ $as_user = 1 ] && skipped=$(grep -v 'ChronyServer\.' <<<"$skipped" || true)
if [ -n "$skipped" ]; then
  printf '%s\n' "$skipped"
  say "make test skipped tests"
  exit 1
fi

# The maker, on an X server of this machine whose socket folder the root shares.
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for (( waited=0; waited<30; waited++ )); do
  [ -s "$work/display" ] && break
  sleep 1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
display=:$(cat "$work/display")
mount_in /tmp/.X11-unix --bind /tmp/.X11-unix
say "make run (as $user) on $display"
set -m  # its own process group, stopped as one
in_root "make run" >"$work/make-run.log" 2>&1 &
run_pid=$!
set +m
for (( waited=0; ; waited++ )); do
  if xwininfo -display "$display" -name '[Velmora]' 2>/dev/null | grep -q 'Map State: IsViewable'; then
    say "the maker's window is on screen after ${waited}s"
    break
  fi
  if ! kill -0 "$run_pid" 2>/dev/null || [ $waited -ge 300 ]; then
    cat "$work/make-run.log" >&2
    say "the maker's window did not come"
    exit 1
  fi
  sleep 1
done
kill -- "-$run_pid"
wait "$run_pid" 2>/dev/null || true
run_pid=""
