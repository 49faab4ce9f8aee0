// The clock program on real desktops, driven as a user would: an X server
// with a window manager and no compositor, the same with a compositing
// manager, a wlroots Wayland compositor (headless, pixel renderer) with
// XWayland, and GNOME's and KDE's Wayland compositors with XWayland. On
// each: the key-coloured pixels around the face show the desktop, a
// left-button drag moves the clock, the settings hold where the window
// really is, the next start asks for that place, and stay-on-top keeps it
// above a window opened after it (or the clock says it cannot).
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include "../x_server.h"
#include "platform/x11.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Env = std::vector<std::string>;  // NAME=value, added to the environment; NAME= unsets

// Wayland compositors refuse to run as root: as root, the desktops and the
// clock run as this unprivileged user.
struct Identity {
  uid_t uid = getuid();
  gid_t gid = getgid();
};
Identity DesktopUser() {
  Identity id;
  if (id.uid == 0) id.uid = id.gid = 65534;  // nobody
  return id;
}

void GiveTo(const fs::path& p, const Identity& id) {
  if (getuid() != 0) return;
  for (const auto& e : fs::recursive_directory_iterator(p)) {
    [[maybe_unused]] int rc = lchown(e.path().c_str(), id.uid, id.gid);
  }
  [[maybe_unused]] int rc = lchown(p.c_str(), id.uid, id.gid);
}

// Starts argv as id with env added; its standard output and error go to log.
pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const Identity& id, const fs::path& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  // The test's own platform is not the children's; "NAME=" unsets NAME.
  unsetenv("QT_QPA_PLATFORM");
  for (const auto& e : env) {
    const size_t eq = e.find('=');
    if (eq + 1 == e.size())
      unsetenv(e.substr(0, eq).c_str());
    else
      putenv(strdup(e.c_str()));
  }
  if (getuid() == 0 && id.uid != 0) {
    if (setgroups(0, nullptr) != 0 || setgid(id.gid) != 0 || setuid(id.uid) != 0) _exit(126);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs argv to its end (at most 10 s); its standard output.
std::string Run(const std::vector<std::string>& argv, const Env& env, const Identity& id = {}) {
  QTemporaryDir tmp;
  const fs::path out = tmp.path().toStdString() + "/out";
  if (getuid() == 0) chmod(tmp.path().toLocal8Bit().constData(), 0777);
  const pid_t pid = Spawn(argv, env, id, out);
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (i == 999) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::this_thread::sleep_for(10ms);
  }
  return Contents(out);
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) != pid; ++i) std::this_thread::sleep_for(10ms);
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

constexpr QRgb kBackground = 0xFF204060;  // the desktops' solid background

// A pointer device made through the wlroots virtual-pointer protocol: what a
// user's mouse does, seen by the compositor and every client alike. The
// protocol's two interfaces are written out here (requests only; neither
// has events).
namespace vp {
extern const wl_interface pointer;
const wl_interface* createTypes[] = {&wl_seat_interface, &pointer};
const wl_message managerRequests[] = {{"create_virtual_pointer", "?on", createTypes}, {"destroy", "", nullptr}};
const wl_interface manager = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};
const wl_interface* none[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointerRequests[] = {
    {"motion", "uff", none}, {"motion_absolute", "uuuuu", none}, {"button", "uuu", none},
    {"axis", "uuf", none},   {"frame", "", none},                {"axis_source", "u", none},
    {"axis_stop", "uu", none}, {"axis_discrete", "uufi", none},  {"destroy", "", none}};
const wl_interface pointer = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};
enum { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8 };
}  // namespace vp

