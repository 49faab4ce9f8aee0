// The clock program ends by its own command, by closing its window or with
// the session, never because a box it showed was closed.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "../modal_driver.h"
#include "clock_fixture.h"
#include "engine/clock_app.h"

namespace {

TEST(ClockApplication, AnsweringAnErrorBoxLeavesTheClockRunning) {
  const bool quitBefore = QApplication::quitOnLastWindowClosed();
  const QString nameBefore = QApplication::applicationName();
  engine::ConfigureClockApplication();

  struct Case {
    const char* name;
    std::function<void(engine::TFormMain&)> refusedWrite;
  } cases[] = {
      {"transparency", [](engine::TFormMain& w) { w.PM_A->trigger(); }},
      {"drag",
       [](engine::TFormMain& w) {
         QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&w, &press);
         QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 20), w.mapToGlobal(QPointF(30, 20)),
                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(&w, &release);
       }},
  };
  for (const Case& c : cases) {
    fixture::ClockFixture f;
    f.WriteSettings(fixture::kNoSound);
    f.WriteClock(clockfile::BuildClockFile(fixture::FakeEngine(), {}, 0));
    auto w = f.Open();
    // A folder where the settings file should be: every write is refused.
    w->ClockSettingsFile = f.SettingsFolder();
    w->show();
    // The real box, answered with its OK.
    const platform::MessageHook recording = platform::SetMessageHook({});
    QString shown;
    testsupport::ModalDriver driver([&](QWidget* box) {
      shown = box->windowTitle();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &press);
    });
    QTimer::singleShot(0, w.get(), [&] {
      c.refusedWrite(*w);
      // Still running a moment after the box was answered.
      QTimer::singleShot(200, w.get(), [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QApplication::exec(), 7) << c.name;
    EXPECT_EQ(shown, QStringLiteral("Dravenna")) << c.name;
    EXPECT_EQ(driver.leftOpen, 0) << c.name;
    platform::SetMessageHook(recording);
  }

  QApplication::setQuitOnLastWindowClosed(quitBefore);
  QApplication::setApplicationName(nameBefore);
}

}  // namespace
