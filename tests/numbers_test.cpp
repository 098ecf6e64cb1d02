/*
 * Tests the number routines: ParseNumber reads the longest numeric prefix of a text, WholePart
 * truncates, and FormatFixed writes fixed-point text with halves rounded away from zero. The short
 * routines (ShortUnits, WriteFixedShort, WriteMillionths, ReadFixedDigits, EightDigits) are each
 * checked against those general ones. Each short routine must either give the same result or
 * decline with nullopt or nullptr. Most tests run a table of cases under SCOPED_TRACE, so a
 * failure names its input.
 */
#include "general/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "general/numbers_internal.h"
#include "tests/forms.h"

namespace corvane {

namespace {

// Accepted forms include an optional sign, leading spaces, digits with the point on either side or
// at the end, and an exponent written as e or E with its own sign. Leading zeros do not switch the
// base: "007" reads as 7.
TEST(ParseNumber, ReadsWholeNumbers) {
  const struct {
    const char* in;
    double want;
  } kCases[] = {
      {"40.418000", 40.418},
      {"-3.699983", -3.699983},
      {"+7", 7},
      {"5.", 5},
      {".5", 0.5},
      {"1e2", 100},
      {"1E-2", 0.01},
      {"-2.5e+1", -25},
      {"  40.5", 40.5},
      {"007", 7},
      {"0.1", 0.1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseNumber(c.in), c.want);
  }
}

// The value is that of the longest prefix that is a number, and 0 when no prefix is. So "1e+"
// gives 1, because the exponent has no digits. Only spaces are skipped, so "\t45" gives 0. "-.e5"
// gives 0 because no digit stands on either side of the point.
TEST(ParseNumber, StopsAtTheLongestValidPrefix) {
  const struct {
    const char* in;
    double want;
  } kCases[] = {
      {"40.5 ", 40.5},  // a trailing blank does not glue the digits
      {"-40,5", -40},  {"40,5", 40},   {"12.5x", 12.5}, {"1e", 1},
      {"1e+", 1},      {"1.5E-", 1.5}, {"1.2.3", 1.2},  {"33.68 ", 33.68},
      {"5~", 5},       {"0~", 0},      {"2-3", 2},      {"\t45", 0},
      {"--1", 0},      {"abc", 0},     {".", 0},        {"", 0},
      {"   ", 0},      {"+", 0},       {"-.", 0},       {"-.e5", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseNumber(c.in), c.want);
  }
}

// These checks use signbit because EXPECT_EQ(-0.0, 0.0) passes, so only signbit can tell the two
// zeros apart.
TEST(ParseNumber, KeepsTheSignOfZero) {
  EXPECT_TRUE(std::signbit(ParseNumber("-0")));
  EXPECT_TRUE(std::signbit(ParseNumber("-0.000")));
  EXPECT_FALSE(std::signbit(ParseNumber("0")));
}

// Overflow gives a signed infinity and underflow gives 0. Neither gives an error or a partial
// value.
TEST(ParseNumber, SaturatesOutsideTheRangeOfADouble) {
  EXPECT_EQ(ParseNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber("1e-999"), 0.0);
  EXPECT_EQ(ParseNumber("0.0001e-400"), 0.0);
  EXPECT_EQ(ParseNumber(std::string(400, '9') + "e-10"),
            std::numeric_limits<double>::infinity());
  // The written exponent and the place of the leading digit pull in
  // opposite directions: the leading digit decides.
  EXPECT_EQ(ParseNumber("0." + std::string(999, '0') + "1e400"), 0.0);
  // Traced: 0.(999 zeros)1 is 10^-1000, and scaled by 10^400 it is 10^-600, which underflows to 0.
  // A 1 followed by 1000 zeros is 10^1000, and scaled by 10^-400 it is 10^600, which overflows to
  // infinity.
  EXPECT_EQ(ParseNumber("1" + std::string(1000, '0') + "e-400"),
            std::numeric_limits<double>::infinity());
}

// -0.5 truncates to -0.0, which compares equal to 0.0, so only the signbit check sees the kept
// sign.
TEST(WholePart, TruncatesTowardZeroKeepingTheSign) {
  EXPECT_EQ(WholePart(40.9), 40.0);
  EXPECT_EQ(WholePart(-2.999999), -2.0);
  EXPECT_TRUE(std::signbit(WholePart(-0.5)));
  EXPECT_EQ(WholePart(-0.5), 0.0);
}

// A value that rounds to zero from below keeps its minus sign: -0.0001 at 3 decimals gives
// "-0.000". A carry can add an integer digit: 9.9996 at 3 decimals gives "10.000".
TEST(FormatFixed, WritesSignDigitsAndRoundsHalvesAwayFromZero) {
  const struct {
    double value;
    int decimals;
    const char* want;
  } kCases[] = {
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {2.5, 0, "3"},  // away from zero, not to even
      {-0.5, 0, "-1"},
      {-0.0, 0, "-0"},
      {-0.0, 6, "-0.000000"},
      {-0.0001, 3, "-0.000"},
      {0.0, 6, "0.000000"},
      {2.0625, 3, "2.063"},
      {9.9996, 3, "10.000"},  // the carry runs through every digit
      {999.9995, 3, "1000.000"},
      {40.418, 6, "40.418000"},
      {0.05, 3, "0.050"},
      {123456.0, 0, "123456"},
      {0.49999999999999994, 0, "0"},
      {100000000000.5, 0, "100000000001"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.value) + " @" + std::to_string(c.decimals));
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.want);
  }
}

