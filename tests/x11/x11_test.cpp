// A tray that appears after the clock, on a real X server (an Xvfb started
// here).
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "xvfb.h"
#include "platform/tray_shell.h"

namespace {

void RunUntil(const std::function<bool()>& done, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(2000);
  }
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

TEST(LateTray, AnIconAddedBeforeTheTrayDocksWhenOneAppears) {
  // The clock's icon, added while the desktop has no tray.
  platform::QtTrayShell shell;
  ASSERT_FALSE(shell.TrayAvailable());
  QWidget window;
  QPixmap red(16, 16);
  red.fill(Qt::red);
  platform::NotifyIconData data;
  data.window = &window;
  data.uID = 1;
  data.flags = platform::NIF_ICON | platform::NIF_TIP;
  data.icon = QIcon(red);
  data.tip = QStringLiteral("clock");
  ASSERT_TRUE(shell.Add(data));
  RunUntil([] { return false; }, 200);

  // A tray manager of its own connection takes the selection and announces
  // itself to the root window's clients.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t tray = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t selection = Atom(c, "_NET_SYSTEM_TRAY_S0");
  const xcb_atom_t opcode = Atom(c, "_NET_SYSTEM_TRAY_OPCODE");
  xcb_set_selection_owner(c, tray, selection, XCB_CURRENT_TIME);
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = screen->root;
  m.type = Atom(c, "MANAGER");
  m.data.data32[0] = XCB_CURRENT_TIME;
  m.data.data32[1] = selection;
  m.data.data32[2] = tray;
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&m));
  xcb_flush(c);

  // The icon asks the tray to dock it (SYSTEM_TRAY_REQUEST_DOCK, opcode 0).
  xcb_window_t docked = 0;
  RunUntil([&] {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE && cm->type == opcode && cm->data.data32[1] == 0)
        docked = cm->data.data32[2];
      std::free(e);
    }
    return docked != 0;
  });
  EXPECT_NE(docked, 0u);
  EXPECT_TRUE(shell.TrayAvailable());
  xcb_destroy_window(c, tray);
  xcb_disconnect(c);
}

}  // namespace

int main(int argc, char** argv) { return xvfb::RunTests(argc, argv); }
