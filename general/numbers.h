// general/numbers.h: decimal number text, the rules that coordinates and
// the coordinate-pair test rest on: reading a number by its longest valid
// prefix (ParseNumber), truncation (WholePart), fixed notation with halves
// rounded away from zero (AppendFixed), the leading integer of a field
// (LeadingMagnitude). The short ways of reading and writing the usual
// numbers, which this module and the coordinate forms build on, are in
// general/numbers_internal.h. Nothing here fails: odd text gives a defined
// result. Pure functions of their arguments.
#ifndef GENERAL_NUMBERS_H_
#define GENERAL_NUMBERS_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Reads a number: leading blanks (0x20 only) are skipped, then an optional
// sign, digits, an optional point and digits, an optional exponent ("e" or
// "E", optional sign, at least one digit). Returns the value of the longest
// prefix that is such a number, correctly rounded: "40.5 " gives 40.5,
// "-40,5" gives -40, "1e+" gives 1; a text without a digit gives 0.
double ParseNumber(std::string_view text);

// Appends `value` with `decimals` decimals to `out`: "-" for every negative
// value and negative zero, integer digits without leading zeros, halves
// rounded away from zero. The half is decided on the exact value first
// rounded to 17 decimals (below 10) or 18 significant digits (from 10 up).
// Infinities and NaN give "inf" and "nan" behind the sign. `decimals` is
// taken within 0..20.
void AppendFixed(double value, int decimals, std::string& out);

// The magnitude of the integer that `text` begins with, after blanks
// (0x20 only): decimal with an optional sign, or hexadecimal behind "$",
// "x", "X", "0x" or "0X" (at most eight significant digits, read as a
// signed 32-bit value). 0 when no digit follows. Saturates far above 2^32.
std::uint64_t LeadingMagnitude(std::string_view text);

// Returns `value` truncated toward zero, keeping its sign (-0.5 gives -0.0).
inline double WholePart(double value) {
  // Below 2^52 the integer conversion truncates, and the sign is put back
  // for the values between -1 and 0; from there up every double is whole
  // (NaN falls through too). This stays inline, where std::trunc is a call
  // on processors without a rounding instruction.
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52
  if (std::fabs(value) < kAllWhole) {
    return std::copysign(static_cast<double>(static_cast<std::int64_t>(value)),
                         value);
  }
  return value;
}

}  // namespace corvane

#endif  // GENERAL_NUMBERS_H_
