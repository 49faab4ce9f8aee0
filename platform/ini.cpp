/*
 * Reads and writes INI files whose bytes are CP932, while names and values on the program's side
 * are UTF-8. A write reads every line, finds the section and the key, changes or inserts one line,
 * and replaces the whole file with CRLF line ends. IniFileReader reads the text once, finds
 * "[section]" lines lazily, and indexes a block's keys on the first lookup in it. GetProfileString
 * and IniFile's reads build a new reader for each call. Writes and the reader's file read share
 * one recursive mutex. Names compare without regard to ASCII case, and values are trimmed,
 * unquoted and cut to a buffer size before conversion to UTF-8.
 */
#include "platform/ini.h"
#include "platform/ini_text.h"
#include "platform/replace_file.h"

#include <iconv.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

namespace initext {

// A function-local static, so the mutex exists from its first use. It is recursive, so a thread
// already holding it can take it again.
std::recursive_mutex& ProfileMutex() {
  static std::recursive_mutex m;
  return m;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Only ASCII letters fold; bytes of 0x80 and above must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string Folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return name;
}

bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool ReadFileText(const std::string& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    text.clear();
    return false;  // a folder or an unreadable file in the file's place holds nothing
  }
  return true;
}

size_t FirstLineStart(const std::string& text) {
  // A byte-order mark that an editor put before the first line is not part
  // of the first section's name.
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

bool ReadFileLines(const std::string& file, std::vector<std::string>& lines) {
  std::string all;
  if (!ReadFileText(file, all)) return false;
  ForEachLine(all, FirstLineStart(all), all.size(), [&](std::string_view line) { lines.emplace_back(line); });
  return true;
}

bool ReplaceFileLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return ReplaceFile(file, text.data(), text.size());
}

// A missing ']' takes the rest of the line: "[Main" gives "Main", and " [ A ] x" gives "A".
bool SectionLine(const std::string& bytes, std::string& name) {
  const std::string t = Trim(bytes);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// A key starting with ';' is a comment line. The value keeps its blanks until CleanValue.
bool KeyLine(const std::string& bytes, std::string& key, std::string& value) {
  const size_t eq = bytes.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(bytes.substr(0, eq));
  if (key.empty() || key[0] == ';') return false;
  value = bytes.substr(eq + 1);
  return true;
}

std::string CleanValue(const std::string& raw, size_t bufferSize) {
  std::string v = Trim(raw);
  // One pair of matching quotes of either kind is removed: 'a b' gives a b.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  // bufferSize counts a terminating byte, so 5 keeps at most 4 bytes. For "abc" followed by a
  // two-byte character, the character would end at byte 5, so only "abc" is kept.
  const size_t limit = bufferSize > 0 ? bufferSize - 1 : 0;
  if (v.size() > limit) {
    // Cut at the limit without splitting a double-byte character.
    size_t i = 0;
    while (i < limit) {
      const size_t step = IsSjisLead(static_cast<unsigned char>(v[i])) ? 2 : 1;
      if (i + step > limit) break;
      i += step;
    }
    v.resize(i);
  }
  return SjisToUtf8(v);
}

}  // namespace initext

namespace {

using namespace initext;

// Converts between encodings through iconv. If the converter cannot be opened, the text comes back
// unchanged.
std::string Convert(const std::string& in, const char* to, const char* from, const char* replacement) {
  // ASCII reads the same in both code pages.
  bool ascii = true;
  for (const char c : in) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return in;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    if (r == size_t(-1)) {
      // E2BIG only means buf is full; its bytes are already appended, so the loop goes on.
      if (errno == E2BIG) continue;
      // An invalid or incomplete sequence: replace one byte and go on.
      out += replacement;
      ++src;
      --srcLeft;
      // Resets the converter's shift state after the skipped byte.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  // A call with no input writes out any final bytes the converter still holds.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, size_t(dst - buf));
  iconv_close(cd);
  return out;
}

struct Location {
  long sectionLine = -1;  // index of the "[section]" line
  long keyLine = -1;      // index of the key's line
  long lastLine = -1;     // last non-empty line of the section
};

// Finds the first section whose name matches and, within it, the first line of the key. lastLine
// marks where a new key would go.
Location Find(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
  Location loc;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (SectionLine(lines[i], name)) {
      name = SjisToUtf8(name);
      // Once inside the matching section, the next section line ends the search. A later duplicate
      // section is then never looked at, and a new key goes into the first one.
      if (loc.sectionLine >= 0 && inSection) break;  // first matching section only
      inSection = SameName(name, section);
      if (inSection) loc.sectionLine = loc.lastLine = long(i);
      continue;
    }
    if (!inSection) continue;
    if (!Trim(lines[i]).empty()) loc.lastLine = long(i);
    std::string k, v;
    // The key's bytes are converted before comparing, since key is UTF-8.
    if (KeyLine(lines[i], k, v) && SameName(SjisToUtf8(k), key)) {
      loc.keyLine = long(i);
      break;
    }
  }
  return loc;
}

}  // namespace

