// The pixels a clock window should show, composed from scratch, and a clock
// whose hands pass over its displays and change their images' key colours.
#pragma once

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

#include "clock_fixture.h"

namespace composition {

inline const QRgb kCream = qRgb(0xFF, 0xFB, 0xF0);

// The window's pixels from scratch: cream, then every visible image in
// painting order, each without the pixels of its bottom-left colour.
inline QImage FullComposition(engine::TFormMain& w) {
  QImage out(w.size(), QImage::Format_RGB32);
  out.fill(kCream);
  for (const engine::TImage* img : {&w.ImageBG, &w.ImageFG, &w.ImageDate, &w.ImageTime, &w.ImageH, &w.ImageM, &w.ImageS}) {
    const imaging::Bitmap& pic = img->Picture;
    if (!img->Visible || pic.Empty()) continue;
    const bool wide = pic.GetPixelFormat() == imaging::PixelFormat::pf32bit;
    EXPECT_TRUE(wide || pic.GetPixelFormat() == imaging::PixelFormat::pf24bit);
    const int step = wide ? 4 : 3;
    const int ox = img->Left + (img->Center ? (img->Width - pic.Width()) / 2 : 0);
    const int oy = img->Top + (img->Center ? (img->Height - pic.Height()) / 2 : 0);
    const QRect inside = out.rect() & QRect(img->Left, img->Top, img->Width, img->Height);
    const uint8_t* k = pic.ScanLine(pic.Height() - 1);
    for (int y = 0; y < pic.Height(); ++y) {
      const uint8_t* row = pic.ScanLine(y);
      for (int x = 0; x < pic.Width(); ++x, row += step) {
        const QPoint at(ox + x, oy + y);
        const bool key = row[0] == k[0] && row[1] == k[1] && row[2] == k[2];
        if (inside.contains(at) && !(img->Transparent && key)) out.setPixel(at, qRgb(row[2], row[1], row[0]));
      }
    }
  }
  return out;
}

// A round grey dial on a black key, displays where the hands pass over them,
// and a wide-tipped second hand reaching past the dial into the hand image's
// corners, where it changes the hand image's key colour.
inline clockfile::Bytes CrossingClock() {
  imaging::Bitmap bg(160, 160);
  bg.GetCanvas().brush.Color = 0;
  bg.GetCanvas().FillRect({0, 0, 160, 160});
  bg.GetCanvas().brush.Color = 0x00708090;
  bg.GetCanvas().pen.Color = 0x00708090;
  bg.GetCanvas().Ellipse({20, 20, 140, 140});
  const double pi = M_PI;
  return clockfile::BuildClockFile(
      fixture::FakeEngine(),
      {{"BMP", imaging::WriteBmp24(bg)},
       {"CL1", clockfile::ColourData(0x000000FF)},
       {"CL2", clockfile::ColourData(0x00FF0000)},
       {"HR", clockfile::PolygonData({{0, 0.55}, {pi / 2, 0.08}, {pi, 0.1}, {3 * pi / 2, 0.08}})},
       {"MN", clockfile::PolygonData({{0, 0.95}, {pi / 2, 0.05}, {pi, 0.1}, {3 * pi / 2, 0.05}})},
       {"SC", clockfile::PolygonData({{-0.1, 1.5}, {0.1, 1.5}, {pi / 2, 0.03}, {pi, 0.2}, {3 * pi / 2, 0.03}})},
       {"CTR", clockfile::DoubleData(0.08)},
       // The time below the centre, the date across the 12 o'clock line.
       {"OST", clockfile::OffsetData(20, -12)},
       {"OSD", clockfile::OffsetData(6, 30)}},
      0x03);
}

}  // namespace composition
