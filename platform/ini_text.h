// The line rules of the INI files, shared by the key-by-key calls (ini.cpp)
// and the whole-section calls (ini_sections.cpp). Lines are the file's
// Shift-JIS bytes without their line end.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::initext {

// Serialises every read-modify-write of an INI file within the process.
std::recursive_mutex& ProfileMutex();

// Blanks and tabs removed from both ends.
std::string Trim(const std::string& s);
// ASCII-only case folding; other characters compare as they are.
bool SameName(const std::string& a, const std::string& b);
// The name with ASCII capitals made small, for looking names up.
std::string Folded(std::string name);
bool IsSjisLead(unsigned char c);

// The file's bytes. False when there is no readable file, for example a
// folder of that name.
bool ReadFileText(const std::string& file, std::string& text);
// Where the first line starts: after a byte-order mark, if there is one.
size_t FirstLineStart(const std::string& text);
// The line (LF or CR LF ends) that starts at start, without its end and
// not past end; returns where the next line starts.
inline size_t LineAt(const std::string& text, size_t start, size_t end, std::string_view& line) {
  size_t nl = text.find('\n', start);
  if (nl == std::string::npos || nl > end) nl = end;
  line = std::string_view(text.data() + start, nl - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return nl + 1;
}
// Calls f(line) for each line that starts before end, from begin on.
template <typename F>
void ForEachLine(const std::string& text, size_t begin, size_t end, F&& f) {
  std::string_view line;
  for (size_t start = begin; start < end;) {
    start = LineAt(text, start, end, line);
    f(line);
  }
}
// The file's lines (LF or CR LF ends). False when there is no readable file,
// for example a folder of that name.
bool ReadFileLines(const std::string& file, std::vector<std::string>& lines);
// Writes the lines with CR LF beside the file and moves the result over it,
// so that a failed write leaves the file as it was.
bool ReplaceFileLines(const std::string& file, const std::vector<std::string>& lines);

// The Shift-JIS name of a "[name]" line; false for other lines.
bool SectionLine(const std::string& bytes, std::string& name);
// The Shift-JIS key and raw value of a "key=value" line; false otherwise.
bool KeyLine(const std::string& bytes, std::string& key, std::string& value);
// A raw value as a read returns it: blanks and one pair of enclosing quotes
// removed, cut to bufferSize - 1 bytes without splitting a double-byte
// character, in UTF-8.
std::string CleanValue(const std::string& raw, size_t bufferSize);

}  // namespace platform::initext
