/*
 * Turns the maker's settings into the bytes of a clock program, and reads the end of an existing
 * one so that its sections can be kept under a new engine. BuildClockProgram gathers the sections
 * in a fixed order and passes them, with the engine image, tag and flags, to
 * clockfile::WriteClockFile. ReadOldClock checks the tag letters and the flags byte, parses the
 * engine size and records where the sections lie. RebuildWithEngine needs that OldClock to splice
 * the old sections between a new engine and the tag.
 */
#include "maker/clock_builder.h"

#include <cstring>
#include <stdexcept>

#include "imaging/picture_io.h"

namespace maker {

namespace {

// Lead bytes of a Shift-JIS double-byte character; the byte after one belongs to the same
// character.
bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

DisplayOffset DisplayOffsetOf(int bgLeft, int bgTop, int bgWidth, int bgHeight, int left, int top) {
  DisplayOffset o;
  // Each term is cut to 16 bits and the result wraps. For example, bgLeft 10, bgWidth 101 and left
  // 40 give 10 + 50 - 40 = 20.
  o.dx = int16_t(uint16_t(int16_t(bgLeft) + int16_t(bgWidth / 2) - int16_t(left)));
  o.dy = int16_t(uint16_t(int16_t(bgTop) + int16_t(bgHeight / 2) - int16_t(top)));
  return o;
}

std::string ShortTextOf(const std::string& sjis) {
  size_t b = 0, e = sjis.size();
  while (b < e && static_cast<unsigned char>(sjis[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(sjis[e - 1]) <= 32) --e;
  std::string t = sjis.substr(b, e - b);
  if (t.size() > 255) {
    // Walk the characters so that a double-byte character is kept whole or
    // left out, never cut in half.
    size_t i = 0;
    while (i < t.size()) {
      // A lead byte that is the text's last byte counts as a single-byte character.
      const size_t len = IsSjisLead(static_cast<unsigned char>(t[i])) && i + 1 < t.size() ? 2 : 1;
      if (i + len > 255) break;
      i += len;
    }
    t.resize(i);
  }
  return t;
}

bool IsWebAddress(const std::string& text) {
  if (text.size() < 4) return false;
  std::string head = text.substr(0, 4);
  for (char& c : head)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return head == "HTTP";
}

Bytes BuildClockProgram(const ClockContent& c) {
  using clockfile::Kind;
  std::vector<clockfile::Section> s;
  // The sections are written in the order they are added here.
  auto add = [&s](Kind kind, Bytes data) { s.push_back({clockfile::KindName(kind), std::move(data)}); };
  if (!c.Dial.Empty()) add(Kind::BMP, imaging::WriteBmp24(c.Dial));
  if (!c.Frame.Empty()) add(Kind::FG, imaging::WriteBmp24(c.Frame));
  add(Kind::CL1, clockfile::ColourData(c.HandColor));
  add(Kind::CL2, clockfile::ColourData(c.SecondHandColor));
  if (c.Hands) {
    add(Kind::HR, clockfile::PolygonData(c.Hands->Hour));
    add(Kind::MN, clockfile::PolygonData(c.Hands->Minute));
    add(Kind::SC, clockfile::PolygonData(c.Hands->Second));
    add(Kind::CTR, clockfile::DoubleData(c.Hands->CenterSize));
  }
  add(Kind::OSD, clockfile::OffsetData(c.DateOffset.dx, c.DateOffset.dy));
  add(Kind::OST, clockfile::OffsetData(c.TimeOffset.dx, c.TimeOffset.dy));
  add(Kind::PRTR, clockfile::Int16Data(c.FrameMargin));
  if (!c.Copyright.empty()) add(Kind::CPY, clockfile::Text256(c.Copyright));
  if (IsWebAddress(c.Url)) add(Kind::URL, clockfile::Text256(c.Url));
  return clockfile::WriteClockFile(c.EngineImage, s, c.EngineTag, c.Flags);
}

OldClockCheck ReadOldClock(const Bytes& file, OldClock& out) {
  const size_t size = file.size();
  constexpr size_t letters = sizeof clockfile::kTagLetters - 1;
  // The file must end in the tag letters followed by exactly one byte, which is read as the flags.
  if (size < letters + 1 || std::memcmp(file.data() + size - letters - 1, clockfile::kTagLetters, letters) != 0)
    return OldClockCheck::NotAClock;
  out.Flags = file[size - 1];
  if (size < clockfile::kTrailerSize) throw std::runtime_error("'' は整数ではありません");
  // The engine size is 8 characters of decimal text, starting kTrailerSize bytes before the end.
  const std::string digits(reinterpret_cast<const char*>(file.data() + size - clockfile::kTrailerSize), 8);
  // A signed decimal number; blanks before it are allowed.
  size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
  if (i == digits.size()) throw std::runtime_error("'" + digits + "' は整数ではありません");
  // At most eight digits are read, so n cannot overflow.
  long long n = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') throw std::runtime_error("'" + digits + "' は整数ではありません");
    n = n * 10 + (digits[i] - '0');
  }
  if (negative) n = -n;
  // The sections run from the end of the engine to the start of the trailer, so the engine size
  // plus the trailer must fit in the file.
  if (n < 0 || size_t(n) + clockfile::kTrailerSize > size)
    throw std::runtime_error("ムーブメントの大きさ " + std::to_string(n) + " がファイルに合いません");
  out.EngineSize = int32_t(n);
  out.SectionsStart = size_t(n);
  out.SectionsLength = size - clockfile::kTrailerSize - size_t(n);
  return OldClockCheck::Ok;
}

std::optional<std::string> OlderReleaseWarning(int32_t size) {
  if (size == 830464) return std::string("] は Tazlo Ver.0.71で作成されたものと思われます。");
  if (size == 812544) return std::string("] は Tazlo Ver.0.70で作成されたものと思われます。");
  if (size == 674304) return std::string("] は Quibbet Ver.0.51以前で作成されたものと思われます。");
  // The exact sizes are tested first; any other size below 831488 gets the generic older-release
  // line.
  if (size < 831488) return std::string("] は Tazlo Ver.0.41以前で作成されたものと思われます。");
  return std::nullopt;
}

Bytes RebuildWithEngine(const Bytes& engineImage, const Bytes& oldFile, const OldClock& old,
                        const std::string& engineTag) {
  Bytes out = engineImage;
  // old must come from ReadOldClock on this same oldFile, or the copied range may fall outside it.
  out.insert(out.end(), oldFile.begin() + std::ptrdiff_t(old.SectionsStart),
             oldFile.begin() + std::ptrdiff_t(old.SectionsStart + old.SectionsLength));
  out.insert(out.end(), engineTag.begin(), engineTag.end());
  out.push_back(old.Flags);
  return out;
}

}  // namespace maker
