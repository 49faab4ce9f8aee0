// A tray that appears after the clock, on a real X server (an Xvfb started
// here).
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "../x_server.h"
#include "platform/x11.h"
#include "platform/layered_window.h"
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

using platform::x11::Atom;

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

void ShowAndWait(QWidget& w) {
  w.show();
  RunUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); });
  QApplication::processEvents();
}

// The 32-bit values of a window's property (atoms, windows).
std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t w, const char* property) {
  std::vector<uint32_t> out;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, Atom(c, property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
  if (r && r->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
    out.assign(data, data + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return out;
}

bool Has(const std::vector<uint32_t>& values, uint32_t v) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

// Ends a child: asked first, killed when it has not ended within 3 s.
void EndProcess(pid_t pid) {
  kill(pid, SIGTERM);
  QElapsedTimer t;
  t.start();
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (t.elapsed() > 3000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    usleep(5000);
  }
}

// An EWMH window manager (openbox) on the tests' server while it lives.
class WindowManager {
 public:
  explicit WindowManager(xcb_connection_t* c) : c_(c) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    pid_ = fork();
    if (pid_ == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    RunUntil([&] { return Running(); }, 10000);
    // A map made while it starts may be dropped: ready once it manages a
    // probe window, mapped again every half second until it is managed.
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 8, 8, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (int tries = 0; tries < 40 && Running() && !ready_; ++tries) {
      xcb_unmap_window(c, probe);  // mapped past the window manager: map it anew
      xcb_map_window(c, probe);
      xcb_flush(c);
      RunUntil([&] { return Manages(probe); }, 500);
      ready_ = Manages(probe);
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    RunUntil([&] { return !Manages(probe); });
  }
  ~WindowManager() {
    if (pid_ > 0) EndProcess(pid_);
  }
  // Running once it has announced itself and redirects the root window's
  // maps to itself: a window mapped from then on is managed.
  bool Ready() const { return ready_; }
  bool Running() const {
    if (pid_ <= 0 || Values(c_, root_, "_NET_SUPPORTING_WM_CHECK").empty()) return false;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, root_), nullptr);
    const bool redirects = a && (a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(a);
    return redirects;
  }
  bool Manages(xcb_window_t w) const { return Has(Values(c_, root_, "_NET_CLIENT_LIST"), w); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Whether the window manager keeps windows above the others is read from
// the EWMH hints it lists on the root window.
TEST(Topmost, TheWindowManagerSaysWhetherItKeepsWindowsAbove) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED"), state = Atom(c, "_NET_WM_STATE"),
                   fullscreen = Atom(c, "_NET_WM_STATE_FULLSCREEN"), above = Atom(c, "_NET_WM_STATE_ABOVE");
  const struct {
    const char* desktop;
    std::vector<xcb_atom_t> hints;  // none: no window manager that lists any
    std::optional<bool> keeps;
  } cases[] = {{"no window manager", {}, std::nullopt},
               {"wlroots, weston", {state, fullscreen}, false},
               {"openbox, mutter, kwin", {state, above, fullscreen}, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.desktop);
    if (k.hints.empty())
      xcb_delete_property(c, root, supported);
    else
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, uint32_t(k.hints.size()),
                          k.hints.data());
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_EQ(platform::WindowManagerKeepsOnTop(), k.keeps);
  }
  xcb_delete_property(c, root, supported);
  xcb_disconnect(c);
}

TEST(TaskBar, TheClockWindowIsInNoTaskBarOrPager) {
  // What task bars and pagers read: the window manager's list of clients
  // and each client's states, as the window manager keeps them.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  {
    WindowManager wm(c);
    ASSERT_TRUE(wm.Ready()) << "openbox is needed (tools/install-deps.sh)";
    const uint32_t skipTaskbar = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const uint32_t skipPager = Atom(c, "_NET_WM_STATE_SKIP_PAGER");
    const uint32_t above = Atom(c, "_NET_WM_STATE_ABOVE");
    for (const bool topmost : {false, true}) {
      SCOPED_TRACE(topmost ? "topmost" : "normal band");
      QWidget w;
      platform::MakeToolWindow(&w, topmost);
      w.setWindowTitle(QStringLiteral("Kitchen"));
      w.setGeometry(20, 20, 60, 40);
      const auto listedAsClock = [&](bool wantAbove, const char* step) {
        SCOPED_TRACE(step);
        const xcb_window_t id = xcb_window_t(w.winId());
        RunUntil([&] { return wm.Manages(id) && Has(Values(c, id, "_NET_WM_STATE"), above) == wantAbove; });
        ASSERT_TRUE(wm.Manages(id));
        const std::vector<uint32_t> states = Values(c, id, "_NET_WM_STATE");
        EXPECT_TRUE(Has(states, skipTaskbar));
        EXPECT_TRUE(Has(states, skipPager));
        EXPECT_EQ(Has(states, above), wantAbove);
      };
      ShowAndWait(w);
      listedAsClock(topmost, "shown");
      // Moved to the other band while shown.
      platform::SetTopmost(&w, !topmost);
      listedAsClock(!topmost, "other band");
    }
  }
  xcb_disconnect(c);
}

TEST(TaskBar, NoWindowOfARunningClockIsInATaskBarOrPager) {
  // The clock program as the user starts it, under the window manager.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  {
    WindowManager wm(c);
    ASSERT_TRUE(wm.Ready()) << "openbox is needed (tools/install-deps.sh)";
    QTemporaryDir settings;
    const pid_t clock = fork();
    if (clock == 0) {
      setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
      execl(SAMPLE_CLOCK, SAMPLE_CLOCK, static_cast<char*>(nullptr));
      _exit(127);
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto clientsOfClock = [&] {
      std::vector<uint32_t> out;
      for (const uint32_t w : Values(c, root, "_NET_CLIENT_LIST"))
        if (Has(Values(c, w, "_NET_WM_PID"), uint32_t(clock))) out.push_back(w);
      return out;
    };
    RunUntil([&] { return !clientsOfClock().empty(); }, 20000);
    const std::vector<uint32_t> windows = clientsOfClock();
    EXPECT_FALSE(windows.empty());
    for (const uint32_t w : windows) {
      const std::vector<uint32_t> states = Values(c, w, "_NET_WM_STATE");
      EXPECT_TRUE(Has(states, Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"))) << w;
      EXPECT_TRUE(Has(states, Atom(c, "_NET_WM_STATE_SKIP_PAGER"))) << w;
    }
    EndProcess(clock);
  }
  xcb_disconnect(c);
}


}  // namespace

int main(int argc, char** argv) { return xtest::RunTests(argc, argv); }
