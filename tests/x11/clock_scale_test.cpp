// The clock window on a real X server at the scale factor the run was started
// with (QT_SCALE_FACTOR): the screen shows the whole composition scaled, and
// the window's shape leaves out exactly the key-coloured pixels, so that the
// root window shows through them.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "../engine/clock_fixture.h"
#include "../engine/composition.h"
#include "../x_server.h"

namespace {

using composition::kCream;

// The root window's colour, which no clock picture here uses.
const QRgb kRoot = qRgb(0xFF, 0x00, 0xFF);

xcb_connection_t* Conn() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

void SetRootColour() {
  xcb_connection_t* c = Conn();
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t pixel = kRoot & 0xFFFFFF;
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &pixel);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  xcb_flush(c);
}

// What the screen shows where the window is, in device pixels: the root
// window's picture, into which the X server has drawn the shaped window.
QImage OnScreen(QWidget& w) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  xcb_connection_t* c = Conn();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const auto win = xcb_window_t(w.winId());
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, screen->root, 0, 0), nullptr);
  QImage out;
  if (g && at) out = xtest::RootImage(c, QRect(at->dst_x, at->dst_y, g->width, g->height));
  std::free(g);
  std::free(at);
  return out;
}

// "" when the screen shows the composition scaled by s, else the first
// device pixel that does not. At a whole scale each device pixel shows its
// picture pixel (the root's colour for a key pixel). At a fractional one a
// device pixel may take a neighbouring picture pixel (both the painter and
// the shape round to whole device pixels), and next to a key pixel it may
// show the root. Nowhere does the key colour show.
std::string Mismatch(const QImage& screen, const QImage& expected, double s) {
  if (screen.width() != int(std::lround(expected.width() * s)) ||
      screen.height() != int(std::lround(expected.height() * s)))
    return "the window is " + std::to_string(screen.width()) + " x " + std::to_string(screen.height());
  const bool whole = s == std::floor(s);
  auto pixel = [&](int x, int y) { return expected.pixel(std::clamp(x, 0, expected.width() - 1), std::clamp(y, 0, expected.height() - 1)); };
  for (int dy = 0; dy < screen.height(); ++dy)
    for (int dx = 0; dx < screen.width(); ++dx) {
      const QRgb shown = screen.pixel(dx, dy);
      const int x = int((dx + 0.5) / s), y = int((dy + 0.5) / s);
      const QRgb want = expected.pixel(x, y);
      bool ok;
      if (shown == kCream) {
        ok = false;
      } else if (whole) {
        ok = shown == (want == kCream ? kRoot : want);
      } else {
        bool edge = false, near = false;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            edge |= pixel(x + i, y + j) == kCream;
            near |= pixel(x + i, y + j) == shown;
          }
        ok = near || (edge && shown == kRoot);
      }
      if (!ok) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "device (%d, %d), picture (%d, %d): %06X, expected %06X", dx, dy, x, y,
                      shown & 0xFFFFFF, want & 0xFFFFFF);
        return buf;
      }
    }
  return "";
}

double Scale() {
  const char* s = std::getenv("QT_SCALE_FACTOR");
  return s && *s ? std::atof(s) : 1.0;
}

}  // namespace

TEST(ClockOnScreen, ShowsTheCompositionScaled) {
  SetRootColour();
  fixture::ClockFixture f;
  f.WriteSettings("[CONFIG]\r\nLeft=8\r\nTop=8\r\n[ALARM]\r\nWAVE1=0\r\n");
  f.WriteClock(composition::CrossingClock());
  f.now = {2026, 12, 31, 23, 59, 50, 0};
  auto w = f.Open();
  auto full = f.Open();
  full->PartialRedraw = false;
  ASSERT_EQ(w->StartupError(), "");
  w->Start();
  w->Timer1->stop();  // the ticks below are the only ones
  QElapsedTimer t;
  t.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 3000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_DOUBLE_EQ(w->devicePixelRatioF(), Scale());
  int checked = 0;
  auto check = [&](const engine::DecodedTimeT& now) {
    f.now = now;
    w->Timer1Timer();
    full->Timer1Timer();
    const std::string diff = Mismatch(OnScreen(*w), composition::FullComposition(*full), Scale());
    ASSERT_EQ(diff, "") << "at " << now.Minute << ":" << now.Second << "." << now.Millisecond;
    ++checked;
  };
  // Seconds across midnight (the date changes), then a smooth sweep.
  for (int i = 0; i < 20; ++i) {
    const int s = 50 + i;
    check(s < 60 ? engine::DecodedTimeT{2026, 12, 31, 23, 59, uint16_t(s), 0}
                 : engine::DecodedTimeT{2027, 1, 1, 0, 0, uint16_t(s - 60), 0});
    if (HasFatalFailure()) return;
  }
  w->PM_O->setChecked(true);
  full->PM_O->setChecked(true);
  for (int i = 0; i < 30; ++i) {
    check({2027, 1, 1, 0, 0, uint16_t(10 + i / 10), uint16_t(i % 10 * 100)});
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(checked, 50);
}

int main(int argc, char** argv) { return xtest::RunTests(argc, argv); }
