// An X server for tests: an Xvfb on a display number it picks itself, and
// the pixels its screen shows. Programs that need a real X server run their
// tests through RunTests.
#pragma once

#include <QApplication>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace xtest {

struct Xvfb {
  pid_t pid = -1;
  std::string display;  // ":N"
};

// Starts an Xvfb with one screen of size ("WxHxD"); with log, its output
// goes there. Its display, once it takes clients; a pid of -1 if it did not
// start.
inline Xvfb StartXvfb(const char* size, const char* log = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(fds[0]);
    if (log) {
      if (FILE* f = std::fopen(log, "a")) {
        dup2(fileno(f), 1);
        dup2(fileno(f), 2);
      }
    }
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = 0, got;
  while (n < ssize_t(sizeof buf) - 1 && (got = read(fds[0], buf + n, sizeof buf - 1 - size_t(n))) > 0) {
    n += got;
    if (std::memchr(buf, '\n', size_t(n))) break;
  }
  close(fds[0]);
  if (n <= 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {};
  }
  return {pid, ":" + std::string(buf, std::strcspn(buf, "\n"))};
}

// The pixels of area (the whole screen when null) of the first screen's
// root window, as the screen shows them; null when the server does not
// answer.
inline QImage RootImage(xcb_connection_t* c, QRect area = {}) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (area.isNull()) area = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(area.x()), int16_t(area.y()),
                    uint16_t(area.width()), uint16_t(area.height()), ~0u),
      nullptr);
  QImage img;
  if (r && xcb_get_image_data_length(r) >= area.width() * area.height() * 4) {
    img = QImage(area.size(), QImage::Format_RGB32);
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x) img.setPixel(x, y, 0xFF000000u | data[size_t(y) * area.width() + x]);
  }
  std::free(r);
  return img;
}

// The same, on a connection of its own to display.
inline QImage RootImage(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const QImage img = xcb_connection_has_error(c) ? QImage() : RootImage(c);
  xcb_disconnect(c);
  return img;
}

// The test program's main: an Xvfb, DISPLAY set to it, an application on
// it on the xcb platform, the tests.
inline int RunTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no server.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const Xvfb server = StartXvfb("640x480x24");
  if (server.pid <= 0) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int rc;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  return rc;
}

}  // namespace xtest
