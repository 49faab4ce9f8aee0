// Drives the real modal dialog a test opens: an action once it is up, and
// a deadline after which whatever is still open is closed and counted.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `act` on the modal dialog once it is up; whatever is still open
// `patience` ms after that (a dialog the action did not end, or a warning it
// raised) is closed and counted, so a failing test never hangs. The time the
// dialog takes to open does not count: on a busy machine that alone can
// outlast the patience.
class ModalDriver {
 public:
  ModalDriver(std::function<void(QWidget*)> act, int patience = 3000) : act_(std::move(act)), patience_(patience) {
    QTimer::singleShot(0, &context_, [this] { Poll(); });
  }
  int leftOpen = 0;

 private:
  QObject context_;  // ends the timers with the driver
  void CloseLeftOpen() {
    while (QWidget* m = QApplication::activeModalWidget()) {
      ++leftOpen;
      m->close();
      if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
      QApplication::processEvents();
      if (leftOpen > 5) break;
    }
  }
  void Poll() {
    if (QWidget* m = QApplication::activeModalWidget()) {
      QTimer::singleShot(patience_, &context_, [this] { CloseLeftOpen(); });
      act_(m);
      return;
    }
    QTimer::singleShot(10, &context_, [this] { Poll(); });
  }
  std::function<void(QWidget*)> act_;
  int patience_;
};

}  // namespace testsupport
