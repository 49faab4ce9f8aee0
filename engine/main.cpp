// The clock engine: every clock program runs this with its clock data
// appended to the program file.
#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/clock_app.h"
#include "engine/clock_window.h"
#include "engine/end_watch.h"
#include "platform/app_setup.h"
#include "platform/window_place.h"

namespace {

int g_signalPipe[2] = {-1, -1};
std::atomic<engine::EndWatch*> g_watch{nullptr};

void OnTerminate(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
  if (engine::EndWatch* watch = g_watch.load()) watch->Signalled();
}

}  // namespace

int main(int argc, char** argv) {
  platform::RequireDisplay(argv[0]);
  platform::ChooseClockPlatform();
  QApplication app(argc, argv);
  platform::DisplayOpened();
  if (!platform::ProgramPlacesWindows()) std::fprintf(stderr, "%s\n", platform::kPlaceNotKeptOnWayland);
  platform::InstallQtJapaneseTranslations(app);
  engine::ConfigureClockApplication();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/ICON/tolvane-64.png")));

  engine::EndWatch watch;
  std::unique_ptr<engine::TFormMain> window;
  bool terminated = false;

  // Ending the program from the session (SIGTERM, SIGINT, SIGHUP) closes the
  // window, which writes the settings.
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_watch = &watch;
    struct sigaction sa{};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&window, &terminated] {
      char buf[16];
      while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
      }
      // Also leaves every modal loop (an error box at start, an open dialog),
      // which would otherwise keep the program running.
      terminated = true;
      if (window) window->close();
      QCoreApplication::exit(0);
    });
  }
  // The start-up may show its error box before the window exists.
  window = std::make_unique<engine::TFormMain>();
  watch.Watch(window.get());
  engine::TFormMain* w = window.get();
  QObject::connect(&app, &QGuiApplication::commitDataRequest, w, [w](QSessionManager&) { w->FormClose(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, w, [w] { w->FormClose(); });
  QObject::connect(w, &engine::TFormMain::Closed, &app, [] { QCoreApplication::exit(0); });

  int rc = 0;
  if (terminated) {
    // Ended while the start-up's error box was showing.
    w->close();
  } else {
    w->Start();
    rc = app.exec();
  }
  // The settings are written and the workers have ended (at the close); the
  // watch ends before the window it writes from.
  g_watch = nullptr;
  watch.Leave();
  window.reset();
  return rc;
}