std::string Utf8ToSjis(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8", "?"); }
std::string SjisToUtf8(const std::string& sjis) { return Convert(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD"); }

std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& def, size_t bufferSize) {
  return IniFileReader(file).ReadString(section, key, def, bufferSize);
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
  std::vector<std::string> lines;
  // The result is not checked: a missing file gives no lines, and the write then creates it with
  // only the new section.
  ReadFileLines(file, lines);
  const std::string keyBytes = Utf8ToSjis(key);
  const std::string line = keyBytes + "=" + Utf8ToSjis(value);
  const Location loc = Find(lines, section, key);
  if (loc.keyLine >= 0) {
    lines[size_t(loc.keyLine)] = line;
  } else if (loc.sectionLine >= 0) {
    // The new key goes after the section's last non-empty line, so blank lines before the next
    // section stay below it.
    lines.insert(lines.begin() + loc.lastLine + 1, line);
  } else {
    // A blank line comes before a new section unless the file is empty or already ends in a blank
    // line.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + Utf8ToSjis(section) + "]");
    lines.push_back(line);
  }
  return ReplaceFileLines(file, lines);
}

namespace {

// Counts the files read by readers, one for each IniFileReader. It is atomic so readers on
// different threads can count together.
std::atomic<size_t> g_textParses{0};

// The "[name]" line's name, as SectionLine gives it, folded, is the folded
// UTF-8 name; without a copy when the name is ASCII.
bool SectionNameIs(std::string_view line, const std::string& folded) {
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  const std::string_view t = trim(line);
  const size_t close = t.find(']');
  // Callers pass only lines whose first non-blank byte is '[', so substr(1) skips it. A missing
  // ']' takes the rest of the line, as SectionLine does.
  const std::string_view name = trim(t.substr(1, close == std::string_view::npos ? close : close - 1));
  bool ascii = true;
  for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // A non-ASCII name is converted from CP932 and folded before comparing; an ASCII name is
  // compared in place.
  if (!ascii) return Folded(SjisToUtf8(std::string(name))) == folded;
  if (name.size() != folded.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] + 32) : name[i];
    if (c != folded[i]) return false;
  }
  return true;
}

}  // namespace

size_t IniTextParses() { return g_textParses.load(); }

// The file's text, with its "[section]" lines found in one scan from the top
// as far as the reads need them. A key is found where a single read finds
// it: in the first block of its section (names compared without regard to
// ASCII case), at its first line there; the keys of a block are looked up
// in one more scan of that block when a key of it is first read.
struct IniFileReader::Parsed {
  struct Block {
    size_t begin = 0, end = 0;  // the lines after the "[section]" line
    bool indexed = false;
    std::unordered_map<std::string, std::string> values;  // folded key -> raw value
  };
  struct SectionLineAt {
    size_t start, next;  // the line's start and the next line's
  };
  std::string text;
  std::vector<SectionLineAt> sectionLines;  // as far as scanned
  size_t scanned = 0;                       // where the scan goes on
  // A section found to be absent is kept as nullopt, so a later read of it does not scan again.
  std::unordered_map<std::string, std::optional<Block>> blocks;  // folded name -> first block

  explicit Parsed(const std::string& file) {
    {
      // The lock is held only while the file is read, so a write under the same mutex cannot run
      // in the middle of the read.
      std::lock_guard<std::recursive_mutex> lock(ProfileMutex());
      ReadFileText(file, text);
    }
    ++g_textParses;
    // The scan starts past a byte-order mark.
    scanned = FirstLineStart(text);
  }