class VirtualPointer {
 public:
  // On the compositor of socket (a path), whose layout is extent large.
  VirtualPointer(const std::string& socket, QSize extent) : extent_(extent) {
    display_ = wl_display_connect(socket.c_str());
    if (!display_) return;
    wl_registry* registry = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
          auto* self = static_cast<VirtualPointer*>(data);
          if (std::strcmp(iface, "wl_seat") == 0 && !self->seat_)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
          if (std::strcmp(iface, vp::manager.name) == 0)
            self->manager_ = static_cast<wl_proxy*>(wl_registry_bind(r, name, &vp::manager, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(display_);
    if (manager_)
      pointer_ = wl_proxy_marshal_constructor(manager_, 0, &vp::pointer, seat_, nullptr);
    wl_display_roundtrip(display_);
  }
  ~VirtualPointer() {
    if (pointer_) wl_proxy_marshal(pointer_, vp::kDestroy);
    if (display_) {
      wl_display_roundtrip(display_);
      wl_display_disconnect(display_);
    }
  }
  bool Ready() const { return pointer_ != nullptr; }
  void MoveTo(QPoint p) {
    wl_proxy_marshal(pointer_, vp::kMotionAbsolute, Now(), uint32_t(p.x()), uint32_t(p.y()),
                     uint32_t(extent_.width()), uint32_t(extent_.height()));
    Frame();
  }
  // Button 1 (left) or 3 (right) down or up.
  void Button(int button, bool down) {
    const uint32_t code = button == 3 ? 0x111 /* BTN_RIGHT */ : 0x110 /* BTN_LEFT */;
    wl_proxy_marshal(pointer_, vp::kButton, Now(), code, uint32_t(down ? 1 : 0));
    Frame();
  }

 private:
  void Frame() {
    wl_proxy_marshal(pointer_, vp::kFrame);
    wl_display_roundtrip(display_);
  }
  static uint32_t Now() {
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
  }
  QSize extent_;
  wl_display* display_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* pointer_ = nullptr;
};

// A desktop the clock runs on: how to reach it, see it and move its pointer.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Whether it came up; what went wrong otherwise.
  virtual std::string Start(const fs::path& folder) = 0;
  // The environment of its clients.
  virtual Env ClientEnv() const = 0;
  virtual QImage Screenshot() = 0;
  // The clock's window on screen (null when it shows none).
  virtual QRect WindowOf(pid_t pid) = 0;
  // A left-button press at from, a move in steps to to, a release there.
  virtual void Drag(QPoint from, QPoint to) = 0;
  // A click of button (1 left, 3 right) at a place; a key pressed.
  virtual void Click(QPoint at, int button) = 0;
  virtual void Key(const std::string& key) = 0;
  // Whether the desktop, not the program, moves windows.
  virtual bool PlacesWindows() const = 0;
  // Whether it keeps a window that asks for it above the others.
  virtual bool KeepsOnTop() const { return true; }
  // Its X display (XWayland's on a Wayland compositor) and the authority
  // file a client needs there.
  virtual std::string XDisplay() const = 0;
  virtual std::string XAuthority() const { return ""; }
};

using platform::x11::Atom;

// A window of one colour at a place of the screen, made by the test on a
// desktop's X display as user, kept while the object lives. A desktop
// window lies below every other (EWMH); a plain one is placed where it asks
// and comes up on top, as a window the user opens.
class PlainWindow {
 public:
  enum Kind { Desktop, Plain };
  PlainWindow(const std::string& display, const std::string& xauthority, const Identity& user, QRect place,
              QRgb colour, Kind kind) {
    // A process of its own holds the window, as the user whose display it is.
    pid_ = fork();
    if (pid_ != 0) return;
    setpgid(0, 0);
    if (getuid() == 0 && user.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
      _exit(126);
    if (!xauthority.empty()) setenv("XAUTHORITY", xauthority.c_str(), 1);
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) _exit(1);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t pixel = colour & 0xFFFFFF;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(place.x()), int16_t(place.y()),
                      uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, &pixel);
    // Placed and sized by the program; a fixed size floats it on a tiling
    // window manager.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 4 | 8 | 16 | 32;  // USPosition USSize PPosition PSize PMinSize PMaxSize
    hints[1] = uint32_t(place.x());
    hints[2] = uint32_t(place.y());
    hints[3] = hints[5] = hints[7] = uint32_t(place.width());
    hints[4] = hints[6] = hints[8] = uint32_t(place.height());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const xcb_atom_t type = Atom(c, kind == Desktop ? "_NET_WM_WINDOW_TYPE_DESKTOP" : "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    xcb_map_window(c, w);
    xcb_flush(c);
    // Until the test ends it; the server's events are not read.
    for (;;) pause();
  }
  ~PlainWindow() { Stop(pid_); }
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;

 private:
  pid_t pid_ = -1;
};

// A desktop shown on an Xvfb of its own: the screenshots are its root
// window, and xdotool's pointer there is the desktop's pointer.
class OnXvfb : public Desktop {
 public:
  ~OnXvfb() override { Stop(server_); }
  QImage Screenshot() override { return xtest::RootImage(host_); }
  void Drag(QPoint from, QPoint to) override {
    auto xdo = [&](std::vector<std::string> a) {
      a.insert(a.begin(), "xdotool");
      Run(a, {"DISPLAY=" + host_});
      std::this_thread::sleep_for(60ms);
    };
    xdo({"mousemove", std::to_string(from.x()), std::to_string(from.y())});
    xdo({"mousedown", "1"});
    for (int i = 1; i <= 6; ++i) {
      const QPoint p = from + (to - from) * i / 6;
      xdo({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
    }
    xdo({"mouseup", "1"});
  }
  void Click(QPoint at, int button) override {
    Run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", std::to_string(button)},
        {"DISPLAY=" + host_});
  }
  void Key(const std::string& key) override { Run({"xdotool", "key", key}, {"DISPLAY=" + host_}); }
  QRect WindowOf(pid_t pid) override {
    std::istringstream ids(Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, ClientEnv()));
    QRect best;
    for (std::string id; ids >> id;) {
      const std::string g = Run({"xdotool", "getwindowgeometry", "--shell", id}, ClientEnv());
      const QRect r(Field(g, "X="), Field(g, "Y="), Field(g, "WIDTH="), Field(g, "HEIGHT="));
      if (r.width() * r.height() > best.width() * best.height()) best = r;
    }
    return best;
  }
  bool PlacesWindows() const override { return false; }

