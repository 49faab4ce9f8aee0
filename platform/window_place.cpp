#include "platform/window_place.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

namespace {

xcb_connection_t* X11() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_screen_t* DefaultScreen(xcb_connection_t* c, int* number = nullptr) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The toolkit runs on the display's default screen.
  const char* display = std::getenv("DISPLAY");
  int wanted = 0;
  if (display) {
    const std::string d = display;
    const size_t dot = d.rfind('.');
    if (dot != std::string::npos && d.find(':') < dot) wanted = std::atoi(d.c_str() + dot + 1);
  }
  for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
    if (i == wanted) {
      if (number) *number = i;
      return it.data;
    }
  return nullptr;
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

bool ProgramPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

std::optional<QPoint> WindowSystemPosition(const QWidget* w) {
  xcb_connection_t* c = X11();
  const QWindow* native = w->windowHandle();
  if (!c || !native || !w->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  xcb_screen_t* screen = DefaultScreen(c);
  if (!screen) return std::nullopt;
  Reply<xcb_translate_coordinates_reply_t> r(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(w->winId()), screen->root, 0, 0),
                                      nullptr),
      &std::free);
  if (!r) return std::nullopt;
  const double ratio = native->devicePixelRatio();
  return QPoint(qRound(r->dst_x / ratio), qRound(r->dst_y / ratio));
}

std::optional<bool> LeftButtonDown() {
  xcb_connection_t* c = X11();
  if (!c) return std::nullopt;
  xcb_screen_t* screen = DefaultScreen(c);
  if (!screen) return std::nullopt;
  Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr),
                                     &std::free);
  if (!r) return std::nullopt;
  return (r->mask & XCB_BUTTON_MASK_1) != 0;
}

bool CompositingManagerRuns() {
  xcb_connection_t* c = X11();
  if (!c) return !ProgramPlacesWindows();
  int number = 0;
  if (!DefaultScreen(c, &number)) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(number);
  Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr), &std::free);
  if (!atom) return false;
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

}  // namespace platform
