// What the window system says about a top-level window and the pointer,
// where the toolkit's own view may be out of date: a window manager may
// ignore or change a move the program asked for, and it holds the pointer
// while it moves a window itself.
#pragma once

#include <QPoint>

#include <optional>

class QWidget;

namespace platform {

// Whether the program can place its windows itself (on Wayland it cannot).
bool ProgramPlacesWindows();

// Where the window's top-left corner is on the screen now, in the toolkit's
// logical pixels; nothing where the window system does not tell (Wayland)
// or the window has no native window yet.
std::optional<QPoint> WindowSystemPosition(const QWidget* w);

// Whether the left mouse button is held down now, also while the window
// manager holds the pointer; nothing where the window system does not tell.
std::optional<bool> LeftButtonDown();

// Whether a compositing manager runs: on X11, the owner of the screen's
// _NET_WM_CM_S<n> selection; a Wayland compositor always composites.
bool CompositingManagerRuns();

}  // namespace platform