 protected:
  std::string StartServer(const fs::path& folder) {
    const xtest::Xvfb x = xtest::StartXvfb("1280x1024x24", (folder / "xvfb.log").c_str());
    server_ = x.pid;
    host_ = x.display;
    return server_ > 0 ? "" : "Xvfb did not start: " + Contents(folder / "xvfb.log");
  }
  std::string host_;

 private:
  static int Field(const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
  }
  pid_t server_ = -1;
};

// An Xvfb with openbox and, when asked, a compositing manager.
class XDesktop : public OnXvfb {
 public:
  explicit XDesktop(bool composited) : composited_(composited) {}
  ~XDesktop() override {
    Stop(compositor_);
    Stop(wm_);
  }
  std::string Start(const fs::path& folder) override {
    if (std::string error = StartServer(folder); !error.empty()) return error;
    // A window manager that gave up (on a loaded machine) is started again.
    const bool managed = WaitFor([&] {
      if (wm_ > 0 && waitpid(wm_, nullptr, WNOHANG) == wm_) wm_ = -1;
      if (wm_ <= 0) wm_ = Spawn({"openbox", "--sm-disable"}, ClientEnv(), {}, folder / "openbox.log");
      return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, ClientEnv()).find("window id") != std::string::npos;
    }, 30s);
    if (!managed) return "openbox did not start: " + Contents(folder / "openbox.log");
    // Set once the window manager runs (openbox clears the root at its start).
    if (!SetBackground()) return "the desktop's background could not be set";
    if (composited_) {
      compositor_ = Spawn({"picom", "--backend", "xrender", "--config", "/dev/null", "--no-fading-openclose"},
                          ClientEnv(), {}, folder / "picom.log");
      if (!WaitFor([&] { return CompositorRuns(); })) return "picom did not take the compositing selection";
    }
    return "";
  }
  Env ClientEnv() const override { return {"DISPLAY=" + host_}; }
  std::string XDisplay() const override { return host_; }

 private:
  // The desktop's background: a root pixmap of kBackground, named in the
  // properties a compositing manager takes it from.
  bool SetBackground() const {
    xcb_connection_t* c = xcb_connect(host_.c_str(), nullptr);
    bool ok = false;
    if (!xcb_connection_has_error(c)) {
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
      const xcb_pixmap_t pixmap = xcb_generate_id(c);
      xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, screen->width_in_pixels,
                        screen->height_in_pixels);
      const xcb_gcontext_t gc = xcb_generate_id(c);
      const uint32_t colour = kBackground & 0xFFFFFF;
      xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
      const xcb_rectangle_t all = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
      xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
      for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_XSETROOT_ID"})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, Atom(c, name), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
      xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
      xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
      // The pixmap outlives this connection.
      xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      ok = true;
    }
    xcb_disconnect(c);
    return ok;
  }
  // A compositing manager owns the selection _NET_WM_CM_S0.
  bool CompositorRuns() const {
    xcb_connection_t* c = xcb_connect(host_.c_str(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
      xcb_get_selection_owner_reply_t* owner =
          xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "_NET_WM_CM_S0")), nullptr);
      owned = owner && owner->owner != XCB_NONE;
      std::free(owner);
    }
    xcb_disconnect(c);
    return owned;
  }
  bool composited_;
  pid_t wm_ = -1, compositor_ = -1;
};

// A Wayland compositor with XWayland, shown in a window on an Xvfb (its X11
// backend): GNOME's mutter or KDE's kwin. The desktop's background is a
// desktop window of the test's own.
class NestedDesktop : public OnXvfb {
 public:
  enum Which { Mutter, KWin };
  explicit NestedDesktop(Which which) : which_(which) {}
  ~NestedDesktop() override {
    background_.reset();
    Stop(compositor_);
  }
  std::string Start(const fs::path& folder) override {
    if (std::string error = StartServer(folder); !error.empty()) return error;
    runtime_ = folder / "run";
    fs::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    // The compositor starts this once XWayland runs, in its clients'
    // environment; the test reads the X display and authority from it.
    const fs::path envFile = runtime_ / "client.env", client = folder / "client.sh";
    std::ofstream(client) << "#!/bin/sh\nenv > " << envFile.string() << ".new && mv " << envFile.string()
                          << ".new " << envFile.string() << " && exec sleep 100000\n";
    fs::permissions(client, fs::perms::owner_all);
    std::vector<std::string> argv = {"dbus-run-session", "--"};
    Env env = {"DISPLAY=" + host_, "XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=", "HOME=" + runtime_.string()};
    if (which_ == Mutter) {
      argv.insert(argv.end(), {"mutter", "--nested", "--wayland", "--wayland-display", "wayland-1", "--"});
      env.push_back("MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x1024");
    } else {
      // The package gives kwin_wayland a file capability, which a container
      // may not grant (the program then does not start); a copy has none,
      // and kwin needs none here.
      const fs::path kwin = folder / "kwin_wayland";
      std::error_code error;
      fs::copy_file("/usr/bin/kwin_wayland", kwin, error);
      if (error) return "kwin_wayland not found (is the kwin-wayland package installed?)";
      argv.insert(argv.end(), {kwin.string(), "--x11-display", host_, "--xwayland", "--width", "1280", "--height",
                               "1024", "--socket", "wayland-1", "--no-lockscreen"});
    }
    argv.push_back(client.string());
    compositor_ = Spawn(argv, env, {}, folder / "compositor.log");
    if (!WaitFor([&] { return fs::exists(envFile); }, 30s))
      return "the compositor did not start its client: " + Contents(folder / "compositor.log");
    std::istringstream lines(Contents(envFile));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("DISPLAY=")) display_ = line.substr(8);
      if (line.starts_with("XAUTHORITY=")) xauthority_ = line.substr(11);
    }
    if (display_.empty()) return "XWayland did not start";
    background_ = std::make_unique<PlainWindow>(display_, xauthority_, Identity{}, QRect(0, 0, 1280, 1024),
                                                kBackground, PlainWindow::Desktop);
    if (!WaitFor([&] {
          const QImage shot = Screenshot();
          return !shot.isNull() && shot.pixel(640, 512) == kBackground && shot.pixel(5, 1018) == kBackground;
        }))
      return "the desktop window did not show";
    return "";
  }
  Env ClientEnv() const override {
    Env env = {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=wayland-1"};
    if (!xauthority_.empty()) env.push_back("XAUTHORITY=" + xauthority_);
    return env;
  }
  std::string XDisplay() const override { return display_; }
  std::string XAuthority() const override { return xauthority_; }

 private:
  Which which_;
  fs::path runtime_;
  std::string display_, xauthority_;
  std::unique_ptr<PlainWindow> background_;
  pid_t compositor_ = -1;
};

