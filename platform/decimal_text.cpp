/*
 * Reads decimal text without regard to the locale. ParseDecimalText checks the whole grammar by
 * hand, hands the unsigned part to from_chars, and applies the sign itself. ParseDecimalPair
 * splits the text at its first comma and reads each side through ParseDecimalText.
 */
#include "platform/decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace platform {

std::optional<double> ParseDecimalText(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  const std::string s = text.substr(b, e - b);
  size_t i = 0;
  bool negative = false;
  // The sign is taken here, so start points past it for from_chars.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t start = i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Text such as "." or "e5" has no mantissa digit.
  if (digits == 0) return std::nullopt;
  bool negativeExponent = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    // "1e" and "1e-" have no exponent digits.
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over, such as "1.5x" or an inner blank, makes the text no number.
  if (i != s.size()) return std::nullopt;
  // from_chars takes no leading sign and ignores the locale.
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  double v = 0;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  // "1e-400" lands here. If a long double holds it, converting back gives a subnormal or 0. If
  // even the long double overflows, the negative exponent still means 0. "1e400" gives nothing.
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond a double's range either way: read wider to tell a number too
    // small (the nearest double) from one too large (no number).
    long double wide = 0;
    const auto rw = std::from_chars(first, last, wide, std::chars_format::general);
    if (rw.ec == std::errc() && std::fabs(wide) <= std::numeric_limits<double>::max())
      v = double(wide);
    else if (rw.ec == std::errc::result_out_of_range && negativeExponent)
      v = 0;
    else
      return std::nullopt;
  } else if (r.ec != std::errc() || r.ptr != last) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

bool ParseDecimalPair(const std::string& text, double& first, double& second) {
  const size_t comma = text.find(',');
  // Only the first comma splits, so "1,2,3" leaves "2,3" for the second number, which does not
  // parse.
  const std::string a = comma == std::string::npos ? std::string() : text.substr(0, comma);
  const std::string b = comma == std::string::npos ? text : text.substr(comma + 1);
  for (auto [part, out] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
    // An empty side reads as 0, so "," gives 0 and 0, and "2.5" gives the angle 0 and the length
    // 2.5.
    const std::optional<double> v = part->empty() ? 0.0 : ParseDecimalText(*part);
    if (!v) return false;
    *out = *v;
  }
  return true;
}

}  // namespace platform
