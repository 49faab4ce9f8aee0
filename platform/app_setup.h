// What every program does around the creation of its QApplication.
#pragma once

class QCoreApplication;
class QTranslator;

namespace platform {

// Called first in main, before the QApplication exists. The programs need a
// graphical display: X11, or Wayland with Xwayland. When the environment
// names none (neither DISPLAY nor WAYLAND_DISPLAY, and no other Qt platform
// chosen in QT_QPA_PLATFORM), says so in one line on standard error and
// exits with status 1. Until DisplayOpened(), a platform that Qt cannot
// open (a display named but not reachable) ends the program the same way
// instead of Qt's own abort; Qt's other messages are held back till then.
void RequireDisplay(const char* argv0);

// Called once the QApplication exists: prints the messages held back.
void DisplayOpened();

// Called before the QApplication exists. The programs place, shape and
// raise their own windows, which Wayland allows no client: under Wayland
// they run through XWayland (QT_QPA_PLATFORM=xcb) unless the user chose a
// platform.
void PreferX11UnderWayland();

// Called by the clock before the QApplication exists, in place of the rule
// above. The clock places and shapes itself, which only X11 allows: with an
// X display (XWayland under a Wayland session) it runs through X11 also
// where the session chose Wayland for its programs; with no X display it is
// left to Wayland.
void ChooseClockPlatform();

// The one line the clock writes to standard error when it runs on Wayland.
extern const char* const kPlaceNotKeptOnWayland;

// Installs Qt's own Japanese translations (qtbase_ja from Qt's translations
// folder, Debian's qt6-translations-l10n), so that Qt's dialogs and buttons
// speak Japanese like the rest of the maker and the engine. Returns the
// installed translator, owned by the application; null when the
// translations are not there.
QTranslator* InstallQtJapaneseTranslations(QCoreApplication& app);

}  // namespace platform
