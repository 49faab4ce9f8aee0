#include "platform/app_setup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <string_view>

namespace platform {

void PreferX11UnderWayland() {
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void ChooseClockPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = chosen ? chosen : "";
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX = display && *display;
  const bool hasWayland = wayland && *wayland;
  // A list of platforms ("wayland;xcb") is a choice of Wayland first.
  const bool waylandChosen = platform.substr(0, 7) == "wayland";
  if (hasX && (waylandChosen || (platform.empty() && hasWayland))) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

const char* const kPlaceNotKeptOnWayland =
    "Wayland: the clock cannot place itself there; it starts where the desktop puts it, and its place is not kept.";

QTranslator* InstallQtJapaneseTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace platform
