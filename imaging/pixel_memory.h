// Where the pixels of every picture of the kit live.
//
// Plain pages from operator new, large pictures included. On these machines
// (virtual ones) a huge-page hint made a photo's fresh pixels two to three
// times dearer once the program had waited a few seconds, as it does while
// the user chooses a file; faulting the pages in over several threads first
// saved at most 30 ms on a 48-megapixel picture. bench/fresh_memory measures
// both; figures in bench/README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace imaging {

namespace detail {

// Raises std::bad_alloc when the memory is not to be had.
inline void* AllocatePixels(size_t bytes) { return ::operator new(bytes); }
inline void FreePixels(void* p, size_t /*bytes*/) noexcept { ::operator delete(p); }

// Growing a buffer leaves the new bytes uninitialised, for readers that
// write every row anyway.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreePixels(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};
using PixelBuffer = std::vector<uint8_t, PixelAllocator<uint8_t>>;

}  // namespace detail

}  // namespace imaging
