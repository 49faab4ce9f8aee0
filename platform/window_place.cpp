/*
 * Asks the X server directly, over the toolkit's own connection, where a window is, whether the
 * left button is down, and whether a compositing manager owns its selection. Each query falls back
 * to nothing, or to a fixed answer, when there is no X connection, no screen or no reply.
 */
#include "platform/window_place.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <string>

#include "platform/x11.h"

namespace platform {

using x11::Own;

// Any platform name that starts with wayland counts, whatever follows it.
bool ProgramPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

std::optional<QPoint> WindowSystemPosition(const QWidget* w) {
  xcb_connection_t* c = x11::Connection();
  const QWindow* native = w->windowHandle();
  if (!c || !native || !w->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  xcb_screen_t* screen = x11::DefaultScreen(c);
  if (!screen) return std::nullopt;
  const auto r = Own(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), screen->root, 0, 0), nullptr));
  if (!r) return std::nullopt;
  const double ratio = native->devicePixelRatio();
  // Scaled to logical pixels: with a ratio of 2, dst_x 801 becomes qRound(400.5) = 401.
  return QPoint(qRound(r->dst_x / ratio), qRound(r->dst_y / ratio));
}

std::optional<bool> LeftButtonDown() {
  xcb_connection_t* c = x11::Connection();
  if (!c) return std::nullopt;
  xcb_screen_t* screen = x11::DefaultScreen(c);
  if (!screen) return std::nullopt;
  const auto r = Own(xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr));
  if (!r) return std::nullopt;
  return (r->mask & XCB_BUTTON_MASK_1) != 0;
}

bool CompositingManagerRuns() {
  xcb_connection_t* c = x11::Connection();
  // Without an X connection the answer is true on Wayland and false elsewhere, such as offscreen.
  if (!c) return !ProgramPlacesWindows();
  int number = 0;
  if (!x11::DefaultScreen(c, &number)) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(number);
  const xcb_atom_t atom = x11::Atom(c, name.c_str());
  if (atom == XCB_ATOM_NONE) return false;
  const auto owner = Own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr));
  return owner && owner->owner != XCB_NONE;
}

}  // namespace platform
