#include "imaging/free_turn.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

using Real = long double;
constexpr Real kPi = 3.141592653589793238462643383279502884L;

}  // namespace

FreeTurn::FreeTurn(int width, int height, float angle) : w_(width), h_(height) {
  // The turned extent of the picture's outer corners, turned by -angle.
  const float phi = -angle;
  const float s = float(std::sin(Real(phi) * kPi / 180));
  const float c = float(std::cos(Real(phi) * kPi / 180));
  const float corner[4][2] = {{0, 0}, {float(width), 0}, {float(width), float(height)}, {0, float(height)}};
  float minX = 100000, maxX = -100000, minY = 100000, maxY = -100000;
  for (const auto& p : corner) {
    const float tx = float(Real(p[0]) * c + Real(p[1]) * s), ty = float(-Real(p[0]) * s + Real(p[1]) * c);
    if (tx < minX) minX = tx;
    if (tx > maxX) maxX = tx;
    if (ty < minY) minY = ty;
    if (ty > maxY) maxY = ty;
  }
  nw_ = int(std::nearbyintl(Real(maxX) - Real(minX) + 1));
  nh_ = int(std::nearbyintl(Real(maxY) - Real(minY) + 1));
  minX_ = minX;
  minY_ = minY;
  s_ = float(std::sin(Real(angle) * kPi / 180));
  c_ = float(std::cos(Real(angle) * kPi / 180));
  extent_ = double(nw_) + std::fabs(double(minX_)) + double(nh_) + std::fabs(double(minY_)) + 2;
}

