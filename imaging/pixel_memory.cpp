#include "imaging/pixel_memory.h"

#include <QImage>

#include <sys/mman.h>

#include <cstdlib>

namespace imaging {

namespace detail {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
// From about two megapixels at 24 bits: a photo, never a dial or a hand.
constexpr size_t kHugeFrom = size_t(8) << 20;
}  // namespace

void* AllocatePixels(size_t bytes) {
  if (bytes < kHugeFrom) return ::operator new(bytes);
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  madvise(p, rounded, MADV_HUGEPAGE);  // a hint; without it plain pages serve
  return p;
}

void FreePixels(void* p, size_t bytes) noexcept {
  if (bytes >= kHugeFrom)
    std::free(p);
  else
    ::operator delete(p);
}

}  // namespace detail

QImage NewPixelImage(int width, int height, int format) {
  if (width <= 0 || height <= 0 || width > (1 << 15) || height > (1 << 15)) return QImage();
  const size_t bytes = size_t(width) * size_t(height) * 4;
  void* p;
  try {
    p = detail::AllocatePixels(bytes);
  } catch (const std::bad_alloc&) {
    return QImage();
  }
  struct Owned {
    void* p;
    size_t bytes;
  };
  auto* owned = new Owned{p, bytes};
  return QImage(
      static_cast<uchar*>(p), width, height, qsizetype(width) * 4, QImage::Format(format),
      [](void* info) {
        auto* o = static_cast<Owned*>(info);
        detail::FreePixels(o->p, o->bytes);
        delete o;
      },
      owned);
}

}  // namespace imaging
