#include "general/coords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <system_error>

namespace {

// Added to every decimal-degree value before it is split, so that a value
// written with six decimals (40.418000 is 40.41799999... as a double) does
// not lose a thousandth of a minute to the truncation of the degrees.
constexpr double kDmmShift = 0.000001;

// Counts of decimals above this are written as this many.
constexpr int kMaxDecimals = 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten that a double holds exactly and that the short ways of
// reading and writing numbers below use.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                   1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15};

// A mantissa of at most this many digits is an integer below 2^53.
constexpr std::size_t kShortDigits = 15;

// Writing: at most this many decimals, values below kShortLimit units of the
// last decimal, remainders further than kHalfMargin from a half.
constexpr int kShortDecimals = 9;
constexpr double kShortLimit = 1e9;
constexpr double kHalfMargin = 1e-6;

// Returns the bytes of `text` from 0-based `pos`, at most `count` of them;
// empty when the text is shorter.
std::string_view Slice(std::string_view text, std::size_t pos,
                       std::size_t count) {
  if (pos >= text.size()) return {};
  return text.substr(pos, count);
}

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
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(),
                                   value, std::chars_format::general);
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

// Appends `magnitude` (finite, not negative) with `decimals` decimals when
// one double product settles the rounding, and returns true; otherwise
// writes nothing and returns false. The product is within 2^-53 of the exact
// value times 10^decimals, and the first rounding to 17 decimals or 18
// significant digits moves that by at most 0.5e-8 for these sizes, so a
// remainder further than kHalfMargin from a half falls on the same side of
// it as the exact rule's.
bool AppendFixedShort(double magnitude, int decimals, std::string& out) {
  if (decimals > kShortDecimals) return false;
  double scaled = magnitude * kPowersOfTen[decimals];
  if (!(scaled < kShortLimit)) return false;
  // Truncation is the floor here: `scaled` is neither negative nor large.
  auto whole = static_cast<std::uint64_t>(scaled);
  double rest = scaled - static_cast<double>(whole);
  if (std::fabs(rest - 0.5) <= kHalfMargin) return false;
  std::uint64_t units = whole + (rest > 0.5 ? 1 : 0);
  // The digits from the last: the decimals, the point, then the integer
  // digits, at least one.
  char text[32];
  char* const end = text + sizeof text;
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  out.append(p, end - p);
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
    auto result = std::to_chars(text, text + sizeof text, magnitude,
                                std::chars_format::fixed, 17);
    for (char* p = text; p != result.ptr; ++p) {
      if (*p != '.') digits[length++] = *p;
    }
    scale = 17;
  } else {
    auto result = std::to_chars(text, text + sizeof text, magnitude,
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

void AppendDmm(std::string_view degrees_text, char north, char south,
               std::string_view gap, std::size_t degree_width,
               std::string& out) {
  double x = ParseNumber(degrees_text) + kDmmShift;
  double whole = WholePart(x);
  double minutes = (x - whole) * 60.0;

  // The degrees as AppendFixed(whole, 0) writes them: "-" for a negative
  // value or negative zero, which picks the south, then the digits of the
  // integral magnitude, written directly while they fit nine digits.
  char hemisphere = std::signbit(whole) ? south : north;
  double magnitude = std::fabs(whole);
  char short_degrees[16];
  // Reused from call to call, so that a conversion allocates nothing.
  static std::string long_degrees;
  std::string_view degrees;
  if (magnitude < kShortLimit) {
    auto integral = static_cast<std::uint64_t>(magnitude);
    char* end = std::to_chars(short_degrees, std::end(short_degrees), integral)
                    .ptr;
    degrees = std::string_view(short_degrees, end - short_degrees);
  } else {
    long_degrees.clear();
    AppendFixed(magnitude, 0, long_degrees);
    degrees = long_degrees;
  }
  out += hemisphere;
  out += gap;
  if (degrees.size() < degree_width) {
    out.append(degree_width - degrees.size(), '0');
  }
  out += degrees;
  out += '~';
  std::size_t minutes_start = out.size();
  AppendFixed(std::fabs(minutes), 3, out);
  std::size_t minutes_length = out.size() - minutes_start;
  if (minutes_length < 6) out.insert(minutes_start, 6 - minutes_length, '0');
}

void AppendDegrees(std::string_view dmm, std::size_t degrees_pos,
                   std::size_t degrees_count, char negative_letter,
                   std::string& out) {
  double degrees = ParseNumber(Slice(dmm, degrees_pos, degrees_count));
  double minutes = ParseNumber(Slice(dmm, 5, 6));
  double value = minutes / 60.0 + degrees;
  if (dmm.find(negative_letter) != std::string_view::npos) value = -value;
  AppendFixed(value, 6, out);
}

}  // namespace

double ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissa_start = i;
  // The digits as one integer, for the short way below; meaningless when
  // there are more than kShortDigits of them.
  std::uint64_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
  }
  std::size_t digit_count = i - mantissa_start;
  std::size_t decimals = 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction_start = ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
    }
    decimals = i - fraction_start;
    digit_count += decimals;
  }
  if (digit_count == 0) return 0.0;
  const std::size_t mantissa_end = i;

  // An exponent counts only when it is complete: "1e" and "1e+" stop
  // before the "e".
  std::size_t end = mantissa_end;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponent_digits = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > exponent_digits) end = j;
  }

  // Few digits and no exponent: the digits make an integer that a double
  // holds exactly, and one division by an exact power of ten rounds
  // correctly, as from_chars does.
  if (end == mantissa_end && digit_count <= kShortDigits) {
    double value = static_cast<double>(digits) / kPowersOfTen[decimals];
    return negative ? -value : value;
  }

  double value =
      LongNumberValue(text.substr(mantissa_start, end - mantissa_start),
                      mantissa_end - mantissa_start);
  return negative ? -value : value;
}

double WholePart(double value) { return std::trunc(value); }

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

std::string FormatFixed(double value, int decimals) {
  std::string out;
  AppendFixed(value, decimals, out);
  return out;
}

void AppendLatToDmm(std::string_view degrees, std::string& out) {
  AppendDmm(degrees, 'N', 'S', " ", 2, out);
}

void AppendLonToDmm(std::string_view degrees, std::string& out) {
  AppendDmm(degrees, 'E', 'W', "", 3, out);
}

void AppendDmmToLat(std::string_view dmm, std::string& out) {
  AppendDegrees(dmm, 2, 2, 'S', out);
}

void AppendDmmToLon(std::string_view dmm, std::string& out) {
  AppendDegrees(dmm, 1, 3, 'W', out);
}

std::string LatToDmm(std::string_view degrees) {
  std::string out;
  AppendLatToDmm(degrees, out);
  return out;
}

std::string LonToDmm(std::string_view degrees) {
  std::string out;
  AppendLonToDmm(degrees, out);
  return out;
}

std::string DmmToLat(std::string_view dmm) {
  std::string out;
  AppendDmmToLat(dmm, out);
  return out;
}

std::string DmmToLon(std::string_view dmm) {
  std::string out;
  AppendDmmToLon(dmm, out);
  return out;
}
