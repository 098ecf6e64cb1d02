#include "general/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// The bits of a double and back (std::bit_cast is not in every library).
std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

using Writer = std::to_chars_result (*)(char*, char*, double, std::chars_format,
                                        int);
using Reader = std::from_chars_result (*)(const char*, const char*, double&);

// The two ways of each: the one the program uses and the C library's,
// which is the same one where the C++ library lacks its own.
constexpr Writer kWriters[] = {DoubleToChars, DoubleToCharsByPrintf};
constexpr Reader kReaders[] = {DoubleFromChars, DoubleFromCharsByStrtod};

// The text `write` writes, or "(too large)".
std::string ToText(double value, std::chars_format format, int precision,
                   std::size_t room = 400, Writer write = DoubleToChars) {
  std::string text(room, '\0');
  auto result =
      write(text.data(), text.data() + room, value, format, precision);
  if (result.ec != std::errc{}) return "(too large)";
  return text.substr(0, result.ptr - text.data());
}

TEST(DoubleToChars, WritesTheExactValueRoundedHalfToEven) {
  constexpr auto kFixed = std::chars_format::fixed;
  constexpr auto kScientific = std::chars_format::scientific;
  const struct {
    double value;
    std::chars_format format;
    int precision;
    const char* want;
  } kCases[] = {
      // 2^-18 and 3 x 2^-18 end in a 5 just past the 17th decimal.
      {0x1p-18, kFixed, 17, "0.00000381469726562"},
      {3 * 0x1p-18, kFixed, 17, "0.00001144409179688"},
      // 19 significant digits ending in 5, cut to 18.
      {123456789012345.6875, kScientific, 17, "1.23456789012345688e+14"},
      {123456789012345.5625, kScientific, 17, "1.23456789012345562e+14"},
      {40.418, kFixed, 17, "40.41799999999999926"},
      {40.418, kScientific, 17, "4.04179999999999993e+01"},
      {0.1, kScientific, 17, "1.00000000000000006e-01"},
      {9.999999999999999, kFixed, 17, "9.99999999999999822"},
      {5e-324, kScientific, 17, "4.94065645841246544e-324"},
      {5e-324, kFixed, 17, "0.00000000000000000"},
      {-2.5, kFixed, 0, "-2"},
      {-0.0, kFixed, 3, "-0.000"},
      {1e21, kFixed, 1, "1000000000000000000000.0"},
      {123456789012345.6875, std::chars_format::general, 17,
       "123456789012345.69"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ToText(c.value, c.format, c.precision), c.want);
  }
}

TEST(DoubleToChars, FailsWhenTheTextDoesNotFit) {
  constexpr auto kFixed = std::chars_format::fixed;
  const double kNegativeNan = -std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    std::chars_format format;
    int precision;
    std::size_t room;
    const char* want;
  } kCases[] = {
      {1.5, kFixed, 17, 19, "1.50000000000000000"},  // just fits
      {1.5, kFixed, 17, 18, "(too large)"},
      {1e300, kFixed, 0, 300, "(too large)"},
      {-1.5, kFixed, 0, 2, "-2"},
      {-1.5, kFixed, 0, 1, "(too large)"},
      {1e21, std::chars_format::scientific, 2, 8, "1.00e+21"},
      {1e21, std::chars_format::scientific, 2, 7, "(too large)"},
      {kNegativeNan, kFixed, 2, 4, "-nan"},
      {kNegativeNan, kFixed, 2, 3, "(too large)"},
  };
  for (Writer write : kWriters) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.want) + " in " + std::to_string(c.room));
      EXPECT_EQ(ToText(c.value, c.format, c.precision, c.room, write), c.want);
    }
  }
}

// FNV-1a, 64 bits, over `bytes`, on from `hash`.
std::uint64_t Checksum(std::string_view bytes,
                       std::uint64_t hash = 0xcbf29ce484222325u) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// The `i`th of a run of doubles from `random`: half anywhere, half below
// 2^8 with every mantissa bit drawn, the coordinates' range, where the
// digits count. Infinities and NaN stand for themselves.
double SomeDouble(std::mt19937_64& random, int i) {
  return i % 2 == 0
             ? FromBits(random())
             : std::ldexp(static_cast<double>(random() >> 11), -53 + i % 9);
}

