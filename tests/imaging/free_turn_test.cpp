// The free turn's double-precision rows against its long double definition,
// and the worker count of the parallel loops.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap_ops.h"
#include "imaging/free_turn.h"
#include "imaging/parallel_rows.h"

using namespace imaging;

namespace {

// The turn pixel by pixel in long double (FreeTurn::Source and Sample), over
// a padded copy made here with SetPixelColour.
Bitmap ExactTurn(const Bitmap& src, Colour fill, float angle) {
  const FreeTurn turn(src.Width(), src.Height(), angle);
  Bitmap padded(src.Width() + 2, src.Height() + 2);
  for (int y = 0; y < padded.Height(); ++y)
    for (int x = 0; x < padded.Width(); ++x) {
      const bool in = x >= 1 && y >= 1 && x <= src.Width() && y <= src.Height();
      padded.SetPixelColour(x, y, in ? src.PixelColour(x - 1, y - 1) : fill);
    }
  Bitmap out(turn.ResultWidth(), turn.ResultHeight());
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      out.SetPixelColour(x, y, fill);
      turn.Pixel(padded, x, y, out.ScanLine(y) + 3 * x);
    }
  return out;
}

// Where two pictures first differ, or "" when they are the same.
std::string FirstDifference(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return "size " + std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + " against " +
           std::to_string(b.Width()) + "x" + std::to_string(b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelColour(x, y) != b.PixelColour(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

// Kinds of picture: random bytes; neighbours one apart, so that many blends
// fall near a half; and two values only, 0 and 255.
Bitmap Picture(int w, int h, int kind, std::mt19937& rng) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i)
      row[i] = kind == 0   ? uint8_t(rng())
               : kind == 1 ? uint8_t(100 + ((i / 3 + y) & 1))
                           : uint8_t(rng() & 1 ? 255 : 0);
  }
  return b;
}

void ExpectSameAsExact(const Bitmap& src, Colour fill, float angle) {
  Bitmap fast = src;
  ASSERT_TRUE(RotateBitmapFree(fast, fill, angle));
  const std::string diff = FirstDifference(fast, ExactTurn(src, fill, angle));
  EXPECT_EQ(diff, "") << "angle " << std::hexfloat << angle << std::defaultfloat << " (" << angle << "), "
                      << src.Width() << "x" << src.Height() << ", fill " << std::hex << fill;
}

}  // namespace

TEST(FreeTurnRows, EveryPixelAsTheLongDoubleTurnAtTheAnglesThatMatter) {
  const float qNext = std::nextafter(90.0f, 0.0f), qAfter = std::nextafter(90.0f, 180.0f);
  const float angles[] = {0.0f,    -0.0f,    90.0f,    180.0f,  270.0f, -90.0f,   360.0f,  -720.0f, qNext,
                          qAfter,  89.999f,  180.001f, 1e-30f,  -1e-30f, 1e-45f,  1e-7f,   -3e-4f,  17.5f,
                          30.0f,   45.0f,    -45.0f,   123.4f,  -359.9f, 1e6f,    -3.3e7f, 1e30f,   -1e38f};
  struct Size {
    int w, h;
  } const sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {37, 23}, {64, 1}, {1, 64}, {3, 41}, {130, 97}};
  const Colour fills[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(9, 200, 31)};
  std::mt19937 rng(12345);
  for (const Size s : sizes)
    for (int kind = 0; kind < 3; ++kind) {
      const Bitmap src = Picture(s.w, s.h, kind, rng);
      for (const float angle : angles) ExpectSameAsExact(src, fills[(kind + s.w) % 3], angle);
    }
}

TEST(FreeTurnRows, EveryPixelAsTheLongDoubleTurnAtRandom) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> turn(-400.0f, 400.0f);
  std::uniform_int_distribution<int> side(1, 70), kinds(0, 2), quarter(-4, 4), ulps(-3, 3);
  for (int i = 0; i < 400; ++i) {
    float angle = turn(rng);
    if (i % 4 == 1) {
      // Within a few steps of a quarter turn, where the sine or cosine is tiny.
      angle = float(90 * quarter(rng));
      for (int k = ulps(rng); k != 0; k += k > 0 ? -1 : 1) angle = std::nextafter(angle, k > 0 ? 1e9f : -1e9f);
    } else if (i % 4 == 2) {
      angle = std::round(angle * 2) / 2;  // halves of degrees
    }
    const int w = i % 9 == 0 ? 1 : side(rng), h = i % 11 == 0 ? 1 : side(rng);
    const Colour fill = rng() & 0xFFFFFF;
    ExpectSameAsExact(Picture(w, h, kinds(rng), rng), fill, angle);
    if (HasFailure()) break;
  }
}