// sway on its headless backend with the pixel renderer and XWayland, run as
// an unprivileged user with a runtime folder of its own.
class SwayDesktop : public Desktop {
 public:
  ~SwayDesktop() override { Stop(sway_); }
  std::string Start(const fs::path& folder) override {
    runtime_ = folder / "run";
    fs::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    std::ofstream(folder / "sway.conf") << "xwayland enable\n"
                                         << "output HEADLESS-1 resolution 1280x1024 position 0 0 bg #204060 "
                                            "solid_color\n"
                                         << "focus_follows_mouse no\n";
    GiveTo(runtime_, user_);
    sway_ = Spawn({"sway", "-c", (folder / "sway.conf").string()},
                  {"XDG_RUNTIME_DIR=" + runtime_.string(), "HOME=" + runtime_.string(), "WLR_BACKENDS=headless",
                   "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "WAYLAND_DISPLAY=", "DISPLAY=",
                   "SWAYSOCK=" + (runtime_ / "sway.sock").string()},
                  user_, folder / "sway.log");
    if (!WaitFor([&] { return fs::exists(runtime_ / "sway.sock") && Sway({"-t", "get_version"}).find("1.") !=
                                                                        std::string::npos; }))
      return "sway did not start (is the sway package installed?)";
    // XWayland comes up with sway; its display is in sway's environment.
    if (!WaitFor([&] {
          display_ = XwaylandDisplay();
          return !display_.empty();
        }))
      return "XWayland did not start (is the xwayland package installed?)";
    return "";
  }
  Env ClientEnv() const override {
    return {"XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=wayland-1", "DISPLAY=" + display_,
            "SWAYSOCK=" + (runtime_ / "sway.sock").string()};
  }
  const Identity& User() const { return user_; }
  QImage Screenshot() override {
    const fs::path file = runtime_ / "shot.png";
    fs::remove(file);
    Run({"grim", file.string()}, ClientEnv(), user_);
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  }
  QRect WindowOf(pid_t pid) override {
    const QJsonDocument tree = QJsonDocument::fromJson(QByteArray::fromStdString(Sway({"-t", "get_tree"})));
    QRect found;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
      if (node.value("pid").toInt() == pid && node.value("visible").toBool()) {
        // The window's own pixels: window_rect lies inside the container's
        // rect, below a title bar the compositor may draw.
        const QJsonObject r = node.value("rect").toObject(), w = node.value("window_rect").toObject();
        found = QRect(r.value("x").toInt() + w.value("x").toInt(), r.value("y").toInt() + w.value("y").toInt(),
                      w.value("width").toInt(), w.value("height").toInt());
        shell_ = node.value("shell").toString().toStdString();
      }
      for (const char* key : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(key).toArray()) walk(child.toObject());
    };
    walk(tree.object());
    return found;
  }
  // The kind of client the last window found is: "xwayland" or "xdg_shell".
  const std::string& Shell() const { return shell_; }
  void Drag(QPoint from, QPoint to) override {
    VirtualPointer mouse((runtime_ / "wayland-1").string(), QSize(1280, 1024));
    ASSERT_TRUE(mouse.Ready()) << "no virtual pointer";
    auto pause = [] { std::this_thread::sleep_for(80ms); };
    mouse.MoveTo(from);
    pause();
    mouse.Button(1, true);
    pause();
    for (int i = 1; i <= 8; ++i) {
      mouse.MoveTo(from + (to - from) * i / 8);
      pause();
    }
    mouse.Button(1, false);
    pause();
  }
  void Click(QPoint at, int button) override {
    VirtualPointer mouse((runtime_ / "wayland-1").string(), QSize(1280, 1024));
    ASSERT_TRUE(mouse.Ready()) << "no virtual pointer";
    mouse.MoveTo(at);
    std::this_thread::sleep_for(80ms);
    mouse.Button(button, true);
    mouse.Button(button, false);
  }
  // Through XWayland's own test input: the clock and its menus are its clients.
  void Key(const std::string& key) override { Run({"xdotool", "key", key}, ClientEnv(), user_); }
  bool PlacesWindows() const override { return true; }
  // wlroots' X window manager does not take the state "above".
  bool KeepsOnTop() const override { return false; }
  std::string XDisplay() const override { return display_; }

 private:
  std::string Sway(std::vector<std::string> args) {
    args.insert(args.begin(), "swaymsg");
    return Run(args, ClientEnv(), user_);
  }
  // The X display sway started XWayland on: in the environment of what sway
  // runs.
  std::string XwaylandDisplay() {
    const fs::path file = runtime_ / "display";
    Sway({"exec", "echo \"$DISPLAY\" > " + file.string()});
    std::string display;
    WaitFor([&] {
      std::ifstream in(file);
      return bool(std::getline(in, display));
    }, 2s);
    return display;
  }
  Identity user_ = DesktopUser();
  fs::path runtime_;
  std::string display_, shell_;
  pid_t sway_ = -1;
};

