// The program's own connection to the X server, where it runs on X11, and
// the few requests the platform layer makes on it beside the toolkit.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::x11 {

// The toolkit's connection; null when the program does not run on X11.
xcb_connection_t* Connection();

// The screen the toolkit runs on (the display's default screen) and its
// number; null when the display has no such screen.
xcb_screen_t* DefaultScreen(xcb_connection_t* c, int* number = nullptr);

// The atom of name; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

// A reply of the server, freed with it.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace platform::x11
