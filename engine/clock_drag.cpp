// The drag of the clock window where the window manager, not the program,
// moves windows: some ignore the moves a window asks for (wlroots and
// weston with XWayland), and on Wayland no window can move itself.
#include <QTimer>
#include <QWindow>


#include "engine/clock_window.h"
#include "engine/form_alarm.h"
#include "platform/window_place.h"

namespace engine {

namespace {
// How long the window manager has to carry out a move the window asked for
// before the drag is handed to it.
constexpr qint64 kMoveGraceMs = 150;
}  // namespace

void TFormMain::BeginDragWatch() {
  handedDrag_ = false;
  movesTakeEffect_ = false;
  firstMoveAskedMs_ = -1;
  dragClock_.start();
  dragOrigin_ = platform::WindowSystemPosition(this);
  if (!platform::ProgramPlacesWindows()) HandDragToWindowManager();
}

void TFormMain::CheckDragMoves() {
  if (!Dragging || handedDrag_ || movesTakeEffect_ || !dragOrigin_) return;
  if (firstMoveAskedMs_ < 0) {
    if (QPoint(WindowLeft, WindowTop) != *dragOrigin_) firstMoveAskedMs_ = dragClock_.elapsed();
    return;
  }
  if (dragClock_.elapsed() - firstMoveAskedMs_ < kMoveGraceMs) return;
  // The window was asked to move a while ago: either it has moved, and the
  // drag goes on as it is, or it is still where it was.
  if (platform::WindowSystemPosition(this) != dragOrigin_)
    movesTakeEffect_ = true;
  else if (QPoint(WindowLeft, WindowTop) != *dragOrigin_)
    HandDragToWindowManager();
}

void TFormMain::HandDragToWindowManager() {
  QWindow* native = windowHandle();
  if (!native || !native->startSystemMove()) return;
  handedDrag_ = true;
  if (dragOrigin_) {
    WindowLeft = dragOrigin_->x();
    WindowTop = dragOrigin_->y();
  }
  // The window manager holds the pointer until the button is up; whether it
  // is up is asked of the window system.
  if (!dragWatch_) {
    dragWatch_ = new QTimer(this);
    dragWatch_->setInterval(50);
    connect(dragWatch_, &QTimer::timeout, this, [this] {
      if (platform::LeftButtonDown() != true) EndHandedDrag();
    });
  }
  dragWatch_->start();
}

void TFormMain::EndHandedDrag() {
  if (dragWatch_) dragWatch_->stop();
  if (!handedDrag_) return;
  handedDrag_ = false;
  if (const auto place = platform::WindowSystemPosition(this)) {
    WindowLeft = place->x();
    WindowTop = place->y();
  }
  if (PM_A->isChecked()) SetBlend(true);
  Dragging = false;
  unsetCursor();
  Guarded([this] { SaveClockConfig(); });
  // The last moves of the window manager may come after the button.
  QTimer::singleShot(300, this, &TFormMain::ConfirmPlace);
}

void TFormMain::ConfirmPlace() {
  if (Dragging) return;
  const auto place = platform::WindowSystemPosition(this);
  if (!place || *place == QPoint(WindowLeft, WindowTop)) return;
  WindowLeft = place->x();
  WindowTop = place->y();
  Guarded([this] { SaveClockConfig(); });
}

}  // namespace engine