// A copy of the sample clock in a folder of its own, with its settings
// there, run on a desktop.
class ClockRun {
 public:
  ClockRun(Desktop& desktop, const Identity& user) : desktop_(desktop), user_(user) {
    root_ = fs::path(dir_.path().toStdString());
    fs::copy_file(SAMPLE_CLOCK, root_ / "Clock");
    fs::create_directories(root_ / "DoRedozs");
  }
  ~ClockRun() { Stop(pid_); }
  fs::path Root() const { return root_; }
  fs::path Settings() const { return root_ / "DoRedozs" / "Clock.ini"; }
  void WriteSettings(const std::string& text) { std::ofstream(Settings(), std::ios::binary) << text; }
  // Starts the clock with env added; its window, once it shows.
  QRect Start(const Env& env = {}) {
    GiveTo(root_, user_);
    if (getuid() == 0) chmod(root_.c_str(), 0755);
    Env all = desktop_.ClientEnv();
    all.push_back("XDG_CONFIG_HOME=" + root_.string());
    all.push_back("HOME=" + root_.string());
    all.insert(all.end(), env.begin(), env.end());
    pid_ = Spawn({(root_ / "Clock").string()}, all, user_, root_ / "clock.log");
    QRect r;
    WaitFor([&] {
      r = desktop_.WindowOf(pid_);
      return r.width() > 50;
    });
    // The first frames are on screen.
    std::this_thread::sleep_for(700ms);
    return desktop_.WindowOf(pid_);
  }
  // Ends the clock as the session does; it writes its settings.
  void End() {
    kill(pid_, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 300 && !(ended = waitpid(pid_, nullptr, WNOHANG) == pid_); ++i) std::this_thread::sleep_for(10ms);
    if (ended)
      pid_ = -1;
    else
      Stop(pid_);  // one that did not end is killed
  }
  pid_t Pid() const { return pid_; }
  std::string Log() const { return Contents(root_ / "clock.log"); }
  QPoint StoredPlace() const {
    const std::string s = Contents(Settings());
    auto value = [&](const std::string& key) {
      const size_t at = s.find("\n" + key + "=");
      return at == std::string::npos ? -99999 : std::atoi(s.c_str() + at + key.size() + 2);
    };
    return {value("Left"), value("Top")};
  }

 private:
  QTemporaryDir dir_;
  fs::path root_;
  Desktop& desktop_;
  Identity user_;
  pid_t pid_ = -1;
};

// The sample clock's face is a disc filling its window; the rest of the
// window is key-coloured. Counts the pixels of the window's rectangle that
// show wrong: outside the disc anything but the desktop's background, well
// inside it the background.
struct WrongPixels {
  int aroundTheFace = 0, missingFromTheFace = 0;
};
WrongPixels Wrong(const QImage& shot, const QRect& window) {
  WrongPixels wrong;
  const QPointF centre = QRectF(window).center();
  const double radius = window.width() / 2.0;
  for (int y = window.top(); y <= window.bottom(); ++y)
    for (int x = window.left(); x <= window.right(); ++x) {
      if (!shot.rect().contains(x, y)) continue;
      const QPointF d = QPointF(x + 0.5, y + 0.5) - centre;
      const double r = std::sqrt(d.x() * d.x() + d.y() * d.y()) / radius;
      const bool background = shot.pixel(x, y) == kBackground;
      if (r > 1.02 && !background) ++wrong.aroundTheFace;
      if (r < 0.9 && background) ++wrong.missingFromTheFace;
    }
  return wrong;
}