  // Scans on to the next "[section]" line; false at the end of the text.
  bool ScanToNextSection() {
    std::string_view line;
    while (scanned < text.size()) {
      const size_t start = scanned;
      scanned = LineAt(text, start, text.size(), line);
      size_t i = 0;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] == '[') {
        // Both offsets are recorded: start for the line itself, next for where its block begins.
        sectionLines.push_back({start, scanned});
        return true;
      }
    }
    return false;
  }

  std::string_view LineOf(const SectionLineAt& at) const {
    std::string_view line;
    LineAt(text, at.start, text.size(), line);
    return line;
  }

  Block* FindBlock(const std::string& section) {
    const std::string name = Folded(section);
    // Only the first lookup of a name scans; later lookups reuse what the map holds.
    auto [it, first] = blocks.try_emplace(name);
    if (first) {
      size_t i = 0;
      for (;; ++i) {
        // sectionLines grows only while no match has been found. The loop stops at the first match
        // or at the end of the text.
        if (i == sectionLines.size() && !ScanToNextSection()) break;
        if (SectionNameIs(LineOf(sectionLines[i]), name)) break;
      }
      if (i < sectionLines.size()) {
        // The block ends at the next section line, which may need one more scan to find, or at the
        // end of the text.
        const bool last = i + 1 == sectionLines.size() && !ScanToNextSection();
        it->second.emplace();
        it->second->begin = sectionLines[i].next;
        it->second->end = last ? text.size() : sectionLines[i + 1].start;
      }
    }
    return it->second ? &*it->second : nullptr;
  }

  const std::string* Find(const std::string& section, const std::string& key) {
    Block* b = FindBlock(section);
    if (!b) return nullptr;
    if (!b->indexed) {
      ForEachLine(text, b->begin, b->end, [&](std::string_view line) {
        std::string k, v;
        // try_emplace keeps the first of repeated keys, as a write would find it.
        if (KeyLine(std::string(line), k, v)) b->values.try_emplace(Folded(SjisToUtf8(k)), std::move(v));
      });
      b->indexed = true;
    }
    // Only folded here: the key comes in as UTF-8 already.
    const auto v = b->values.find(Folded(key));
    return v == b->values.end() ? nullptr : &v->second;
  }
};

// The whole file is read here, once, before any lookup.
IniFileReader::IniFileReader(const std::string& fileName) : parsed_(std::make_unique<Parsed>(fileName)) {}
IniFileReader::~IniFileReader() = default;

std::string IniFileReader::ReadString(const std::string& section, const std::string& key, const std::string& def,
                                      size_t bufferSize) const {
  const std::string* raw = parsed_->Find(section, key);
  // An absent key returns def as given, neither cut nor converted.
  return raw ? CleanValue(*raw, bufferSize) : def;
}

int IniFileReader::ReadInteger(const std::string& section, const std::string& key, int def) const {
  int v;
  // An absent key gives "", which does not parse, so def is returned.
  return ParseIniInteger(ReadString(section, key, ""), v) ? v : def;
}

bool IniFileReader::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any non-zero number, such as "2" or "0x10", is true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool ParseIniInteger(const std::string& text, int& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  bool hex = false;
  // "0x" alone is not taken as hexadecimal; it then fails at the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    hex = true;
    t = t.substr(2);
  }
  size_t i = 0;
  bool neg = false;
  if (!hex && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + d;
    // The decimal bound admits "-2147483648". "2147483648" passes here and is refused just below.
    if (v > (hex ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
  }
  if (neg) v = -v;
  if (!hex && v > INT_MAX) return false;
  // Hexadecimal values cover the full 32 bits, as two's complement.
  out = hex ? int(uint32_t(v)) : int(v);
  return true;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  // Every call reads the file again, so a write made between two reads is seen.
  return IniFileReader(file_).ReadString(section, key, def);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  return IniFileReader(file_).ReadInteger(section, key, def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return IniFileReader(file_).ReadBool(section, key, def);
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // A failed write is thrown as IniFileError, not returned.
  if (!WriteProfileString(file_, section, key, value)) throw IniFileError(file_ + " に書き込めません");
}

void IniFile::WriteSection(const std::string& section, std::vector<IniEntry> entries) {
  if (!WriteIniSections(file_, {IniSection{section, std::move(entries)}})) throw IniFileError(file_ + " に書き込めません");
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace platform
