// general/numbers_internal.h: the short ways of the numbers module, tools
// for readers and writers of numbers in fixed forms that general/numbers.cpp
// and the coordinate forms (general/coords.cpp) build on; no other module
// needs them. Inline, so that where a form is fixed at compile time they
// unroll into a few instructions a byte.
#ifndef GENERAL_NUMBERS_INTERNAL_H_
#define GENERAL_NUMBERS_INTERNAL_H_

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace corvane {

// The value of the digit `c`, or a number above 9 for any other byte.
inline unsigned DigitValue(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// The powers of ten that a double holds exactly and that the short ways of
// reading and writing numbers below use.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3, 1e4,  1e5,
                                          1e6,  1e7,  1e8,  1e9, 1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15};

// "00" to "99", for writing two digits a step.
inline constexpr auto kDigitPairsTable = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();
inline constexpr const char* kDigitPairs = kDigitPairsTable.data();

// A mantissa of at most this many digits is an integer below 2^53.
inline constexpr std::size_t kShortDigits = 15;

// Writing: at most this many decimals, values below kShortLimit units of the
// last decimal, remainders further than kHalfMargin from a half.
inline constexpr int kShortDecimals = 9;
inline constexpr double kShortLimit = 1e9;
inline constexpr double kHalfMargin = 1e-6;

// The room that WriteFixedShort needs: ten integer digits, the point and
// nine decimals, rounded up.
inline constexpr std::size_t kShortTextSize = 32;

// The units of the last of `decimals` decimals in `magnitude` (not
// negative), rounded by the rule of AppendFixed, when one double product
// settles the rounding; nothing otherwise (always for NaN and infinities),
// and then the exact way must write it. The product is within 2^-53 of the
// exact value times 10^decimals, and the first rounding to 17 decimals or 18
// significant digits moves that by at most 0.5e-8 for these sizes, so a
// remainder further than kHalfMargin from a half falls on the same side of
// it as the exact rule's.
inline std::optional<std::uint64_t> ShortUnits(double magnitude, int decimals) {
  if (decimals > kShortDecimals) return std::nullopt;
  double scaled = magnitude * kPowersOfTen[decimals];
  if (!(scaled < kShortLimit)) return std::nullopt;
  // Truncation is the floor here: `scaled` is neither negative nor large.
  auto whole = static_cast<std::uint64_t>(scaled);
  double rest = scaled - static_cast<double>(whole);
  if (std::fabs(rest - 0.5) <= kHalfMargin) return std::nullopt;
  return whole + (rest > 0.5 ? 1 : 0);
}

// Writes `magnitude` (not negative) with `decimals` decimals so that the
// text ends just before `end`, and returns where it starts, when ShortUnits
// settles the rounding; otherwise writes nothing and returns null. Always
// inlined, so that where the count of decimals is a constant the digit
// loops unroll into fixed steps.
[[gnu::always_inline]] inline char* WriteFixedShort(double magnitude,
                                                    int decimals, char* end) {
  std::optional<std::uint64_t> units = ShortUnits(magnitude, decimals);
  if (!units) return nullptr;
  // The digits from the last: the decimals, the point, then the integer
  // digits, at least one. Two digits a step from a table, in 32 bits, which
  // `units` fits (at most kShortLimit): half the divisions of one a step.
  auto rest_units = static_cast<std::uint32_t>(*units);
  char* p = end;
  int left = decimals;
  for (; left >= 2; left -= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (rest_units % 100), 2);
    rest_units /= 100;
  }
  if (left == 1) {
    *--p = static_cast<char>('0' + rest_units % 10);
    rest_units /= 10;
  }
  if (decimals > 0) *--p = '.';
  while (rest_units >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (rest_units % 100), 2);
    rest_units /= 100;
  }
  if (rest_units >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * rest_units, 2);
  } else {
    *--p = static_cast<char>('0' + rest_units);
  }
  return p;
}

// Writes `millionths` (below kShortLimit) with six decimals so that the
// text ends just before `end`, as WriteFixedShort does, and returns where it
// starts. The integer digits, one to three, are all written and the start
// picked from their count without a branch: in coordinates the count
// changes from line to line.
inline char* WriteMillionths(std::uint32_t millionths, char* end) {
  std::uint32_t whole = millionths / 1000000;
  std::uint32_t decimals = millionths % 1000000;
  std::memcpy(end - 2, kDigitPairs + 2 * (decimals % 100), 2);
  std::memcpy(end - 4, kDigitPairs + 2 * (decimals / 100 % 100), 2);
  std::memcpy(end - 6, kDigitPairs + 2 * (decimals / 10000), 2);
  end[-7] = '.';
  char* const units_digit = end - 8;
  units_digit[0] = static_cast<char>('0' + whole % 10);
  units_digit[-1] = static_cast<char>('0' + whole / 10 % 10);
  units_digit[-2] = static_cast<char>('0' + whole / 100);
  return units_digit - (whole >= 10) - (whole >= 100);
}

// The digits, as one integer, of kCount bytes of `text` from `pos` that are
// all digits but a point at kPoint (or none when kPoint is kCount).
// Nothing when the bytes are not of that form; ParseNumber then reads them.
// Coordinate text nearly always is, and this skips the general reading:
// with the form fixed at compile time the loop unrolls into a few
// instructions a byte, with one test of the form at the end.
template <std::size_t kCount, std::size_t kPoint>
std::optional<std::uint64_t> ReadFixedDigits(std::string_view text,
                                             std::size_t pos) {
  static_assert(kCount <= kShortDigits, "the digits must stay below 2^53");
  if (text.size() < pos + kCount) return std::nullopt;
  const char* p = text.data() + pos;
  std::uint64_t digits = 0;
  bool in_form = true;
  for (std::size_t i = 0; i < kCount; ++i) {
    if (i == kPoint) {
      in_form &= p[i] == '.';
      continue;
    }
    unsigned digit = DigitValue(p[i]);
    in_form &= digit <= 9;
    digits = digits * 10 + digit;
  }
  if (!in_form) return std::nullopt;
  return digits;
}

// The value of the digits that ReadFixedDigits reads, as ParseNumber reads
// them: the digits as one integer divided by the power of ten of the
// decimals.
template <std::size_t kCount, std::size_t kPoint>
double FixedFormValue(std::uint64_t digits) {
  constexpr std::size_t kDecimals = kPoint < kCount ? kCount - kPoint - 1 : 0;
  return static_cast<double>(digits) / kPowersOfTen[kDecimals];
}

// The eight digit bytes of `bytes`, the first in the lowest byte as a
// little-endian load gives them, as one integer; nothing when any byte is
// not a digit. A digit byte has 3 in its high nibble, also after adding 6
// (no byte that passes can carry into the next). The digits are then joined
// into pairs, the pairs into fours and the fours into the whole, each step
// with one multiplication.
inline std::optional<std::uint32_t> EightDigits(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighNibbles = 0xF0 * kOnes;
  if (((bytes & kHighNibbles) | (((bytes + 6 * kOnes) & kHighNibbles) >> 4)) !=
      0x33 * kOnes) {
    return std::nullopt;
  }
  bytes -= '0' * kOnes;
  bytes = bytes * 10 + (bytes >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  bytes = (((bytes & kPairs) * (100 + (1000000ull << 32))) +
           (((bytes >> 16) & kPairs) * (1 + (10000ull << 32)))) >>
          32;
  return static_cast<std::uint32_t>(bytes);
}

}  // namespace corvane

#endif  // GENERAL_NUMBERS_INTERNAL_H_
