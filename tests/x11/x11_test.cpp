// Tray news on a real X server (an Xvfb started here).
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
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

TEST(TrayWatch, ANewTrayManagerIsReported) {
  platform::QtTrayShell shell;
  ASSERT_FALSE(shell.TrayAvailable());
  QObject receiver;
  int told = 0;
  ASSERT_TRUE(shell.WatchTray(&receiver, [&] { ++told; }));

  // A tray manager of its own connection takes the selection and announces
  // itself to the root window's clients.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t tray = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t selection = Atom(c, "_NET_SYSTEM_TRAY_S0");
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
  RunUntil([&] { return told > 0; });
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(shell.TrayAvailable());
  xcb_destroy_window(c, tray);
  xcb_disconnect(c);
}

}  // namespace

int main(int argc, char** argv) { return xvfb::RunTests(argc, argv); }
