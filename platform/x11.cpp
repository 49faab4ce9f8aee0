/*
 * Reaches X through the toolkit's native X11 interface and makes the few xcb requests the platform
 * layer needs, freeing each reply through Own.
 */
#include "platform/x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>
#include <string>

namespace platform::x11 {

xcb_connection_t* Connection() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_screen_t* DefaultScreen(xcb_connection_t* c, int* number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The toolkit runs on the display's default screen.
  const char* display = std::getenv("DISPLAY");
  int wanted = 0;
  if (display) {
    const std::string d = display;
    const size_t dot = d.rfind('.');
    // Only a dot after the colon names a screen: ":0.1" gives 1, while in "host.name:0" the dot
    // belongs to the host and screen 0 is used.
    if (dot != std::string::npos && d.find(':') < dot) wanted = std::atoi(d.c_str() + dot + 1);
  }
  for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
    if (i == wanted) {
      if (number) *number = i;
      return it.data;
    }
  return nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  // Only-if-exists is 0, so the server creates the atom when it does not know it yet.
  const auto r = Own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace platform::x11
