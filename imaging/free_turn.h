// The arithmetic of the free turn (RotateBitmapFree): the turned picture's
// size, where each of its pixels samples the picture, and the bilinear blend
// against the fill colour. RotateBitmapFree computes rows of the result with
// it; a caller that needs only some pixels of a turn (the radial numerals)
// computes just those and gets exactly the whole turn's pixels there.
//
// The turn is defined in long double (Source, Sample). Rows evaluates the
// positions in double and the blends in float, several times faster, and
// keeps a result only where it provably rounds as the long double one does;
// the rest is computed by Source and Sample themselves.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/bitmap_ops.h"

namespace imaging {

namespace turn_rounding {

// Four lanes of floats (blue, green, red and a spare lane) and of 32-bit
// integers; a pair of doubles for a source position. SSE2, which every
// x86-64 processor has.
typedef __m128 F4;
typedef int32_t I4 __attribute__((vector_size(16)));
typedef __m128d D2;

// How far a channel's blend formed in float may lie from the long double
// one, with room to spare.
//
// Bound: let B be the exact blend of the four bytes (0 .. 255) with the float
// fractions tx, ty. The long double path rounds each row blend to a float,
// an error of at most 2^-24 of the row blend (<= 255) plus 2^-150 for the
// smallest floats, and forms the products and sums in 64-bit mantissas,
// each a relative error of 2^-64; all terms are non-negative, so nothing
// cancels: it lies within 255 * 2^-24 + 2^-50 < 1.53e-5 of B. The float
// blend takes at most six roundings of 2^-24 along any chain (1 - tx,
// 1 - ty, two products, two sums) on non-negative terms below 256: within
// 6 * 2^-24 * 256 < 9.2e-5 of B. So the two lie within 1.08e-4 < 2^-13 of
// each other, and the guard is twice that.
constexpr float kByteGuard = 1.0f / 4096;  // 2^-12

// The long double blend's ClampByte in the first three lanes of `bytes`,
// from the float blend of the same bytes and fractions; false when a lane
// lies within the guard of a half, where the two might round apart. (A
// blend just above 255 rounds to 255, as ClampByte clamps it.)
inline bool DecidedBytes(F4 blend, I4& bytes) {
  // 1.5 * 2^23 leaves no fraction below it: nearest integer, halves to even.
  const __m128 shift = _mm_set1_ps(12582912.0f);
  const __m128 nearest = _mm_sub_ps(_mm_add_ps(blend, shift), shift);
  const __m128 off = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(blend, nearest));  // exact
  // Not below the limit: near a half, or not a number.
  const __m128 unsure = _mm_cmpnlt_ps(off, _mm_set1_ps(0.5f - kByteGuard));
  bytes = I4(_mm_cvttps_epi32(nearest));
  return (_mm_movemask_ps(unsure) & 7) == 0;
}

// The floats that the long double source position rounds to, in the two
// low lanes of f, from the double position v that lies within e of it in
// each lane; false when the neighbourhood of v holds a float rounding
// boundary. Rounding is monotonic, so when both ends of [v - e, v + e]
// round to one float, every value between them does. The caller makes e
// hold both evaluations' errors and the rounding of v +- e itself.
inline bool DecidedFloats(D2 v, D2 e, F4& f) {
  f = _mm_cvtpd_ps(v);
  const __m128 same = _mm_and_ps(_mm_cmpeq_ps(_mm_cvtpd_ps(_mm_sub_pd(v, e)), f),
                                 _mm_cmpeq_ps(_mm_cvtpd_ps(_mm_add_pd(v, e)), f));
  return (_mm_movemask_ps(same) & 3) == 3;
}

}  // namespace turn_rounding

class FreeTurn {
 public:
  // The turn of a width x height picture by angle degrees, clockwise on the
  // screen for a positive angle.
  FreeTurn(int width, int height, float angle);

  int ResultWidth() const { return nw_; }
  int ResultHeight() const { return nh_; }

  // Where result pixel (x, y) samples the picture, in picture coordinates.
  // False when the turn leaves that pixel at the fill colour.
  bool Source(int x, int y, float& sx, float& sy) const {
    const Real X = Real(x) + Real(minX_), Y = Real(y) + Real(minY_);
    sx = float(X * c_ + Y * s_);
    sy = float(-X * s_ + Y * c_);
    return Drawn(sx, sy);
  }

