// What fresh pixel memory costs: a buffer the size of a decoded photo
// (4000 x 3000 and 8000 x 6000 at 24 bits) allocated and written once, as a
// decoder writes it, then freed. The ways compared, in turns so that all see
// the same load:
//   4 KiB pages         operator new, the baseline
//   huge-page hint      2 MiB-aligned, madvise(MADV_HUGEPAGE)
//   4 KiB + threads     the baseline with its pages faulted in over all cores first
//   hint + threads      the hint with its pages faulted in over all cores first
//   4 KiB + populate    the baseline with its pages faulted in by one call,
//                       madvise(MADV_POPULATE_WRITE), on the same thread
//   AllocatePixels      what this build's pixel buffers do
// Prints the median of each and its ratio to the baseline (below 1 = faster).
// Before each, the program waits as a user does before opening a photo: on a
// virtual machine the host takes back memory freed meanwhile, and faulting it
// in again costs far more than memory still at hand.
//
//   fresh_memory [runs] [seconds of waiting]   (default 7 and 3)
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "imaging/pixel_memory.h"

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

void* Plain(size_t bytes) { return ::operator new(bytes); }
void FreePlain(void* p, size_t) { ::operator delete(p); }

// The whole pages of the buffer faulted in by the kernel in one call.
void* Populated(size_t bytes) {
  void* p = Plain(bytes);
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + 4095) & ~uintptr_t(4095);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~uintptr_t(4095);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  return p;
}

void* Hinted(size_t bytes) {
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}
void FreeHinted(void* p, size_t) { std::free(p); }

// One byte of each page written, the pages split over the cores.
void FaultInOverCores(void* p, size_t bytes) {
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  const size_t part = (bytes / n + 4095) & ~size_t(4095);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; ++t)
    pool.emplace_back([=] {
      auto* b = static_cast<volatile uint8_t*>(p);
      for (size_t at = size_t(t) * part; at < std::min(bytes, size_t(t + 1) * part); at += 4096) b[at] = 0;
    });
  for (auto& t : pool) t.join();
}

struct Way {
  const char* name;
  std::function<void*(size_t)> allocate;
  std::function<void(void*, size_t)> release;
  std::vector<double> ms;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const double pause = argc > 2 ? std::max(0.0, std::atof(argv[2])) : 3.0;
  std::printf("cores: %u   load average at start: %s   median of %d runs, %.1f s of waiting before each\n",
              std::thread::hardware_concurrency(), LoadAverage().c_str(), runs, pause);
  for (const auto& [w, h] : {std::pair{4000, 3000}, std::pair{8000, 6000}}) {
    const size_t bytes = size_t(w) * size_t(h) * 3;
    std::vector<Way> ways = {
        {"4 KiB pages", Plain, FreePlain, {}},
        {"huge-page hint", Hinted, FreeHinted, {}},
        {"4 KiB + threads", [](size_t n) { void* p = Plain(n); FaultInOverCores(p, n); return p; }, FreePlain, {}},
        {"hint + threads", [](size_t n) { void* p = Hinted(n); FaultInOverCores(p, n); return p; }, FreeHinted, {}},
        {"4 KiB + populate", Populated, FreePlain, {}},
        {"AllocatePixels", imaging::detail::AllocatePixels, imaging::detail::FreePixels, {}},
    };
    for (int r = 0; r < runs; ++r)
      for (Way& way : ways) {
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
        const auto t0 = std::chrono::steady_clock::now();
        void* p = way.allocate(bytes);
        std::memset(p, 0x80, bytes);
        const auto t1 = std::chrono::steady_clock::now();
        way.release(p, bytes);
        way.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    const double base = Median(ways[0].ms);
    std::printf("\n%d x %d, %.0f MiB allocated and written\n", w, h, bytes / 1048576.0);
    for (const Way& way : ways)
      std::printf("  %-16s %7.1f ms   ratio to 4 KiB pages %.2f\n", way.name, Median(way.ms), Median(way.ms) / base);
  }
  std::printf("\nload average at end: %s\n", LoadAverage().c_str());
}
