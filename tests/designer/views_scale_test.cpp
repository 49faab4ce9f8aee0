// The designer's three views on a screen of any pixel ratio: drawn at the
// screen's device pixels (sharp: nothing but the views' own colours, no
// blend of an enlarged picture), with the geometry of logical pixels. The
// test program runs at the platform's scale and, as test entries of their
// own, at QT_SCALE_FACTOR 1.5 and 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <cstdlib>
#include <set>

#include "designer_fixture.h"

using designer_test::DesignerFixture;

namespace {

// The pixels of view as the screen gets them, at device pixels.
QImage Shown(QWidget* view) { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Colours other than the views' own (white, black outline, red and blue
// fills, the grid's grey lines and the red frame of the selected set).
int BlendedPixels(const QImage& img) {
  static const std::set<QRgb> own = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF0000FF, 0xFFC0C0C0};
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += !own.count(img.pixel(x, y));
  return n;
}

// Whether any pixel of colour c lies within d device pixels of p.
bool Near(const QImage& img, QPointF p, QRgb c, int d) {
  for (int y = int(p.y()) - d; y <= int(p.y()) + d; ++y)
    for (int x = int(p.x()) - d; x <= int(p.x()) + d; ++x)
      if (img.rect().contains(x, y) && img.pixel(x, y) == c) return true;
  return false;
}

// Whether some 2 x 2 block at even device coordinates holds two colours: a
// picture of logical pixels enlarged twice never does.
bool FinerThanLogicalPixels(const QImage& img) {
  for (int y = 0; y + 1 < img.height(); y += 2)
    for (int x = 0; x + 1 < img.width(); x += 2) {
      const QRgb c = img.pixel(x, y);
      if (img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c) return true;
    }
  return false;
}

}  // namespace

TEST(DesignerViewsScale, DrawnAtDevicePixelsWithTheGeometryOfLogicalPixels) {
  DesignerFixture f;
  f.WriteHands({"[Hand0X]", "CP=0.1", "H0=0,1", "H1=0.3,0.2", "H2=2.5,0.3", "M0=0,1", "M1=0.3,0.2", "M2=2.5,0.3",
                "S0=0,1", "S1=0.3,0.2", "S2=2.5,0.3"});
  auto w = f.Open();
  w->show();
  QApplication::processEvents();
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  const double scale = factor ? std::atof(factor) : 1.0;
  ASSERT_DOUBLE_EQ(w->devicePixelRatioF(), scale);

  const struct {
    const char* name;
    QWidget* view;
  } views[] = {{"overview", w->Image1}, {"edit view", w->Image2}, {"set list", w->StringGridHand->viewport()}};
  for (const auto& [name, view] : views) {
    const QImage shown = Shown(view);
    SCOPED_TRACE(name);
    EXPECT_EQ(shown.size(), view->size() * scale);
    EXPECT_EQ(BlendedPixels(shown), 0);
    if (scale == 2) {
      EXPECT_TRUE(FinerThanLogicalPixels(shown));
    }
  }
  // The pictures behind the views hold the device pixels.
  for (designer::TImage* image : {w->Image1, w->Image2})
    EXPECT_EQ(QSize(image->Picture.Width(), image->Picture.Height()), QSize(256, 128) * scale);
  const imaging::Bitmap cellPicture = w->StringGridHand->Render();
  EXPECT_EQ(cellPicture.Width(), qRound(w->StringGridHand->viewport()->width() * scale));
  // The tip of the hand (Angle 0, Length 1) at (246, 64) of the edit view,
  // nothing beyond it; at (121, 16 + cell top) in the set's cell.
  const QImage edit = Shown(w->Image2);
  EXPECT_TRUE(Near(edit, QPointF(246, 64) * scale, 0xFF000000, 1));
  EXPECT_FALSE(Near(edit, QPointF(251, 64) * scale, 0xFF000000, 2));
  const QImage cells = Shown(w->StringGridHand->viewport());
  EXPECT_TRUE(Near(cells, QPointF(121, 16) * scale, 0xFF000000, 1));
  EXPECT_FALSE(Near(cells, QPointF(125, 16) * scale, 0xFF000000, 1));
}