// Values whose exact binary expansion lies just below a half: within the
// digits kept (17 decimals below 10, 18 significant digits from 10 up) they
// are a half and round up; further off they round down.
TEST(FormatFixed, DecidesHalvesOnTheRoundedExpansion) {
  // Traced: 0.1245 is stored as 0.12449999999999999|95559..., and cut at 17 decimals it rounds to
  // 0.1245 exactly, a half, so the result is 0.125. 2.675 cut at 17 decimals is
  // 2.67499999999999982, which is below a half, so the result is 2.67.
  const struct {
    double value;
    int decimals;
    const char* want;
  } kCases[] = {
      {0.1245, 3, "0.125"},        // 0.1244999999999999995559...
      {0.0000005, 6, "0.000001"},  // 4.99999999999999977e-7
      {10.0145, 3, "10.015"},      // 10.01449999999999995736...
      {10.0245, 3, "10.024"},      // 10.02449999999999974420...
      {2.675, 2, "2.67"},          // 2.67499999999999982236...
      {1.0005, 3, "1.000"},        // 1.00049999999999994493...
      {59.9995, 3, "59.999"},      // 59.99949999999999761257...
      {1234567.8905, 3, "1234567.890"},
      {-3.6999835, 6, "-3.699984"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.value) + " @" + std::to_string(c.decimals));
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.want);
  }
}

// Large finite values are written in full, not in exponent form. 1e300 at 0 decimals is 301
// digits. The largest double has 309 integer digits, plus a point and 6 decimals, which makes 316
// bytes.
TEST(FormatFixed, WritesNonFiniteValuesAsWords) {
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 6), "inf");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 0), "-inf");
  EXPECT_EQ(FormatFixed(std::nan(""), 3), "nan");
  EXPECT_EQ(FormatFixed(1e300, 0).size(), 301u);
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::max(), 6).size(), 316u);
}

// The leading integer of a field, as the coordinate-pair test reads it.
TEST(LeadingMagnitude, ReadsTheLeadingInteger) {
  // The sign is dropped and the magnitude kept. Text starting with "$", "0x" or "X" reads as
  // hexadecimal taken as a 32-bit signed value. So "$FFFFFFA7" gives 89, "$FFFFFFFF" gives 1, and
  // "$80000000" gives 2147483648. "$123456789" gives 0x12345678, while "0x000000010" gives 16.
  const struct {
    const char* text;
    std::uint64_t want;
  } kCases[] = {
      {"40.5", 40},
      {"-3.7", 3},
      {"+12", 12},
      {"  95", 95},
      {"\t45", 0},
      {"N", 0},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"$FFFFFFA7", 89},
      {"0x10", 16},
      {"X10", 16},
      {"x", 0},
      {"-0x10", 0},
      {"$FFFFFFFF", 1},
      {"$80000000", 2147483648u},
      {"0x000000010", 16},
      {"$123456789", 0x12345678},
      {"$7FFFFFFF", 0x7FFFFFFF},
      {"2147483648", 2147483648u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingMagnitude(c.text), c.want);
  }
  // Sixty nines exceed any 64-bit value. The test asks only for at least 2^31, not for an exact
  // result.
  EXPECT_GE(LeadingMagnitude(std::string(60, '9')), 2147483648u);
}

// The short ways of reading and writing give what the general ways give,
// or nothing where they cannot settle it.

TEST(DigitValue, IsTheDigitOrAboveNine) {
  // Each non-digit byte maps above nine, so a single unsigned comparison with 9 tells digits from
  // every other byte, including those above 0x7F.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool digit = byte >= '0' && byte <= '9';
    SCOPED_TRACE(byte);
    if (digit) {
      EXPECT_EQ(DigitValue(c), static_cast<unsigned>(byte - '0'));
    } else {
      EXPECT_GT(DigitValue(c), 9u);
    }
  }
}

// ShortUnits gives the magnitude scaled by 10^decimals and rounded. It gives nullopt where it
// declines: within a millionth of a unit of a half (40.4180005 at 6 decimals is 40418000.5), at
// 1e9 or more, with too many decimals, or for non-finite values.
TEST(ShortUnits, RoundsAsAppendFixedOrLeavesItToIt) {
  const struct {
    double magnitude;
    int decimals;
    std::optional<std::uint64_t> want;
  } kCases[] = {
      {40.4180006, 6, 40418001},
      {40.4180004, 6, 40418000},
      {40.4180005, 6, std::nullopt},  // within a millionth of a unit of a half
      {0.125, 2, std::nullopt},       // exactly a half: the exact way decides
      {0.1249, 2, 12},
      {2.5, 0, std::nullopt},
      {2.6, 0, 3},
      {999999999.4, 0, 999999999},
      {1e9, 0, std::nullopt},   // beyond the short limit
      {1.5, 10, std::nullopt},  // too many decimals
      {std::numeric_limits<double>::infinity(), 3, std::nullopt},
      {std::nan(""), 3, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.magnitude) + " " +
                 std::to_string(c.decimals));
    EXPECT_EQ(ShortUnits(c.magnitude, c.decimals), c.want);
  }
}