// Screenshots are kept in $DESKTOP_TEST_SHOTS when it names a folder.
void Keep(const QImage& shot, const std::string& name) {
  if (const char* folder = std::getenv("DESKTOP_TEST_SHOTS"))
    shot.save(QString::fromStdString(folder) + u'/' + QString::fromStdString(name).replace(u'/', u'-') + ".png");
}

enum class Kind { Bare, Composited, Sway, Mutter, KWin };

std::unique_ptr<Desktop> Make(Kind k) {
  switch (k) {
    case Kind::Sway: return std::make_unique<SwayDesktop>();
    case Kind::Mutter: return std::make_unique<NestedDesktop>(NestedDesktop::Mutter);
    case Kind::KWin: return std::make_unique<NestedDesktop>(NestedDesktop::KWin);
    default: return std::make_unique<XDesktop>(k == Kind::Composited);
  }
}

Identity UserOf(Kind k) { return k == Kind::Sway ? DesktopUser() : Identity{}; }

class OnDesktop : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    desktop_ = Make(GetParam());
    folder_ = fs::path(tmp_.path().toStdString());
    if (getuid() == 0) chmod(folder_.c_str(), 0755);
    const std::string error = desktop_->Start(folder_);
    ASSERT_EQ(error, "") << "the desktop did not come up";
  }
  QTemporaryDir tmp_;
  fs::path folder_;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace

// The face shows on the desktop's background: no square of cream, black or
// grey around it. Where the program places its windows, it is where the
// settings say.
TEST_P(OnDesktop, TheKeyColourShowsTheDesktop) {
  for (const char* scale : {"1", "2"}) {
    ClockRun clock(*desktop_, UserOf(GetParam()));
    // A place where the window lies wholly on the screen at both scales.
    clock.WriteSettings("[CONFIG]\r\nLeft=200\r\nTop=100\r\n[ALARM]\r\nWAVE1=0\r\n");
    // The session's choice of Wayland does not take the clock off XWayland.
    const QRect window = clock.Start({std::string("QT_SCALE_FACTOR=") + scale, "QT_QPA_PLATFORM=wayland"});
    ASSERT_GT(window.width(), 50) << "no window at scale " << scale << "\n" << clock.Log();
    const QImage shot = desktop_->Screenshot();
    ASSERT_FALSE(shot.isNull());
    Keep(shot, ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                   std::string("-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-scale" +
                   scale);
    const WrongPixels wrong = Wrong(shot, window);
    EXPECT_EQ(wrong.aroundTheFace, 0) << "scale " << scale << " window " << window.x() << "," << window.y() << " "
                                      << window.width() << "x" << window.height();
    EXPECT_EQ(wrong.missingFromTheFace, 0) << "scale " << scale;
    if (!desktop_->PlacesWindows()) {
      EXPECT_EQ(window.topLeft(), QPoint(200, 100) * std::atoi(scale));
    }
    if (auto* sway = dynamic_cast<SwayDesktop*>(desktop_.get())) {
      EXPECT_EQ(sway->Shell(), "xwayland");
    }
  }
}

// A left-button drag on the face moves the clock, whoever moves windows; the
// settings hold where the window is once the drag ends, and the next start
// asks for that place.
TEST_P(OnDesktop, ADragMovesTheClockAndTheSettingsHoldWhereItIs) {
  ClockRun clock(*desktop_, UserOf(GetParam()));
  clock.WriteSettings("[CONFIG]\r\nLeft=300\r\nTop=200\r\n[ALARM]\r\nWAVE1=0\r\n");
  const QRect before = clock.Start();
  ASSERT_GT(before.width(), 50) << clock.Log();
  const QPoint by(120, 80);
  desktop_->Drag(before.center(), before.center() + by);
  QRect after;
  ASSERT_TRUE(WaitFor([&] {
    after = desktop_->WindowOf(clock.Pid());
    return clock.StoredPlace() == after.topLeft() && after.topLeft() != before.topLeft();
  }, 5s)) << "window " << before.x() << "," << before.y() << " -> " << after.x() << "," << after.y()
          << "; stored " << clock.StoredPlace().x() << "," << clock.StoredPlace().y();
  const QPoint moved = after.topLeft() - before.topLeft();
  if (desktop_->PlacesWindows()) {
    // The window manager takes the drag over once the window's own first
    // moves had no effect: the window follows the pointer from there.
    EXPECT_TRUE(moved.x() >= by.x() / 2 && moved.x() <= by.x() + 4 && moved.y() >= by.y() / 2 &&
                moved.y() <= by.y() + 4)
        << moved.x() << "," << moved.y();
  } else {
    EXPECT_LE((moved - by).manhattanLength(), 4) << moved.x() << "," << moved.y();
  }
  clock.End();
  EXPECT_EQ(clock.StoredPlace(), after.topLeft());
  if (!desktop_->PlacesWindows()) {
    const QRect again = clock.Start();
    EXPECT_EQ(again.topLeft(), after.topLeft());
  }
}

// Where the desktop puts the clock elsewhere than the settings ask (a
// window manager that keeps windows on the screen, or places every window
// itself), the settings then hold where it is.
TEST_P(OnDesktop, TheSettingsHoldWhereTheDesktopPutTheClock) {
  ClockRun clock(*desktop_, UserOf(GetParam()));
  clock.WriteSettings("[CONFIG]\r\nLeft=1000\r\nTop=800\r\n[ALARM]\r\nWAVE1=0\r\n");
  const QRect window = clock.Start();
  ASSERT_GT(window.width(), 50) << clock.Log();
  clock.End();
  EXPECT_EQ(clock.StoredPlace(), window.topLeft())
      << "the window is at " << window.x() << "," << window.y() << "\n" << clock.Log();
}

// 中心に移動 from the clock's menu centres it on the screen, and the
// settings then hold that place.
TEST_P(OnDesktop, CentringFromTheMenuPutsTheClockInTheMiddle) {
  ClockRun clock(*desktop_, UserOf(GetParam()));
  clock.WriteSettings("[CONFIG]\r\nLeft=40\r\nTop=30\r\n[ALARM]\r\nWAVE1=0\r\n");
  const QRect before = clock.Start();
  ASSERT_GT(before.width(), 50) << clock.Log();
  const QPoint middle((1280 - before.width()) / 2, (1024 - before.height()) / 2);
  desktop_->Click(before.center() + QPoint(0, before.height() / 4), 3);
  std::this_thread::sleep_for(500ms);
  desktop_->Key("c");
  QRect after;
  EXPECT_TRUE(WaitFor([&] {
    after = desktop_->WindowOf(clock.Pid());
    return after.topLeft() == middle;
  }, 5s)) << "the window is at " << after.x() << "," << after.y();
  clock.End();
  EXPECT_EQ(clock.StoredPlace(), middle);
}

// With 透過 checked the face is drawn half see-through over the desktop,
// where a compositing manager composes the screen; without one the face
// stays opaque.
TEST_P(OnDesktop, SeeThroughBlendsTheFaceWithTheDesktop) {
  QImage shots[2];
  QRect window;
  for (const bool seeThrough : {false, true}) {
    ClockRun clock(*desktop_, UserOf(GetParam()));
    clock.WriteSettings(std::string("[CONFIG]\r\nLeft=200\r\nTop=100\r\nTransparent=") + (seeThrough ? "1" : "0") +
                        "\r\n[ALARM]\r\nWAVE1=0\r\n");
    window = clock.Start();
    ASSERT_GT(window.width(), 50) << clock.Log();
    shots[seeThrough] = desktop_->Screenshot();
    Keep(shots[seeThrough], ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                std::string(seeThrough ? "-on" : "-off"));
  }
  // Pixels of the face, opaque in the first shot and in the second either
  // the same (opaque) or the blend of that colour with the background at
  // the default blend value 128. The hands move between the shots: most,
  // not all, pixels agree.
  int face = 0, opaque = 0, blended = 0;
  const QPointF centre = QRectF(window).center();
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
  };
  for (int y = window.top(); y <= window.bottom(); ++y)
    for (int x = window.left(); x <= window.right(); ++x) {
      const QPointF d = QPointF(x + 0.5, y + 0.5) - centre;
      if (std::hypot(d.x(), d.y()) > 0.85 * window.width() / 2) continue;
      const QRgb a = shots[0].pixel(x, y), b = shots[1].pixel(x, y);
      auto mix = [](int c, int k) { return (c * 128 + k * 127 + 127) / 255; };
      const QRgb blend = qRgb(mix(qRed(a), qRed(kBackground)), mix(qGreen(a), qGreen(kBackground)),
                              mix(qBlue(a), qBlue(kBackground)));
      ++face;
      if (near(a, b)) ++opaque;
      if (near(blend, b)) ++blended;
    }
  ASSERT_GT(face, 1000);
  if (GetParam() == Kind::Bare) {
    EXPECT_GT(opaque, face * 9 / 10) << blended << " of " << face << " blended";
  } else {
    EXPECT_GT(blended, face * 9 / 10) << opaque << " of " << face << " opaque";
  }
}

