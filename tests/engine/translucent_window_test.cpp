// Where a compositing manager runs, the clock window has an alpha channel:
// the key-coloured pixels are transparent in it (some compositors ignore the
// window's shape), and the alpha blending is drawn into it (some ignore the
// window's opacity). The shape stays, for the clicks that pass through.
#include <QImage>
#include <QTimer>
#include <set>
#include <gtest/gtest.h>

#include "composition.h"
#include "platform/layered_window.h"

namespace {

// The window's pixels with their alpha, as it paints them over opaque
// green: its whole rectangle, the pixels outside its shape included (the
// shape is the native window's, which does not clip the paint).
QImage Painted(engine::TFormMain& w) {
  QImage out(w.size(), QImage::Format_ARGB32);
  // A first paint composes what is pending and sets the shape for it.
  w.render(&out);
  out.fill(Qt::green);
  w.render(&out);
  return out;
}

struct Counts {
  int transparentKey = 0, otherKey = 0;
  std::set<int> faceAlphas;
};

// Sorts the painted pixels by the window's shape, which leaves out the
// key-coloured ones.
Counts Classify(const QImage& painted, const QRegion& shape) {
  Counts c;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) {
      const QRgb p = painted.pixel(x, y);
      if (!shape.contains(QPoint(x, y)))
        (qAlpha(p) == 0 ? c.transparentKey : c.otherKey)++;
      else
        c.faceAlphas.insert(qAlpha(p));
    }
  return c;
}

}  // namespace

TEST(TranslucentWindow, KeyPixelsAreTransparentAndTheBlendingIsDrawn) {
  for (const bool blend : {false, true}) {
    fixture::ClockFixture f;
    f.composited = true;
    f.WriteClock(composition::CrossingClock());
    f.WriteSettings(std::string(fixture::kNoSound) + "[CONFIG]\r\nTransparent=" + (blend ? "1" : "0") + "\r\n");
    auto w = f.Open();
    ASSERT_EQ(w->StartupError(), "");
    w->Start();
    w->Timer1->stop();
    w->Timer1Timer();
    SCOPED_TRACE(blend ? "blending on" : "blending off");
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    const QImage painted = Painted(*w);
    const QRegion shape = platform::Shape(w.get());
    ASSERT_FALSE(shape.isEmpty());
    const Counts c = Classify(painted, shape);
    EXPECT_GT(c.transparentKey, 1000);
    EXPECT_EQ(c.otherKey, 0);
    EXPECT_EQ(c.faceAlphas, std::set<int>{blend ? 128 : 255});
    // The opacity is drawn, not asked of the window manager.
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
    // Opaque while it is dragged, blended again after.
    w->FormMouseDown(Qt::LeftButton, 5, 5);
    EXPECT_EQ(Classify(Painted(*w), shape).faceAlphas, std::set<int>{255});
    w->FormMouseUp(5, 5);
    EXPECT_EQ(Classify(Painted(*w), shape).faceAlphas, std::set<int>{blend ? 128 : 255});
  }
}

// Without a compositing manager nothing changes: no alpha channel, and the
// blending is the window's opacity.
TEST(TranslucentWindow, WithoutACompositorTheWindowIsOpaque) {
  fixture::ClockFixture f;
  f.WriteClock(composition::CrossingClock());
  f.WriteSettings(std::string(fixture::kNoSound) + "[CONFIG]\r\nTransparent=1\r\n");
  auto w = f.Open();
  ASSERT_EQ(w->StartupError(), "");
  EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01);
}
