/*
 * Encodes and decodes the parts of a clock program file: section markers, the engine tag, the
 * flags byte and each kind of section data. The kind table pairs each Kind with its marker name,
 * which KindName and KindOf look up in opposite directions. Marker pads those names with '-' in
 * the same way KindOf does, so a written marker reads back as its kind. WriteClockFile reserves
 * the final size, then appends the engine, each marker and its data, the tag and the flags byte.
 */
#include "engine/clock_file.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace clockfile {

namespace {

constexpr struct {
  Kind kind;
  const char* name;
} kKinds[] = {{Kind::BMP, "BMP"}, {Kind::JPG, "JPG"}, {Kind::FG, "FG"},   {Kind::CL1, "CL1"},   {Kind::CL2, "CL2"},
              {Kind::HR, "HR"},   {Kind::MN, "MN"},   {Kind::SC, "SC"},   {Kind::CTR, "CTR"},   {Kind::CPY, "CPY"},
              {Kind::URL, "URL"}, {Kind::OSD, "OSD"}, {Kind::OST, "OST"}, {Kind::PRTR, "PRTR"}};

// Pads or cuts the kind to 6 characters: "HR" becomes "HR----", and a longer name is truncated.
std::string Padded(const std::string& kind) {
  std::string k = kind;
  k.resize(kMarkerSize - kMarkerTextSize, '-');
  return k;
}

void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

}  // namespace

const char* KindName(Kind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.name;
  return "";
}

// Reads exactly 6 bytes, so the caller must supply that many. The first table entry that matches
// wins.
Kind KindOf(const uint8_t* six) {
  for (const auto& k : kKinds)
    if (std::memcmp(six, Padded(k.name).data(), 6) == 0) return k.kind;
  return Kind::Other;
}

// DigitalStyle is masked to two bits, so a style of 5 packs as 1.
uint8_t PackFlags(const Flags& f) {
  return uint8_t((f.ShowTime ? 0x01 : 0) | (f.ShowDate ? 0x02 : 0) | ((f.DigitalStyle & 3) << 2) |
                 (f.FrameEllipse ? 0x10 : 0) | (f.RingEllipse ? 0x20 : 0) | (f.EllipticalHands ? 0x40 : 0));
}

Flags UnpackFlags(uint8_t b) {
  Flags f;
  f.ShowTime = b & 0x01;
  f.ShowDate = b & 0x02;
  f.DigitalStyle = (b >> 2) & 0x03;
  f.FrameEllipse = b & 0x10;
  f.RingEllipse = b & 0x20;
  f.EllipticalHands = b & 0x40;
  return f;
}

Bytes Marker(const std::string& kind) {
  const std::string m = kMarkerText + Padded(kind);
  return Bytes(m.begin(), m.end());
}


// The modulo keeps the number to 8 digits, so the tag stays 16 characters. An engine of 123456789
// bytes gives "23456789" followed by the letters.
std::string EngineTag(uint32_t engineSize) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08u", engineSize % 100000000u);
  return digits + std::string(kTagLetters);
}

Bytes ColourData(uint32_t c) { return Bytes{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)}; }

Bytes DoubleData(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

Bytes PolygonData(const engine::HandPolygon& points) {
  Bytes b;
  b.reserve(points.size() * 16);
  for (const auto& p : points) {
    Append(b, DoubleData(p.Angle));
    Append(b, DoubleData(p.Length));
  }
  return b;
}

Bytes Int16Data(int16_t v) { return Bytes{uint8_t(uint16_t(v) & 0xFF), uint8_t(uint16_t(v) >> 8)}; }

Bytes OffsetData(int16_t dx, int16_t dy) {
  Bytes b = Int16Data(dx);
  Append(b, Int16Data(dy));
  return b;
}

// Text over 255 bytes is cut so its count fits the length byte.
Bytes Text256(const std::string& text) {
  Bytes b(256, 0);
  const size_t n = text.size() > 255 ? 255 : text.size();
  b[0] = uint8_t(n);
  std::memcpy(b.data() + 1, text.data(), n);
  return b;
}

Bytes WriteClockFile(const Bytes& engine, const std::vector<Section>& sections, const std::string& tag, uint8_t flags) {
  if (tag.size() != kTagSize) throw std::invalid_argument("engine tag must be 16 characters");
  size_t size = engine.size() + kTrailerSize;
  for (const auto& s : sections) size += kMarkerSize + s.data.size();
  Bytes out;
  out.reserve(size);
  Append(out, engine);
  for (const auto& s : sections) {
    Append(out, Marker(s.kind));
    Append(out, s.data);
  }
  out.insert(out.end(), tag.begin(), tag.end());
  out.push_back(flags);
  return out;
}

Bytes BuildClockFile(const Bytes& engine, const std::vector<Section>& sections, uint8_t flags) {
  return WriteClockFile(engine, sections, EngineTag(uint32_t(engine.size())), flags);
}

}  // namespace clockfile
