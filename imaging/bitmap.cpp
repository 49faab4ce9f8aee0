#include "imaging/bitmap.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace imaging {

int BitsPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::pf1bit: return 1;
    case PixelFormat::pf4bit: return 4;
    case PixelFormat::pf8bit: return 8;
    case PixelFormat::pf24bit: return 24;
    case PixelFormat::pf32bit: return 32;
  }
  return 24;
}

size_t RowStride(int width, PixelFormat f) {
  if (width <= 0) return 0;
  const uint64_t bits = uint64_t(width) * uint64_t(BitsPerPixel(f));
  const uint64_t stride = ((bits + 31) / 32) * 4;
  if (stride > uint64_t(std::numeric_limits<int32_t>::max())) return 0;
  return size_t(stride);
}

namespace {

// A fixed palette for conversions to palette formats.
std::vector<Colour> FixedPalette(PixelFormat f) {
  std::vector<Colour> p;
  if (f == PixelFormat::pf1bit) {
    p = {RGB(0, 0, 0), RGB(255, 255, 255)};
  } else if (f == PixelFormat::pf4bit) {
    static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                       {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : vga) p.push_back(RGB(c[0], c[1], c[2]));
  } else {
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back(RGB(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
    for (int i = 0; i < 40; ++i) {
      const uint8_t v = uint8_t(i * 255 / 39);
      p.push_back(RGB(v, v, v));
    }
  }
  return p;
}

int NearestIndex(const std::vector<Colour>& pal, Colour c) {
  int best = 0;
  long bestd = std::numeric_limits<long>::max();
  for (size_t i = 0; i < pal.size(); ++i) {
    const long dr = long(RedOf(pal[i])) - RedOf(c);
    const long dg = long(GreenOf(pal[i])) - GreenOf(c);
    const long db = long(BlueOf(pal[i])) - BlueOf(c);
    const long d = dr * dr + dg * dg + db * db;
    if (d < bestd) {
      bestd = d;
      best = int(i);
    }
  }
  return best;
}

int IndexAt(const uint8_t* row, int x, PixelFormat f) {
  switch (f) {
    case PixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::pf4bit: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

void SetIndexAt(uint8_t* row, int x, PixelFormat f, int idx) {
  switch (f) {
    case PixelFormat::pf1bit: {
      const uint8_t m = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = idx ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
      break;
    }
    case PixelFormat::pf4bit:
      if (x & 1)
        row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (idx & 0x0F));
      else
        row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((idx & 0x0F) << 4));
      break;
    default: row[x] = uint8_t(idx); break;
  }
}

}  // namespace

Bitmap::Bitmap() : canvas_(std::make_unique<Canvas>(*this)) {}

Bitmap::Bitmap(int width, int height, PixelFormat f) : Bitmap() {
  format_ = f;
  if (f != PixelFormat::pf24bit && f != PixelFormat::pf32bit) palette_ = FixedPalette(f);
  SetSize(width, height);
}

Bitmap Bitmap::Unfilled(int width, int height, PixelFormat f) {
  Bitmap b;
  b.format_ = f;
  if (f != PixelFormat::pf24bit && f != PixelFormat::pf32bit) b.palette_ = FixedPalette(f);
  if (width <= 0 || height <= 0) return b;
  const size_t stride = RowStride(width, f);
  if (stride == 0 || uint64_t(stride) * uint64_t(height) > (uint64_t(1) << 32)) throw std::bad_alloc();
  b.data_.resize(stride * size_t(height));
  b.width_ = width;
  b.height_ = height;
  b.stride_ = stride;
  return b;
}

Bitmap::Bitmap(const Bitmap& o) : Bitmap() { *this = o; }

// The pixels are copied as one block into storage left unfilled (the
// buffer's elements are not initialised one by one first).
Bitmap& Bitmap::operator=(const Bitmap& o) {
  if (this != &o) {
    std::vector<Colour> palette = o.palette_;
    const size_t n = o.data_.size();
    if (n > data_.capacity()) {
      detail::PixelBuffer fresh;
      fresh.reserve(n);
      data_.swap(fresh);
    }
    palette_.swap(palette);
    data_.resize(n);
    if (n > 0) std::memcpy(data_.data(), o.data_.data(), n);
    width_ = o.width_;
    height_ = o.height_;
    format_ = o.format_;
    stride_ = o.stride_;
  }
  return *this;
}

Bitmap::Bitmap(Bitmap&& o) noexcept
    : width_(o.width_), height_(o.height_), format_(o.format_), stride_(o.stride_), data_(std::move(o.data_)),
      palette_(std::move(o.palette_)), canvas_(std::make_unique<Canvas>(*this)) {
  o.width_ = o.height_ = 0;
  o.stride_ = 0;
}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
  if (this != &o) {
    width_ = o.width_;
    height_ = o.height_;
    format_ = o.format_;
    stride_ = o.stride_;
    data_ = std::move(o.data_);
    palette_ = std::move(o.palette_);
    o.width_ = o.height_ = 0;
    o.stride_ = 0;
  }
  return *this;
}

Bitmap::~Bitmap() = default;

void Bitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width_ && h == height_) return;
  const size_t nstride = RowStride(w, format_);
  detail::PixelBuffer nd;
  if (w > 0 && h > 0) {
    if (nstride == 0 || uint64_t(nstride) * uint64_t(h) > (uint64_t(1) << 32)) throw std::bad_alloc();
    const bool paletted = format_ != PixelFormat::pf24bit && format_ != PixelFormat::pf32bit;
    nd.assign(nstride * size_t(h), paletted ? 0 : 0xFF);
    const int cw = std::min(w, width_), ch = std::min(h, height_);
    const size_t copyBytes = (size_t(cw) * size_t(BitsPerPixel(format_)) + 7) / 8;
    for (int y = 0; y < ch; ++y) {
      if (copyBytes) std::memcpy(nd.data() + size_t(y) * nstride, ScanLine(y), copyBytes);
      if (paletted && BitsPerPixel(format_) < 8) {
        // Clear the bits of the partial byte beyond the old width.
        for (int x = cw; x < w && x < int(copyBytes * 8 / BitsPerPixel(format_)); ++x)
          SetIndexAt(nd.data() + size_t(y) * nstride, x, format_, 0);
      }
    }
  } else {
    w = std::max(w, 0);
    h = std::max(h, 0);
  }
  data_ = std::move(nd);
  width_ = w;
  height_ = h;
  stride_ = (w > 0 && h > 0) ? nstride : RowStride(w, format_);
}