Rect FreeTurn::ResultRectOf(float left, float top, float right, float bottom) const {
  // Source positions come from (X, Y) = (x + MinX, y + MinY) turned by the
  // angle; turning the rectangle's corners the other way gives the result
  // pixels. The margin covers the rounding of the floats many times over.
  const Real c = c_, s = s_;
  Real x0 = 1e30L, y0 = 1e30L, x1 = -1e30L, y1 = -1e30L;
  for (const Real sx : {Real(left), Real(right)})
    for (const Real sy : {Real(top), Real(bottom)}) {
      const Real X = sx * c - sy * s - minX_, Y = sx * s + sy * c - minY_;
      x0 = std::min(x0, X), x1 = std::max(x1, X);
      y0 = std::min(y0, Y), y1 = std::max(y1, Y);
    }
  constexpr Real kMargin = 3;
  Rect r;
  r.Left = int(std::max<Real>(0, std::floor(x0 - kMargin)));
  r.Top = int(std::max<Real>(0, std::floor(y0 - kMargin)));
  r.Right = int(std::min<Real>(nw_, std::ceil(x1 + kMargin) + 1));
  r.Bottom = int(std::min<Real>(nh_, std::ceil(y1 + kMargin) + 1));
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void FreeTurn::Span(int y, int& xa, int& xb) const {
  // Along the row the exact source position is (A + x c, B - x s). A pixel
  // that Source computes has its float position inside (-1, W) x (-1, H);
  // the float lies within 2^-24 of its size (plus far less from the long
  // double sums) of the exact position, so the exact one lies within the
  // margin m of that rectangle. The columns solving those bounds, widened by
  // two, hold every such pixel.
  const double c = c_, s = s_, X0 = minX_, Y = double(y) + double(minY_);
  const double m = 1 + extent_ * 0x1p-20;
  double lo = 0, hi = nw_;
  auto limit = [&](double a, double slope, double bottom, double top) {
    // a + x * slope within [bottom, top]
    if (slope == 0) {
      if (a < bottom || a > top) hi = lo;
      return;
    }
    double x1 = (bottom - a) / slope, x2 = (top - a) / slope;
    if (x1 > x2) std::swap(x1, x2);
    lo = std::max(lo, x1 - 2);
    hi = std::min(hi, x2 + 3);
  };
  limit(X0 * c + Y * s, c, -1 - m, w_ + m);
  limit(Y * c - X0 * s, -s, -1 - m, h_ + m);
  if (!(lo < hi)) {
    xa = xb = nw_;
    return;
  }
  xa = int(std::floor(lo));
  xb = int(std::ceil(hi));
}

namespace {

using turn_rounding::D2;
using turn_rounding::F4;
using turn_rounding::I4;
// Bytes to float lanes with SSE2, which every x86-64 processor has.
inline F4 Lanes(__m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// The channels of one pixel as floats: blue, green, red, and 0.
inline F4 Channels(const uint8_t* p) { return Lanes(_mm_cvtsi32_si128(p[0] | p[1] << 8 | p[2] << 16)); }

// The channels of two neighbouring pixels (the 6 bytes at p): the left one's
// in `left`, the right one's in `right` (each blue, green, red; the spare
// lane holds another byte).
inline void PixelPair(const uint8_t* p, F4& left, F4& right) {
  uint32_t a;
  uint16_t b;
  std::memcpy(&a, p, 4);
  std::memcpy(&b, p + 4, 2);
  const __m128i bytes = _mm_cvtsi64_si128(int64_t(a | uint64_t(b) << 32));
  left = Lanes(bytes);
  right = Lanes(_mm_srli_si128(bytes, 3));
}

}  // namespace

void FreeTurn::Rows(const Bitmap& src, Bitmap& result, const uint8_t* fillRow, int y0, int y1) const {
  // The source position in double: X = x + MinX and Y = y + MinY each take
  // one rounding, the products and the sum two more, so with |c|, |s| <= 1
  // the double lies within 3 * 2^-53 (|X| + |Y|) of the exact value, and the
  // long double one within 3 * 2^-64 (|X| + |Y|). extent_ bounds |X| + |Y|;
  // the guard e is over four times their sum and still holds after v +- e
  // is rounded (half an ulp of 2 * extent_ at most). Where the two might
  // round to different floats, Source gives the position.
  const double X0 = minX_;
  const D2 slope = _mm_setr_pd(c_, -double(s_));
  const D2 e = _mm_set1_pd(extent_ * 0x1p-49);
  // In locals: the bytes written could alias members, which would then be
  // read again for every pixel.
  const int w = w_, h = h_, nw = nw_;
  const uint8_t* base = src.Empty() ? nullptr : src.ScanLine(0);
  const ptrdiff_t stride = ptrdiff_t(src.Stride());
  // For the pixels that the float blend cannot decide: their four
  // neighbours as a block of the padded picture, for Sample.
  Bitmap part;
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = result.ScanLine(y);
    int xa, xb;
    Span(y, xa, xb);
    std::memcpy(row, fillRow, 3 * size_t(xa));
    const double Y = double(y) + double(minY_);
    const D2 rowPart = _mm_setr_pd(Y * double(s_), Y * double(c_));
    for (int x = xa; x < xb; ++x) {
      uint8_t* out = row + 3 * ptrdiff_t(x);
      const double X = double(x) + X0;
      F4 f;
      if (!turn_rounding::DecidedFloats(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(X), slope), rowPart), e, f)) [[unlikely]] {
        float sx, sy;
        Source(x, y, sx, sy);
        f = _mm_setr_ps(sx, sy, 0, 0);
      }
      const float sx = _mm_cvtss_f32(f), sy = _mm_cvtss_f32(_mm_shuffle_ps(f, f, 1));
      // Floor of both, as Floor gives it (|sx|, |sy| < 2^31 in the span).
      const __m128i truncated = _mm_cvttps_epi32(f);
      const __m128i below = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), f));
      const __m128i floors = _mm_add_epi32(truncated, below);
      const int x0 = _mm_cvtsi128_si32(floors), yt = _mm_cvtsi128_si32(_mm_shuffle_epi32(floors, 1));
      // The four neighbours: inside the picture, or the fill colour where the
      // padded picture has its frame.
      const uint8_t *p00, *p10, *p01, *p11;
      if (unsigned(x0) < unsigned(w - 1) && unsigned(yt) < unsigned(h - 1)) {
        p00 = base + yt * stride + 3 * ptrdiff_t(x0);
        p10 = p00 + 3, p01 = p00 + stride, p11 = p01 + 3;
      } else {
        if (!Drawn(sx, sy)) {
          std::memcpy(out, fillRow, 3);
          continue;
        }
        auto at = [&](int xi, int yi) {
          return unsigned(xi) < unsigned(w) && unsigned(yi) < unsigned(h) ? base + yi * stride + 3 * ptrdiff_t(xi)
                                                                          : fillRow;
        };
        p00 = at(x0, yt), p10 = at(x0 + 1, yt), p01 = at(x0, yt + 1), p11 = at(x0 + 1, yt + 1);
      }
      // The fractions as Sample forms them: sx - x0 is exact in float but for
      // sx just below 0, where float rounds the exact difference once; the
      // long double difference is exact there too but for |sx| < 2^-40,
      // where both give 1.
      const F4 t = _mm_sub_ps(f, _mm_cvtepi32_ps(floors));
      const F4 u = _mm_sub_ps(_mm_set1_ps(1), t);
      const F4 tx = _mm_shuffle_ps(t, t, 0), ty = _mm_shuffle_ps(t, t, 0x55);
      const F4 ux = _mm_shuffle_ps(u, u, 0), uy = _mm_shuffle_ps(u, u, 0x55);
      F4 c00, c10, c01, c11;
      if (p10 == p00 + 3 && p11 == p01 + 3) {
        PixelPair(p00, c00, c10);
        PixelPair(p01, c01, c11);
      } else {
        c00 = Channels(p00), c10 = Channels(p10), c01 = Channels(p01), c11 = Channels(p11);
      }
      const F4 upper = _mm_add_ps(_mm_mul_ps(c00, ux), _mm_mul_ps(c10, tx));
      const F4 lower = _mm_add_ps(_mm_mul_ps(c01, ux), _mm_mul_ps(c11, tx));
      I4 bytes;
      if (!turn_rounding::DecidedBytes(_mm_add_ps(_mm_mul_ps(upper, uy), _mm_mul_ps(lower, ty)), bytes)) [[unlikely]] {
        if (part.Empty()) part = Bitmap(2, 2, PixelFormat::pf24bit);
        std::memcpy(part.ScanLine(0), p00, 3), std::memcpy(part.ScanLine(0) + 3, p10, 3);
        std::memcpy(part.ScanLine(1), p01, 3), std::memcpy(part.ScanLine(1) + 3, p11, 3);
        Sample(part, sx, sy, out, x0 + 1, yt + 1);
        continue;
      }
      const __m128i packed = _mm_packs_epi32(__m128i(bytes), __m128i(bytes));
      const uint32_t word = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
      const uint16_t blueGreen = uint16_t(word);
      std::memcpy(out, &blueGreen, 2);
      out[2] = uint8_t(word >> 16);
    }
    std::memcpy(row + 3 * size_t(xb), fillRow, 3 * size_t(nw - xb));
  }
}

}  // namespace imaging
