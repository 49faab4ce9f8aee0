#include "platform/app_setup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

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
  _exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoDisplay();
  g_held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                    context.category ? context.category : "", context.line, text});
}

}  // namespace

void RequireDisplay(const char* argv0) {
  const std::string_view path = argv0 ? argv0 : "";
  g_program = std::string(path.substr(path.rfind('/') + 1));
  const std::string_view platform = Named("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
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
    qt_message_output(m.type, context, m.text);
  }
  g_held.clear();
}

void PreferX11UnderWayland() {
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

namespace {

bool IsExecutableFile(const std::string& name) {
  struct stat st{};
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(name.c_str(), X_OK) == 0;
}

// A folder list as the launcher is searched in it: an empty entry is the
// current folder; without a list, the C library's default PATH.
bool LauncherIn(const char* path) {
  const std::string_view list = path ? path : "/bin:/usr/bin";
  for (size_t start = 0;;) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string_view folder = list.substr(start, end - start);
    if (IsExecutableFile((folder.empty() ? std::string(".") : std::string(folder)) + "/dbus-launch")) return true;
    if (end == list.size()) return false;
    start = end + 1;
  }
}

// A D-Bus address value: bytes outside the always-allowed set as %XX.
std::string EscapeAddressValue(std::string_view value) {
  std::string out;
  for (const unsigned char c : value) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
        c == '/' || c == '.' || c == '\\' || c == '*') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

void AvoidMissingBusLauncher(const char* launcherFolder) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool hasRuntime = runtime && *runtime;
  const std::string bus =
      (hasRuntime ? std::string(runtime) : "/run/user/" + std::to_string(unsigned(getuid()))) + "/bus";
  struct stat st{};
  // A bus there is what the library finds by itself.
  if (hasRuntime && stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
  if (LauncherIn(launcherFolder) || LauncherIn(std::getenv("PATH"))) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + EscapeAddressValue(bus)).c_str(), 1);
}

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
