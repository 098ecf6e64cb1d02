#include "general/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "general/float_text.h"
#include "general/numbers_internal.h"

namespace corvane {

namespace {

// Counts of decimals above this are written as this many.
constexpr int kMaxDecimals = 20;

// The decimal exponent of the leading significant digit of a mantissa text
// (digits, optional point, digits), or a very small number when it has no
// significant digit. Used only to tell overflow from underflow.
long LeadingDigitExponent(std::string_view mantissa) {
  std::size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.' || mantissa[i] == '0') continue;
    return i < point ? static_cast<long>(point - i - 1)
                     : -static_cast<long>(i - point);
  }
  return -1000000;
}

// Reads the exponent text (optional sign, digits), saturating far outside
// the range of a double.
long SaturatedExponent(std::string_view text) {
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < text.size(); ++i) {
    if (value < 100000000) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Returns the magnitude of `number` (a mantissa of `mantissa_length` bytes,
// then "e" or "E" and an exponent, or nothing), correctly rounded; beyond
// the range of a double, infinity or 0. Kept out of line: the short numbers
// that ParseNumber reads without it then need less set-up per call.
[[gnu::noinline]] double LongNumberValue(std::string_view number,
                                         std::size_t mantissa_length) {
  double value = 0.0;
  auto [ptr, ec] =
      DoubleFromChars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    long exponent = number.size() > mantissa_length
                        ? SaturatedExponent(number.substr(mantissa_length + 1))
                        : 0;
    bool overflows =
        LeadingDigitExponent(number.substr(0, mantissa_length)) + exponent > 0;
    value = overflows ? HUGE_VAL : 0.0;
  }
  return value;
}

// Rounds the decimal `digits` (a value of digits x 10^-scale) to `decimals`
// decimals, halves away from zero, and appends it in fixed notation.
void AppendRounded(char* digits, std::size_t length, int scale, int decimals,
                   std::string& out) {
  // Room for the longest case: a double near 1.8e308 with 6 decimals.
  char rounded[400];
  std::size_t n = 0;
  // One leading zero takes a carry out of the first digit.
  rounded[n++] = '0';
  if (scale <= decimals) {
    std::memcpy(rounded + n, digits, length);
    n += length;
    std::memset(rounded + n, '0', decimals - scale);
    n += decimals - scale;
  } else {
    std::size_t dropped = scale - decimals;
    std::size_t kept = length - dropped;
    std::memcpy(rounded + n, digits, kept);
    n += kept;
    if (digits[kept] >= '5') {
      std::size_t i = n;
      while (rounded[--i] == '9') rounded[i] = '0';
      ++rounded[i];
    }
  }
  std::size_t integer_end = n - decimals;
  std::size_t first = 0;
  while (first + 1 < integer_end && rounded[first] == '0') ++first;
  out.append(rounded + first, integer_end - first);
  if (decimals > 0) {
    out += '.';
    out.append(rounded + integer_end, decimals);
  }
}

// WriteFixedShort, appending to `out`; false when it writes nothing.
bool AppendFixedShort(double magnitude, int decimals, std::string& out) {
  char text[kShortTextSize];
  char* const end = text + sizeof text;
  char* start = WriteFixedShort(magnitude, decimals, end);
  if (start == nullptr) return false;
  out.append(start, end - start);
  return true;
}

// Appends `magnitude` (finite, not negative) with `decimals` decimals by the
// exact rule. Kept out of line, with its large buffers: the short way of
// AppendFixed settles nearly every value, and then needs less set-up.
[[gnu::noinline]] void AppendFixedExact(double magnitude, int decimals,
                                        std::string& out) {
  // The exact value, rounded once to 17 decimals below 10 and to 18
  // significant digits from 10 up, as digits x 10^-scale.
  char text[64];
  char digits[64];
  std::size_t length = 0;
  int scale = 0;
  if (magnitude < 10.0) {
    auto result = DoubleToChars(text, text + sizeof text, magnitude,
                                std::chars_format::fixed, 17);
    for (char* p = text; p != result.ptr; ++p) {
      if (*p != '.') digits[length++] = *p;
    }
    scale = 17;
  } else {
    auto result = DoubleToChars(text, text + sizeof text, magnitude,
                                std::chars_format::scientific, 17);
    char* p = text;
    for (; *p != 'e'; ++p) {
      if (*p != '.') digits[length++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
    scale = 17 - exponent;
  }
  AppendRounded(digits, length, scale, decimals, out);
}

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint64_t HexMagnitude(std::string_view digits) {
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == '0') ++i;
  std::uint32_t value = 0;
  for (int significant = 0; i < digits.size() && significant < 8;
       ++i, ++significant) {
    int digit = HexValue(digits[i]);
    if (digit < 0) break;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  // Eight digits from 8 up set the top bit: a negative 32-bit value.
  std::int64_t signed_value = static_cast<std::int32_t>(value);
  return static_cast<std::uint64_t>(signed_value < 0 ? -signed_value
                                                     : signed_value);
}

}  // namespace

double ParseNumber(std::string_view text) {
  // Read through pointers, with one unsigned comparison per digit: this
  // runs for every coordinate of a waypoint file.
  const char* p = text.data();
  const char* const text_end = p + text.size();
  while (p != text_end && *p == ' ') ++p;
  bool negative = false;
  if (p != text_end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const mantissa_start = p;
  // The digits as one integer, for the short way below; meaningless when
  // there are more than kShortDigits of them.
  std::uint64_t digits = 0;
  for (unsigned digit; p != text_end && (digit = DigitValue(*p)) <= 9; ++p) {
    digits = digits * 10 + digit;
  }
  std::size_t digit_count = p - mantissa_start;
  std::size_t decimals = 0;
  if (p != text_end && *p == '.') {
    const char* const fraction_start = ++p;
    for (unsigned digit; p != text_end && (digit = DigitValue(*p)) <= 9; ++p) {
      digits = digits * 10 + digit;
    }
    decimals = p - fraction_start;
    digit_count += decimals;
  }
  if (digit_count == 0) return 0.0;
  const char* const mantissa_end = p;

  // "1e" and "1e+" stop before the "e".
  const char* const end = ExponentEnd(p, text_end);

  // Few digits and no exponent: the digits make an integer that a double
  // holds exactly, and one division by an exact power of ten rounds
  // correctly, as from_chars does.
  if (end == mantissa_end && digit_count <= kShortDigits) {
    double value = static_cast<double>(digits) / kPowersOfTen[decimals];
    return negative ? -value : value;
  }

  double value =
      LongNumberValue(std::string_view(mantissa_start, end - mantissa_start),
                      mantissa_end - mantissa_start);
  return negative ? -value : value;
}

void AppendFixed(double value, int decimals, std::string& out) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (std::signbit(value)) out += '-';
  double magnitude = std::fabs(value);
  if (std::isnan(magnitude)) {
    out += "nan";
    return;
  }
  if (std::isinf(magnitude)) {
    out += "inf";
    return;
  }
  if (AppendFixedShort(magnitude, decimals, out)) return;
  AppendFixedExact(magnitude, decimals, out);
}

std::uint64_t LeadingMagnitude(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
    return HexMagnitude(text.substr(1));
  }
  if (text.size() >= 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    return HexMagnitude(text.substr(2));
  }
  if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    text.remove_prefix(1);
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value < kSaturated) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace corvane