// The formats and precisions the tests write each value with.
std::vector<std::pair<std::chars_format, int>> SomeFormats(int i) {
  return {{std::chars_format::fixed, 17},
          {std::chars_format::scientific, 17},
          {std::chars_format::general, 17},
          {std::chars_format::fixed, i % 21}};
}

// A decimal number's text from `random`: sign, up to 24 digits, a point
// and up to 24 more, an exponent, a comma after it, each at random.
std::string SomeNumberText(std::mt19937_64& random) {
  auto digits = [&](int most) {
    std::string text(random() % (most + 1), '0');
    for (char& c : text) c = static_cast<char>('0' + random() % 10);
    return text;
  };
  std::string text = random() % 4 == 0 ? "-" : "";
  text += digits(24);
  if (random() % 2 == 0) text += "." + digits(24);
  if (random() % 2 == 0) {
    text += random() % 2 == 0 ? "e" : "E-";
    text += std::to_string(random() % 400);
  }
  text += random() % 2 == 0 ? "," : "";
  return text;
}

constexpr int kManyValues = 100000;

// The two checksums below were taken with the C++ library's own to_chars
// and from_chars; the C library's way must give the same on every system.
TEST(DoubleToChars, WritesTheSameTextOnEverySystem) {
  std::mt19937_64 random(20031212);
  std::uint64_t hash = Checksum("");
  for (int i = 0; i < kManyValues; ++i) {
    double value = SomeDouble(random, i);
    for (auto [format, precision] : SomeFormats(i)) {
      hash = Checksum(ToText(value, format, precision) + "\n", hash);
    }
  }
  EXPECT_EQ(hash, 1881357616530232803u);
}

TEST(DoubleFromChars, ReadsTheSameValuesOnEverySystem) {
  std::mt19937_64 random(19980101);
  std::uint64_t hash = Checksum("");
  for (int i = 0; i < kManyValues; ++i) {
    std::string text = SomeNumberText(random);
    double value = 42.0;
    auto result =
        DoubleFromChars(text.data(), text.data() + text.size(), value);
    std::uint64_t bits = Bits(value);
    // The error by name: the numbers of std::errc differ between systems.
    char error = result.ec == std::errc{}                      ? 'o'
                 : result.ec == std::errc::result_out_of_range ? 'r'
                 : result.ec == std::errc::invalid_argument    ? 'i'
                                                               : '?';
    hash = Checksum(error + (" " + std::to_string(result.ptr - text.data()) +
                             " " + std::to_string(bits) + "\n"),
                    hash);
  }
  EXPECT_EQ(hash, 14471573545450055688u);
}

struct Read {
  std::errc ec;
  std::size_t used;
  double value;
};

Read FromText(const std::string& text, Reader read = DoubleFromChars) {
  double value = 42.0;
  auto result = read(text.data(), text.data() + text.size(), value);
  return {result.ec, static_cast<std::size_t>(result.ptr - text.data()), value};
}

TEST(DoubleFromChars, ReadsTheLongestNumberCorrectlyRounded) {
  const struct {
    const char* text;
    std::errc ec;
    std::size_t used;
    double value;  // 42 where the value is left unchanged
  } kCases[] = {
      {"40.418", {}, 6, 40.418},
      {"-0", {}, 2, -0.0},
      {".5", {}, 2, 0.5},
      {"5.", {}, 2, 5.0},
      {"1e", {}, 1, 1.0},  // the exponent needs a digit
      {"1.5e+", {}, 3, 1.5},
      {"0x10", {}, 1, 0.0},       // no hexadecimal
      {"1e-310", {}, 6, 1e-310},  // subnormal, still in range
      {"2.4703282292062328e-324", {}, 23, 5e-324},
      {"2.4703282292062327e-324", std::errc::result_out_of_range, 23, 42},
      {"1e-400", std::errc::result_out_of_range, 6, 42},
      {"1e400", std::errc::result_out_of_range, 5, 42},
      {"0e999999", {}, 8, 0.0},  // zero is never out of range
      {"9007199254740993", {}, 16, 9007199254740992.0},  // a tie, to even
      {"+1", std::errc::invalid_argument, 0, 42},
      {" 1", std::errc::invalid_argument, 0, 42},
      {"-", std::errc::invalid_argument, 0, 42},
      {".", std::errc::invalid_argument, 0, 42},
      {"INFINITY", {}, 8, HUGE_VAL},
      {"-inf", {}, 4, -HUGE_VAL},
      {"infinit", {}, 3, HUGE_VAL},
      {"InFiNiTyx", {}, 8, HUGE_VAL},
      {"-infinity", {}, 9, -HUGE_VAL},
      {"in", std::errc::invalid_argument, 0, 42},
      {"-i", std::errc::invalid_argument, 0, 42},
  };
  for (Reader read : kReaders) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.text);
      Read got = FromText(c.text, read);
      EXPECT_EQ(got.ec, c.ec);
      EXPECT_EQ(got.used, c.used);
      EXPECT_EQ(Bits(got.value), Bits(c.value));
    }
  }
}