// A large turn, so that the rows go to several threads and blocks.
TEST(FreeTurnRows, LargeTurnAsTheLongDoubleTurn) {
  std::mt19937 rng(7);
  for (const float angle : {17.5f, -101.25f}) ExpectSameAsExact(Picture(301, 187, 0, rng), RGB(3, 2, 1), angle);
}

// Every pixel that the turn computes lies in its row's span.
TEST(FreeTurnRows, SpanHoldsEveryComputedPixel) {
  for (const float angle : {0.0f, 90.0f, 33.0f, -179.99f, 1e-40f, 271.0f}) {
    const FreeTurn turn(45, 17, angle);
    for (int y = 0; y < turn.ResultHeight(); ++y) {
      int xa = -1, xb = -1;
      turn.Span(y, xa, xb);
      ASSERT_TRUE(0 <= xa && xa <= xb && xb <= turn.ResultWidth()) << angle << " row " << y;
      for (int x = 0; x < turn.ResultWidth(); ++x) {
        float sx, sy;
        if (x < xa || x >= xb) {
          EXPECT_FALSE(turn.Source(x, y, sx, sy)) << angle << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(FreeTurnRounding, BytesAreDecidedOnlyAwayFromHalves) {
  using turn_rounding::DecidedBytes;
  using turn_rounding::F4;
  using turn_rounding::I4;
  const float g = turn_rounding::kByteGuard;
  struct Case {
    F4 blend;
    bool decided;
    int b, g, r;
  } const cases[] = {
      {F4{0, 127.3f, 127.7f, 0}, true, 0, 127, 128},
      {F4{254.9f, 255, 255.00002f, 0}, true, 255, 255, 255},
      {F4{2.5f + 2 * g, 2.5f - 2 * g, 0.5f - 2 * g, 0}, true, 3, 2, 0},
      {F4{0.5f, 1, 2, 0}, false, 0, 0, 0},  // a half in any of the three lanes
      {F4{1, 254.5f, 2, 0}, false, 0, 0, 0},
      {F4{1, 2, 1.5f, 0}, false, 0, 0, 0},
      {F4{2.5f + g / 2, 1, 2, 0}, false, 0, 0, 0},
      {F4{1, 2.5f - g / 2, 2, 0}, false, 0, 0, 0},
      {F4{1, 2, std::numeric_limits<float>::quiet_NaN(), 0}, false, 0, 0, 0},
      {F4{1, 2, 3, 0.5f}, true, 1, 2, 3},  // the spare lane does not count
  };
  for (const Case& c : cases) {
    I4 bytes{};
    EXPECT_EQ(DecidedBytes(c.blend, bytes), c.decided) << c.blend[0] << " " << c.blend[1] << " " << c.blend[2];
    if (c.decided) {
      EXPECT_EQ(bytes[0], c.b);
      EXPECT_EQ(bytes[1], c.g);
      EXPECT_EQ(bytes[2], c.r);
    }
  }
}

TEST(FreeTurnRounding, PositionsAreDecidedOnlyAwayFromFloatRoundingBoundaries) {
  using turn_rounding::D2;
  using turn_rounding::F4;
  const double mid = 1 + 0x1p-24;  // halfway between 1 and the next float
  const D2 e = {1e-12, 1e-12};
  auto decided = [](D2 v, D2 e, float* sx = nullptr, float* sy = nullptr) {
    F4 f;
    const bool ok = turn_rounding::DecidedFloats(v, e, f);
    if (sx) *sx = f[0];
    if (sy) *sy = f[1];
    return ok;
  };
  float sx = 0, sy = 0;
  EXPECT_TRUE(decided(D2{1.0, -3.0}, e, &sx, &sy));
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sy, -3.0f);
  EXPECT_FALSE(decided(D2{mid, 2}, e));
  EXPECT_FALSE(decided(D2{2, mid + 1e-13}, e));
  EXPECT_FALSE(decided(D2{-mid + 1e-13, 2}, e));
  EXPECT_TRUE(decided(D2{mid + 1e-11, 2}, e, &sx));
  EXPECT_EQ(sx, std::nextafter(1.0f, 2.0f));
  EXPECT_FALSE(decided(D2{0x1p-150, 0}, D2{1e-60, 1e-60}));  // halfway between 0 and the least float
}

TEST(RowBands, AsManyWorkersAsProcessorsTheProgramMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  ASSERT_EQ(UsableProcessors(), unsigned(CPU_COUNT(&all)));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned threads = RowBandThreads();
  std::mutex m;
  int bands = 0;
  ForEachRowBand(64, 1u << 30, [&](int, int) {
    std::lock_guard<std::mutex> lock(m);
    ++bands;
  });
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(threads, 1u);
  EXPECT_EQ(bands, 1);
}