  // Result rows y0 .. y1 - 1 of the turn of `picture` (not padded: the
  // frame's pixels are `fillRow`'s), every pixel exactly as Source and Sample
  // give it. Each pixel is written once: the fill outside the row's span
  // that can reach the picture is copied in bulk from `fillRow` (the fill
  // colour's 3 bytes, ResultWidth() times).
  void Rows(const Bitmap& picture, Bitmap& result, const uint8_t* fillRow, int y0, int y1) const;

  // Result columns xa .. xb - 1 of row y hold every pixel of the row that
  // Source computes (and a pixel or two more); the rest keep the fill.
  void Span(int y, int& xa, int& xb) const;

  // The result pixels whose source position lies in the picture rectangle
  // (left, top)-(right, bottom), as a result rectangle (Right and Bottom
  // exclusive) with a margin of a few pixels, clipped to the result. Every
  // such pixel lies inside; the rectangle holds others too.
  Rect ResultRectOf(float left, float top, float right, float bottom) const;

  // The blend of the four picture pixels round source position (sx, sy), as
  // Source gave it for a pixel that the turn computes, read from the padded
  // picture (the picture with a one-pixel frame of the fill colour round it).
  // `part` may hold only a block of the padded picture:
  // its pixel (0, 0) is padded pixel (left, top), and the block must hold the
  // four pixels read.
  void Sample(const Bitmap& part, float sx, float sy, uint8_t* out, int left = 0, int top = 0) const {
    const int x0 = int(Floor(sx)), y0 = int(Floor(sy));
    const float tx = float(Real(sx) - x0), ty = float(Real(sy) - y0);
    const uint8_t* p00 = part.ScanLine(y0 + 1 - top) + 3 * ptrdiff_t(x0 + 1 - left);
    const uint8_t* p10 = p00 + 3;
    const uint8_t* p01 = part.ScanLine(y0 + 2 - top) + 3 * ptrdiff_t(x0 + 1 - left);
    const uint8_t* p11 = p01 + 3;
    for (int ch = 2; ch >= 0; --ch) {  // red, green, blue
      const float upper = float(p00[ch] * (1 - Real(tx)) + p10[ch] * Real(tx));
      const float lower = float(p01[ch] * (1 - Real(tx)) + p11[ch] * Real(tx));
      out[ch] = ClampByte(upper * (1 - Real(ty)) + lower * Real(ty));
    }
  }

  // The three bytes (blue, green, red) of result pixel (x, y) from the
  // padded picture; pixels that the turn leaves alone are not written.
  void Pixel(const Bitmap& padded, int x, int y, uint8_t* out) const {
    float sx, sy;
    if (Source(x, y, sx, sy)) Sample(padded, sx, sy, out);
  }

 private:
  // Sines, cosines, corners, source positions, fractions and the two row
  // blends are 32-bit floats, each computed in long double and then stored.
  using Real = long double;
  // Whether the pixel sampling at (sx, sy) is computed: its ceiling pair or
  // its floor pair lies in the picture.
  bool Drawn(float sx, float sy) const {
    const float cx = Ceil(sx), cy = Ceil(sy);
    const float fx = Floor(sx), fy = Floor(sy);
    const bool ceilIn = cx >= 0 && cx < w_ && cy >= 0 && cy < h_;
    const bool floorIn = fx >= 0 && fx < w_ && fy >= 0 && fy < h_;
    return ceilIn || floorIn;
  }
  // std::floor and std::ceil of a float, without the library call: a float
  // of 2^23 or more (or not a number) has no fraction.
  static float Floor(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;
    const float t = float(int(v));
    return t > v ? t - 1 : t;
  }
  static float Ceil(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;
    const float t = float(int(v));
    return t < v ? t + 1 : t;
  }
  int w_, h_, nw_, nh_;
  float minX_, minY_, s_, c_;
  // Bound on |X| + |Y| over the result's pixels, for the error bounds of Rows.
  double extent_;
};

}  // namespace imaging
