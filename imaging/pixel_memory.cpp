/*
 * Hands out pixel memory through operator new and wraps it in a QImage that frees it itself.
 * NewPixelImage gives a null QImage on a bad size or when memory runs out.
 */
#include "imaging/pixel_memory.h"

#include <QImage>

namespace imaging {

namespace detail {

void* AllocatePixels(size_t bytes) { return ::operator new(bytes); }

void FreePixels(void* p, size_t bytes) noexcept { ::operator delete(p, bytes); }

}  // namespace detail

QImage NewPixelImage(int width, int height, int format) {
  // Each side is kept to 1..32768, so the buffer is at most 2^32 bytes.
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
  // The record is the cleanup argument, and the lambda frees both the pixels and the record.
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
