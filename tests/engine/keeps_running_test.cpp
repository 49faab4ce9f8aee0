// The clock program ends by its own command, by closing its window or with
// the session, never because a box it showed was closed.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../modal_driver.h"
#include "clock_fixture.h"
#include "engine/clock_app.h"
#include "engine/form_alarm.h"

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
      {"alarm dialog's Set", [](engine::TFormMain& w) { w.PM_S->trigger(); }},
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
    std::unique_ptr<testsupport::ModalDriver> inner;
    std::function<void(QWidget*)> answer = [&](QWidget* m) {
      if (auto* alarm = dynamic_cast<engine::TFormAlarm*>(m)) {
        // Set, whose refused write shows the box; then the dialog is left.
        inner = std::make_unique<testsupport::ModalDriver>(answer);
        alarm->ButtonOK->click();
        alarm->reject();
        return;
      }
      shown = m->windowTitle();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(m, &press);
    };
    testsupport::ModalDriver driver(answer);
    QTimer::singleShot(0, w.get(), [&] {
      c.refusedWrite(*w);
      // Still running a moment after the box was answered.
      QTimer::singleShot(200, w.get(), [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QApplication::exec(), 7) << c.name;
    EXPECT_EQ(shown, QStringLiteral("Dravenna")) << c.name;
    EXPECT_EQ(driver.leftOpen, 0) << c.name;
    if (inner) {
      EXPECT_EQ(inner->leftOpen, 0) << c.name;
    }
    platform::SetMessageHook(recording);
  }

  QApplication::setQuitOnLastWindowClosed(quitBefore);
  QApplication::setApplicationName(nameBefore);
}

}  // namespace