// The text is written backward so that it ends at `end`, and its start is returned. A null start
// is allowed only where ShortUnits also declines.
TEST(WriteFixedShort, WritesWhatAppendFixedWrites) {
  const double kValues[] = {0,     0.5,       1,          9.95,  40.418,
                            99.99, 179.99995, 123456.789, 3.0e8, 0.0000049};
  for (double value : kValues) {
    for (int decimals = 0; decimals <= kShortDecimals; ++decimals) {
      SCOPED_TRACE(std::to_string(value) + " " + std::to_string(decimals));
      char room[kShortTextSize];
      char* const end = room + sizeof room;
      char* start = WriteFixedShort(value, decimals, end);
      if (start == nullptr) {
        EXPECT_FALSE(ShortUnits(value, decimals).has_value());
        continue;
      }
      EXPECT_EQ(std::string(start, end), FormatFixed(value, decimals));
    }
  }
}

// The integer part has one to three digits with no padding, and the fraction always has six: 1
// gives "0.000001".
TEST(WriteMillionths, WritesSixDecimalsAndOneToThreeDigits) {
  const struct {
    std::uint32_t millionths;
    const char* want;
  } kCases[] = {
      {0, "0.000000"},           {1, "0.000001"},
      {40418000, "40.418000"},   {9999999, "9.999999"},
      {10000000, "10.000000"},   {99999999, "99.999999"},
      {100000000, "100.000000"}, {180000000, "180.000000"},
      {999999999, "999.999999"},
  };
  for (const auto& c : kCases) {
    char room[16];
    char* const end = room + sizeof room;
    EXPECT_EQ(std::string(WriteMillionths(c.millionths, end), end), c.want);
  }
}

// The result is the integer formed by the digits with the point removed. FixedFormValue must turn
// it back into exactly what ParseNumber reads from the same six bytes.
TEST(ReadFixedDigits, ReadsTheFormOrNothing) {
  // Six bytes with the point at 2, as the minutes of DMM text: "25.080".
  const struct {
    const char* text;
    std::size_t pos;
    std::optional<std::uint64_t> want;
  } kCases[] = {
      {"25.080", 0, 25080},
      {"N 40~25.080", 5, 25080},
      {"00.000", 0, 0},
      {"99.999", 0, 99999},
      {"25,080", 0, std::nullopt},  // a comma is no point
      {"25.08", 0, std::nullopt},   // short
      {"2 .080", 0, std::nullopt},
      {"25.0x0", 0, std::nullopt},
      {"25.080", 1, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::optional<std::uint64_t> got = ReadFixedDigits<6, 2>(c.text, c.pos);
    EXPECT_EQ(got, c.want);
    if (got) {
      // The extra parentheses stop the comma inside <6, 2> from splitting the macro's arguments.
      EXPECT_EQ((FixedFormValue<6, 2>(*got)),
                ParseNumber(std::string_view(c.text).substr(c.pos, 6)));
    }
  }
  // Digits with no point: three degree digits.
  EXPECT_EQ((ReadFixedDigits<3, 3>("W003~41.999", 1)), 3u);
  // A point position equal to the width means the form has no point, so 179 reads back as 179.0.
  EXPECT_EQ((FixedFormValue<3, 3>(179)), 179.0);
  EXPECT_EQ((ReadFixedDigits<3, 3>("W0x3~41.999", 1)), std::nullopt);
}

// `load` packs the eight bytes with text[0] in the lowest byte, the order in which a little-endian
// machine would load them. EightDigits must reject the bytes just outside '0' to '9' as well as
// high bytes.
TEST(EightDigits, JoinsEightDigitBytesOrNothing) {
  auto load = [](const char* text) {
    std::uint64_t bytes = 0;
    // The loop counts down so that each shift moves the bytes already packed upward, which leaves
    // text[0] lowest.
    for (int i = 7; i >= 0; --i) {
      bytes = bytes << 8 | static_cast<unsigned char>(text[i]);
    }
    return bytes;
  };
  const struct {
    const char* text;
    std::optional<std::uint32_t> want;
  } kCases[] = {
      {"00000000", 0u},
      {"12345678", 12345678u},
      {"99999999", 99999999u},
      {"04180005", 4180005u},
      {"1234567/", std::nullopt},  // the bytes next to the digits
      {":2345678", std::nullopt},
      {"1234 678", std::nullopt},
      {"1234\x99"
       "678",
       std::nullopt},  // 0x99 passes neither test
      {"12345.78", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EightDigits(load(c.text)), c.want);
  }
}

}  // namespace

}  // namespace corvane
