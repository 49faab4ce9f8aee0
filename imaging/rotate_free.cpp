// Free rotation with bilinear edges against a fill colour; the arithmetic is
// FreeTurn's (free_turn.h).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/bitmap_ops.h"
#include "imaging/free_turn.h"
#include "imaging/parallel_rows.h"

namespace imaging {

bool RotateBitmapFree(Bitmap& bmp, Colour FillColor, float Angle) {
  if (bmp.GetPixelFormat() != PixelFormat::pf24bit) return false;
  // The sine of an infinite angle is not a number, and nothing can be drawn
  // at a position that is not one.
  if (!std::isfinite(Angle)) throw FloatInvalidOperation();
  const FreeTurn turn(bmp.Width(), bmp.Height(), Angle);
  const int NW = turn.ResultWidth(), NH = turn.ResultHeight();
  // Every pixel of the result is written exactly once below.
  Bitmap output = Bitmap::Unfilled(NW, NH, PixelFormat::pf24bit);
  const uint8_t px[3] = {BlueOf(FillColor), GreenOf(FillColor), RedOf(FillColor)};
  std::vector<uint8_t> fillRow(3 * size_t(NW));
  for (size_t i = 0; i < fillRow.size(); i += 3) std::memcpy(&fillRow[i], px, 3);
  // The picture is read as if framed by one pixel of fill colour, so that the
  // edges blend into the fill. Output rows are independent. The turned picture covers some rows more
  // than others, so the threads take blocks of rows as they come free.
  constexpr int kBlock = 8;
  const int blocks = (NH + kBlock - 1) / kBlock;
  std::atomic<int> next{0};
  ForEachRowBand(blocks, uint64_t(NW) * uint64_t(NH) * 12, [&](int, int) {
    for (int b; (b = next.fetch_add(1)) < blocks;)
      turn.Rows(bmp, output, fillRow.data(), b * kBlock, std::min(NH, (b + 1) * kBlock));
  });
  bmp = std::move(output);
  return true;
}

}  // namespace imaging
