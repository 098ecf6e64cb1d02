#include "general/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace corvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when [p, last) starts with `word` (lower-case letters), in any case.
bool StartsWithWord(const char* p, const char* last, std::string_view word) {
  if (static_cast<std::size_t>(last - p) < word.size()) return false;
  for (char w : word) {
    if ((*p++ | 0x20) != w) return false;
  }
  return true;
}

// The end of "inf", "infinity", "nan" or "nan(...)" at `p`, or null.
const char* NonFiniteEnd(const char* p, const char* last, bool& is_nan) {
  is_nan = false;
  if (StartsWithWord(p, last, "infinity")) return p + 8;
  if (StartsWithWord(p, last, "inf")) return p + 3;
  if (!StartsWithWord(p, last, "nan")) return nullptr;
  is_nan = true;
  const char* end = p + 3;
  if (end == last || *end != '(') return end;
  // The parenthesised part counts only when it is closed and holds
  // nothing but letters, digits and underscores.
  const char* q = end + 1;
  while (q != last &&
         (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') ||
          *q == '_')) {
    ++q;
  }
  return q != last && *q == ')' ? q + 1 : end;
}

// printf of `value` with `precision` by the conversion that `format`
// names, into `to` (room for `room` bytes with the NUL); the text's length.
// The program never sets a locale, so the point is always ".".
int Print(char* to, std::size_t room, std::chars_format format, int precision,
          double value) {
  switch (format) {
    case std::chars_format::fixed:
      return std::snprintf(to, room, "%.*f", precision, value);
    case std::chars_format::scientific:
      return std::snprintf(to, room, "%.*e", precision, value);
    default:
      return std::snprintf(to, room, "%.*g", precision, value);
  }
}

}  // namespace

std::to_chars_result DoubleToCharsByPrintf(char* first, char* last,
                                           double value,
                                           std::chars_format format,
                                           int precision) {
  // As for printf, a negative precision stands for the default of 6.
  if (precision < 0) precision = 6;
  // The program never comes to the NaN below, nor to a text too long for
  // its room: its one caller, AppendFixedExact, writes finite values only
  // (AppendFixed writes "nan" and "inf" itself), at most 24 bytes into 64.
  // Both are kept for any other caller, and the tests hold them to the
  // C++ library's answers.
  // Not every C library writes the sign of a NaN: it is written here, as
  // the C++ library writes it.
  if (std::isnan(value)) {
    std::string_view text = std::signbit(value) ? "-nan" : "nan";
    if (static_cast<std::size_t>(last - first) < text.size()) {
      return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
  }
  int length = Print(nullptr, 0, format, precision, value);
  if (length < 0 || length > last - first) {
    return {last, std::errc::value_too_large};
  }
  // printf ends its text with a NUL, for which [first, last) may lack room.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  Print(text.data(), text.size(), format, precision, value);
  std::memcpy(first, text.data(), static_cast<std::size_t>(length));
  return {first + length, std::errc{}};
}

std::from_chars_result DoubleFromCharsByStrtod(const char* first,
                                               const char* last,
                                               double& value) {
  const char* p = first;
  bool negative = p != last && *p == '-';
  if (negative) ++p;

  // The program never reads "inf" or "nan" here: its one caller,
  // LongNumberValue, gives only the mantissa and exponent that ParseNumber
  // found, which begin with a digit or a point. They are read as the C++
  // library reads them for any other caller, which the tests stand for.
  bool is_nan = false;
  if (const char* end = NonFiniteEnd(p, last, is_nan)) {
    double magnitude = is_nan ? std::numeric_limits<double>::quiet_NaN()
                              : std::numeric_limits<double>::infinity();
    value = negative ? -magnitude : magnitude;
    return {end, std::errc{}};
  }

  // The decimal form is cut out here, since strtod reads more (leading
  // blanks, "+", hexadecimal) and needs a NUL at the end.
  bool nonzero = false;
  std::size_t digits = 0;
  for (; p != last && IsDigit(*p); ++p, ++digits) nonzero |= *p != '0';
  if (p != last && *p == '.') {
    for (++p; p != last && IsDigit(*p); ++p, ++digits) nonzero |= *p != '0';
  }
  if (digits == 0) return {first, std::errc::invalid_argument};
  p = ExponentEnd(p, last);
  const std::string text(first, p);
  double result = std::strtod(text.c_str(), nullptr);
  if (std::isinf(result) || (result == 0.0 && nonzero)) {
    return {p, std::errc::result_out_of_range};
  }
  value = result;
  return {p, std::errc{}};
}

#ifdef CORVANE_HAVE_FLOAT_CHARCONV

std::to_chars_result DoubleToChars(char* first, char* last, double value,
                                   std::chars_format format, int precision) {
  return std::to_chars(first, last, value, format, precision);
}

std::from_chars_result DoubleFromChars(const char* first, const char* last,
                                       double& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}

#else

std::to_chars_result DoubleToChars(char* first, char* last, double value,
                                   std::chars_format format, int precision) {
  return DoubleToCharsByPrintf(first, last, value, format, precision);
}

std::from_chars_result DoubleFromChars(const char* first, const char* last,
                                       double& value) {
  return DoubleFromCharsByStrtod(first, last, value);
}

#endif

}  // namespace corvane