TEST(DoubleFromChars, ReadsNotANumberWithItsOptionalTag) {
  const struct {
    const char* text;
    std::size_t used;
    bool negative;
  } kCases[] = {
      {"nan", 3, false},      {"-NaN", 4, true},  {"nan(abc_1)", 10, false},
      {"nan(a b)", 3, false}, {"nan(", 3, false}, {"nan()", 5, false},
      {"-nan(", 4, true},     {"nanx", 3, false}, {"NAN(_)x", 6, false},
  };
  for (Reader read : kReaders) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.text);
      Read got = FromText(c.text, read);
      EXPECT_EQ(got.ec, std::errc{});
      EXPECT_EQ(got.used, c.used);
      EXPECT_TRUE(std::isnan(got.value));
      EXPECT_EQ(std::signbit(got.value), c.negative);
    }
  }
}

// A text is read up to its end and not a byte further, whatever byte
// follows it, as the text of a coordinate field, which the rest of its line
// follows: each beginning of a longer text, copied into a buffer that ends
// with it, reads as it does in the longer text.
TEST(DoubleFromChars, ReadsNoByteBeyondTheEnd) {
  for (std::string text :
       {"12.5e+3", "-0.25", ".5", "nan(ab)", "-infinity", "inf", "NaN"}) {
    for (std::size_t length = 1; length <= text.size(); ++length) {
      SCOPED_TRACE(text.substr(0, length));
      const std::vector<char> alone(text.begin(), text.begin() + length);
      for (Reader read : kReaders) {
        double in_text = 42.0;
        double by_itself = 42.0;
        auto a = read(text.data(), text.data() + length, in_text);
        auto b = read(alone.data(), alone.data() + length, by_itself);
        EXPECT_EQ(a.ec, b.ec);
        EXPECT_EQ(a.ptr - text.data(), b.ptr - alone.data());
        EXPECT_EQ(Bits(in_text), Bits(by_itself));
      }
    }
  }
}

#ifdef CORVANE_HAVE_FLOAT_CHARCONV

// Where the C++ library has its own, the C library's way is held to it on
// many values, so that the toolchains that rely on it write the same bytes.

TEST(DoubleToCharsByPrintf, MatchesTheLibraryOnManyValues) {
  std::mt19937_64 random(20031212);
  for (int i = 0; i < kManyValues; ++i) {
    double value = SomeDouble(random, i);
    for (auto [format, precision] : SomeFormats(i)) {
      char want[400];
      char got[400];
      auto w =
          std::to_chars(want, want + sizeof want, value, format, precision);
      auto g = DoubleToCharsByPrintf(got, got + sizeof got, value, format,
                                     precision);
      ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr))
          << Bits(value) << " @" << precision;
    }
  }
}

TEST(DoubleFromCharsByStrtod, MatchesTheLibraryOnManyTexts) {
  std::mt19937_64 random(19980101);
  for (int i = 0; i < kManyValues; ++i) {
    std::string text = SomeNumberText(random);
    double want = 42.0;
    double got = 42.0;
    const char* end = text.data() + text.size();
    auto w =
        std::from_chars(text.data(), end, want, std::chars_format::general);
    auto g = DoubleFromCharsByStrtod(text.data(), end, got);
    SCOPED_TRACE(text);
    ASSERT_EQ(g.ec, w.ec);
    ASSERT_EQ(g.ptr, w.ptr);
    ASSERT_EQ(Bits(got), Bits(want));
  }
}

#endif

}  // namespace

}  // namespace corvane
