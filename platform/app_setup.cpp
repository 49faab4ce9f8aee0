/*
 * Makes sure a graphical display is named before Qt starts, and otherwise exits with a one-line
 * message on standard error. RequireDisplay installs a message handler that turns a fatal Qt
 * message into that same exit and stores every other message. DisplayOpened puts the previous
 * handler back and replays the stored messages in order, so the calls go RequireDisplay, then the
 * QApplication, then DisplayOpened. The other functions set QT_QPA_PLATFORM before the application
 * exists, or load Qt's Japanese translations.
 */
#include "platform/app_setup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// True only for a variable that is set and not empty, so DISPLAY="" counts as no display.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

std::string g_program;
QtMessageHandler g_previousHandler = nullptr;

struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};
std::vector<HeldMessage> g_held;

[[noreturn]] void NoDisplay() {
  std::fprintf(stderr, "%s: a graphical display is needed (X11, or Wayland with Xwayland), and none could be opened\n",
               g_program.c_str());
  // _exit skips atexit handlers and static destructors.
  _exit(1);
}

// A fatal message never returns from here. The context's strings are copied so a held message does
// not depend on them after the call, and null pointers are stored as empty strings.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoDisplay();
  g_held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                    context.category ? context.category : "", context.line, text});
}

}  // namespace

void RequireDisplay(const char* argv0) {
  const std::string_view path = argv0 ? argv0 : "";
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole argument is kept;
  // "/usr/bin/clock" gives "clock".
  g_program = std::string(path.substr(path.rfind('/') + 1));
  const std::string_view platform = Named("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // Only an unset platform, or one starting with xcb or wayland, needs a display; "offscreen", for
  // example, skips the check.
  const bool displayPlatform = platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
  if (displayPlatform && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) NoDisplay();
  g_previousHandler = qInstallMessageHandler(HoldMessage);
}

void DisplayOpened() {
  qInstallMessageHandler(g_previousHandler);
  for (const HeldMessage& m : g_held) {
    const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                     m.function.empty() ? nullptr : m.function.c_str(),
                                     m.category.empty() ? nullptr : m.category.c_str());
    // Goes through the handler just restored, as if Qt had sent the message now.
    qt_message_output(m.type, context, m.text);
  }
  g_held.clear();
}

void PreferX11UnderWayland() {
  // Tests only whether the variables are set, not whether they are empty.
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void ChooseClockPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = chosen ? chosen : "";
  // A list of platforms ("wayland;xcb") is a choice of Wayland first.
  const bool waylandChosen = platform.starts_with("wayland");
  // With DISPLAY=":0", "wayland;xcb" becomes "xcb", and so does an unset platform with
  // WAYLAND_DISPLAY set; without DISPLAY nothing changes.
  if (Named("DISPLAY") && (waylandChosen || (platform.empty() && Named("WAYLAND_DISPLAY"))))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

const char* const kPlaceNotKeptOnWayland =
    "Wayland: the clock cannot place itself there; it starts where the desktop puts it, and its place is not kept.";

QTranslator* InstallQtJapaneseTranslations(QCoreApplication& app) {
  // Parented to the application, which owns it; a translator that fails to load or install is
  // deleted here instead.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace platform
