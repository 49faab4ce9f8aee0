// The clock program file: the engine program, then the clock's sections
// (each a 16-byte marker and its data, no length field), the 16-byte engine
// tag (8 decimal digits of the engine's size, then the tag letters) and the
// flags byte. The maker writes it, the engine reads it, the build's tools
// and the tests make clocks with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/hand_model.h"

namespace clockfile {

using Bytes = std::vector<uint8_t>;

// A marker: the marker text, then the section's kind padded with '-' to 6
// characters.
inline constexpr char kMarkerText[] = "--DELIMIT-";
inline constexpr size_t kMarkerTextSize = sizeof kMarkerText - 1;
inline constexpr size_t kMarkerSize = 16;
inline constexpr char kTagLetters[] = "Rundavel";
inline constexpr size_t kTagSize = 16;
// The tag and the flags byte at the end of the file.
inline constexpr size_t kTrailerSize = kTagSize + 1;

enum class Kind { BMP, JPG, FG, CL1, CL2, HR, MN, SC, CTR, CPY, URL, OSD, OST, PRTR, Other };
// The kind's name in a marker ("BMP", "PRTR", ...), without the padding.
const char* KindName(Kind kind);
// The kind of the 6 characters after the marker text; Other for any other.
Kind KindOf(const uint8_t* sixCharacters);

// The flags byte: bit 0 time shown, bit 1 date shown, bits 2-3 the digital
// style, bit 4 elliptical frame, bit 5 elliptical numeral ring, bit 6
// elliptical hands.
struct Flags {
  bool ShowTime = false, ShowDate = false;
  int DigitalStyle = 0;
  bool FrameEllipse = false, RingEllipse = false, EllipticalHands = false;
};
uint8_t PackFlags(const Flags& flags);
Flags UnpackFlags(uint8_t byte);

Bytes Marker(const std::string& kind);
// The engine size's 8 digits, then the tag letters.
std::string EngineTag(uint32_t engineSize);

// Section data.
Bytes ColourData(uint32_t colour);  // the colour's 4 bytes, lowest first
Bytes DoubleData(double v);
Bytes PolygonData(const engine::HandPolygon& points);  // angle, length per point
Bytes Int16Data(int16_t v);
Bytes OffsetData(int16_t dx, int16_t dy);
Bytes Text256(const std::string& text);  // length byte, text (255 bytes at most), zero padding

struct Section {
  std::string kind;  // "BMP", "HR", ... or any other text of up to 6 characters
  Bytes data;
};

// engine + (marker + data for each section) + tag (16 characters) + flags.
Bytes WriteClockFile(const Bytes& engine, const std::vector<Section>& sections, const std::string& tag, uint8_t flags);
// The same with the tag of the engine's own size.
Bytes BuildClockFile(const Bytes& engine, const std::vector<Section>& sections, uint8_t flags);

}  // namespace clockfile