// With stay-on-top checked the clock stays above a window opened after it,
// which covers it otherwise. Where the window manager keeps no window above
// the others, the clock says so, once.
TEST_P(OnDesktop, StayOnTopKeepsTheClockAboveANewWindow) {
  constexpr QRgb kOther = 0xFF30C050;
  for (const bool onTop : {false, true}) {
    ClockRun clock(*desktop_, UserOf(GetParam()));
    clock.WriteSettings(std::string("[CONFIG]\r\nLeft=300\r\nTop=200\r\nStay_on_Top=") + (onTop ? "1" : "0") +
                        "\r\n[ALARM]\r\nWAVE1=0\r\n");
    const QRect window = clock.Start();
    ASSERT_GT(window.width(), 50) << clock.Log();
    // Its corners lie outside the face, where the clock lets it show.
    PlainWindow other(desktop_->XDisplay(), desktop_->XAuthority(), UserOf(GetParam()),
                      window.adjusted(40, 40, -40, -40), kOther, PlainWindow::Plain);
    QImage shot;
    auto count = [&](const QRect& area, double within) {
      int n = 0;
      const QPointF centre = QRectF(window).center();
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
          const QPointF d = QPointF(x + 0.5, y + 0.5) - centre;
          if (shot.rect().contains(x, y) && shot.pixel(x, y) == kOther &&
              std::hypot(d.x(), d.y()) < within * window.width() / 2)
            ++n;
        }
      return n;
    };
    ASSERT_TRUE(WaitFor([&] {
      shot = desktop_->Screenshot();
      return count(shot.rect(), 1e9) > 400;
    }, 5s)) << "the other window did not show";
    std::this_thread::sleep_for(300ms);
    shot = desktop_->Screenshot();
    Keep(shot, ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(onTop ? "-on" : "-off"));
    const int covered = count(window, 0.9);
    if (onTop && desktop_->KeepsOnTop())
      EXPECT_EQ(covered, 0);
    else
      EXPECT_GT(covered, 0) << "on top " << onTop;
    const std::string log = clock.Log();
    const size_t notice = log.find("keeps no window above");
    EXPECT_EQ(notice != std::string::npos, onTop && !desktop_->KeepsOnTop()) << log;
    if (notice != std::string::npos) {
      EXPECT_EQ(log.find("keeps no window above", notice + 1), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnDesktop,
                         ::testing::Values(Kind::Bare, Kind::Composited, Kind::Sway, Kind::Mutter, Kind::KWin),
                         [](const auto& info) {
                           switch (info.param) {
                             case Kind::Bare: return std::string("NoCompositor");
                             case Kind::Composited: return std::string("Picom");
                             case Kind::Sway: return std::string("SwayXWayland");
                             case Kind::Mutter: return std::string("MutterXWayland");
                             case Kind::KWin: return std::string("KWinXWayland");
                           }
                           return std::string();
                         });

// A headless sway whose clients have no X display.
class OnWaylandOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(tmp.path().toStdString());
    if (getuid() == 0) chmod(folder.c_str(), 0755);
    ASSERT_EQ(sway.Start(folder), "");
  }
  QTemporaryDir tmp;
  fs::path folder;
  SwayDesktop sway;
};

// With no X display the clock runs on Wayland itself, and says once that it
// cannot keep its place there.
TEST_F(OnWaylandOnly, TheClockSaysItsPlaceCannotBeKept) {
  struct NoX : Desktop {
    SwayDesktop& s;
    explicit NoX(SwayDesktop& d) : s(d) {}
    std::string Start(const fs::path&) override { return ""; }
    Env ClientEnv() const override {
      Env e = s.ClientEnv();
      e.push_back("DISPLAY=");
      e.push_back("QT_QPA_PLATFORM=wayland");
      return e;
    }
    QImage Screenshot() override { return s.Screenshot(); }
    QRect WindowOf(pid_t pid) override { return s.WindowOf(pid); }
    void Drag(QPoint a, QPoint b) override { s.Drag(a, b); }
    void Click(QPoint at, int button) override { s.Click(at, button); }
    void Key(const std::string& key) override { s.Key(key); }
    bool PlacesWindows() const override { return true; }
    std::string XDisplay() const override { return ""; }
  } noX(sway);
  ClockRun clock(noX, sway.User());
  clock.WriteSettings("[ALARM]\r\nWAVE1=0\r\n");
  const QRect window = clock.Start();
  ASSERT_GT(window.width(), 50) << clock.Log();
  EXPECT_EQ(sway.Shell(), "xdg_shell");
  const QImage shot = sway.Screenshot();
  Keep(shot, "wayland-only");
  const WrongPixels wrong = Wrong(shot, window);
  EXPECT_EQ(wrong.aroundTheFace, 0);
  EXPECT_EQ(wrong.missingFromTheFace, 0);
  const std::string log = clock.Log();
  const std::string line = "cannot place itself";
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

// The maker on Wayland itself: its splash is on screen before the two
// seconds it waits, as on X11.
TEST_F(OnWaylandOnly, TheMakersSplashShowsAtOnce) {
  const fs::path home = folder / "home";
  fs::create_directories(home);
  // A copy the test's user may run: the build folder may lie where only
  // root can read (root's home).
  fs::copy_file(MAKER, home / "brasswick");
  GiveTo(home, sway.User());
  Env env = sway.ClientEnv();
  env.insert(env.end(), {"DISPLAY=", "QT_QPA_PLATFORM=wayland", "HOME=" + home.string(),
                         "XDG_CONFIG_HOME=" + home.string()});
  const auto start = std::chrono::steady_clock::now();
  pid_t maker = Spawn({(home / "brasswick").string()}, env, sway.User(), home / "maker.log");
  QRect splash;
  const bool shown = WaitFor([&] {
    splash = sway.WindowOf(maker);
    return !splash.isEmpty();
  }, 5s);
  const auto after = std::chrono::steady_clock::now() - start;
  Stop(maker);
  ASSERT_TRUE(shown);
  EXPECT_LT(after, 1500ms) << "the first window showed after "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(after).count() << " ms";
  EXPECT_EQ(splash.size(), QSize(192, 138));
}