Colour Bitmap::PixelColour(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::pf24bit: {
      const uint8_t* p = row + 3 * size_t(x);
      return RGB(p[2], p[1], p[0]);
    }
    case PixelFormat::pf32bit: {
      const uint8_t* p = row + 4 * size_t(x);
      return RGB(p[2], p[1], p[0]);
    }
    default: {
      const int i = IndexAt(row, x, format_);
      return size_t(i) < palette_.size() ? palette_[size_t(i)] : 0;
    }
  }
}

void Bitmap::SetPixelColour(int x, int y, Colour c) {
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::pf24bit: {
      uint8_t* p = row + 3 * size_t(x);
      p[0] = BlueOf(c);
      p[1] = GreenOf(c);
      p[2] = RedOf(c);
      break;
    }
    case PixelFormat::pf32bit: {
      uint8_t* p = row + 4 * size_t(x);
      p[0] = BlueOf(c);
      p[1] = GreenOf(c);
      p[2] = RedOf(c);
      p[3] = 0;
      break;
    }
    default: SetIndexAt(row, x, format_, NearestIndex(palette_, c)); break;
  }
}

void Bitmap::SetPixelFormat(PixelFormat f) {
  if (f == format_) return;
  Bitmap out;
  out.format_ = f;
  if (f != PixelFormat::pf24bit && f != PixelFormat::pf32bit) out.palette_ = FixedPalette(f);
  out.SetSize(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.SetPixelColour(x, y, PixelColour(x, y));
  width_ = out.width_;
  height_ = out.height_;
  format_ = out.format_;
  stride_ = out.stride_;
  data_ = std::move(out.data_);
  palette_ = std::move(out.palette_);
}


QImage Bitmap::AsQImage() {
  if (Empty()) return QImage();
  switch (format_) {
    case PixelFormat::pf24bit:
      return QImage(data_.data(), width_, height_, qsizetype(stride_), QImage::Format_BGR888);
    case PixelFormat::pf32bit:
      return QImage(data_.data(), width_, height_, qsizetype(stride_), QImage::Format_RGB32);
    default: {
      SetPixelFormat(PixelFormat::pf24bit);
      return AsQImage();
    }
  }
}

QImage Bitmap::ToQImage() const {
  QImage img(std::max(width_, 0), std::max(height_, 0), QImage::Format_RGB32);
  for (int y = 0; y < height_; ++y) {
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    if (format_ == PixelFormat::pf24bit) {
      const uint8_t* s = ScanLine(y);
      for (int x = 0; x < width_; ++x, s += 3) d[x] = qRgb(s[2], s[1], s[0]);
    } else {
      for (int x = 0; x < width_; ++x) {
        const Colour c = PixelColour(x, y);
        d[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
      }
    }
  }
  return img;
}

Bitmap Bitmap::FromQImage(const QImage& src) {
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  Bitmap b(img.width(), img.height(), PixelFormat::pf24bit);
  for (int y = 0; y < img.height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* d = b.ScanLine(y);
    for (int x = 0; x < img.width(); ++x, d += 3) {
      d[0] = uint8_t(qBlue(s[x]));
      d[1] = uint8_t(qGreen(s[x]));
      d[2] = uint8_t(qRed(s[x]));
    }
  }
  return b;
}

}  // namespace imaging
