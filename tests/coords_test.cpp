#include "general/coords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "general/numbers.h"
#include "tests/forms.h"
#include "tests/plain_rules.h"

namespace corvane {

TEST(FormatSixDecimals, WritesWhatFormatFixedWrites) {
  std::vector<double> values = {
      0.0,         -0.0,
      0.0000005,   -0.0000005,
      40.4705055,  -3.5620265,
      179.9999995, 1e300,
      -1e-300,     std::numeric_limits<double>::infinity(),
      std::nan("")};
  std::mt19937 random(20031212);
  std::uniform_real_distribution<double> degrees(-400.0, 400.0);
  for (int i = 0; i < 10000; ++i) values.push_back(degrees(random));
  for (double value : values) {
    SCOPED_TRACE(value);
    CoordinateText room;
    EXPECT_EQ(FormatSixDecimals(value, room), FormatFixed(value, 6));
  }
}

TEST(LatToDmmAndLonToDmm, SplitDegreesAndMinutes) {
  const struct {
    const char* in;
    const char* lat;
    const char* lon;
  } kCases[] = {
      {"40.418000", "N 40~25.080", "E040~25.080"},
      {"-3.699983", "S 03~41.999", "W003~41.999"},
      {"43.367869", "N 43~22.072", "E043~22.072"},
      {"-8.3958", "S 08~23.748", "W008~23.748"},
      {"-0.5", "S 00~30.000", "W000~30.000"},  // south through negative zero
      {"0", "N 00~00.000", "E000~00.000"},
      {"-0", "N 00~00.000", "E000~00.000"},
      {"", "N 00~00.000", "E000~00.000"},
      {"abc", "N 00~00.000", "E000~00.000"},
      {"-0.0000005", "N 00~00.000", "E000~00.000"},  // the shift crosses zero
      {"40.05", "N 40~03.000", "E040~03.000"},
      {"40.99999", "N 40~59.999", "E040~59.999"},
      {"40.999992", "N 40~60.000", "E040~60.000"},  // no carry into degrees
      {"-40.999992", "S 40~59.999", "W040~59.999"},
      {"-90", "S 89~60.000", "W089~60.000"},
      {"-3", "S 02~60.000", "W002~60.000"},
      {"123.5", "N 123~30.000", "E123~30.000"},  // wide degrees are not cut
      {"-179.5", "S 179~30.000", "W179~30.000"},
      {" 40.5", "N 40~30.000", "E040~30.000"},
      {"1e2", "N 100~00.000", "E100~00.000"},
      {"1234.5", "N 1234~30.000", "E1234~30.000"},
      // Stray text after a number is dropped, never glued into it.
      {"40.5 ", "N 40~30.000", "E040~30.000"},
      {"40,5", "N 40~00.000", "E040~00.000"},
      {"-40,5", "S 39~60.000", "W039~60.000"},
      {"0.00000:", "N 00~00.000", "E000~00.000"},  // ':' is not a digit
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(LatToDmm(c.in), c.lat);
    EXPECT_EQ(LonToDmm(c.in), c.lon);
  }
}

// The written form and any text that is not typed by hand as the next
// test reads it: degrees and minutes from fixed positions.
TEST(DmmToLatAndDmmToLon, ReadFixedPositions) {
  const struct {
    const char* in;
    bool longitude;
    const char* want;
  } kCases[] = {
      {"N 40~25.080", false, "40.418000"},
      {"S 40~25.080", false, "-40.418000"},
      // The written form's sign is its first letter's: what follows it is
      // not read.
      {"N 40~25.080S", false, "40.418000"},
      {"N 39~28.010 SALIDA", false, "39.466833"},
      {"N 37~25.080 Sur", false, "37.418000"},
      {"S 40~25.080 n", false, "-40.418000"},
      {"E000~29.110  // W side", true, "0.485167"},
      {"N 40~25.0805", false, "40.418000"},  // minutes from bytes 6-11 only
      {"N 89~60.000", false, "90.000000"},
      {"S 00~00.000", false, "0.000000"},  // a zero has no sign
      {"", false, "0.000000"},
      {"N 40~28.300  //", false, "40.471667"},
      {"N 4", false, "4.000000"},
      // Near the forms typed by hand, but none of them.
      {"N 5~25.080x", false, "5.084667"},     // a byte after the minutes
      {"X 5~25.080", false, "5.084667"},      // no hemisphere letter
      {"N 5~25.", false, "5.083333"},         // a point without decimals
      {"N 5~125.08", false, "5.418000"},      // three minute digits
      {"N 123~25.080", false, "12.000000"},   // three latitude degree digits
      {"\xA0s 5~25.080", false, "5.418000"},  // 0xA0 is no blank: not south
      // Near the forms with a parting other than "~" (\260 is 0xB0, a
      // degree sign; \302 is the first byte of one in UTF-8).
      {"N 40\302 28.3", false, "40.471667"},     // half a UTF-8 sign
      {"N 40\260\26028.3", false, "40.000000"},  // two signs
      {"N 40\260~28.3", false, "40.000000"},
      {"N 40\26028.3'", false, "40.471667"},  // a minute sign
      {"N 4028.3", false, "40.138333"},       // no parting
      {"W003~41.999", true, "-3.699983"},
      {"W002~60.000", true, "-3.000000"},
      {"W000~00.000", true, "0.000000"},
      {"E179~59.999", true, "179.999983"},
      {"W003~33.680  //", true, "-3.561333"},
      {"W3~33.68  //", true, "-3.011333"},  // the "//" stays in the text
      {"-3~33.650", true, "3.010833"},      // a sign for the letter
      {"-3~33.650 W", true, "-3.010833"},   // no form: a W anywhere negates
      {"-3.560833", true, "17.383333"},     // decimal degrees
      {"E12", true, "12.000000"},
      {"N 40~25.080", true, "40.418000"},  // a latitude letter
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.longitude ? DmmToLon(c.in) : DmmToLat(c.in), c.want);
  }
}

// Text that, trimmed of bytes 0x00..0x20, is a hemisphere letter in
// either case, any such bytes, one or two degree digits for a latitude
// (one to three for a longitude), the parting ("~", such bytes, or a degree
// sign of Windows-1252 or UTF-8 with or without such bytes around it), one
// or two minute digits and optionally "." or "," and digits, is read as
// meant.
TEST(DmmToLatAndDmmToLon, ReadTextTypedByHandAsMeant) {
  const struct {
    const char* in;
    bool longitude;
    const char* want;
  } kCases[] = {
      {"N40~28.300", false, "40.471667"},    // no blank after the letter
      {"N 5~25.080", false, "5.418000"},     // one degree digit
      {"s 40~25.080", false, "-40.418000"},  // a lower-case letter
      {"N 40~28,300", false, "40.471667"},   // a decimal comma
      {" N 40~25.080", false, "40.418000"},  // a leading blank
      {"\tn \t 40~28.3\r\n", false, "40.471667"},
      {"S 0~0", false, "0.000000"},
      {"N 89~60", false, "90.000000"},
      {"s 9~5,5", false, "-9.091667"},
      {"N 40~28.3000000000000000000000001", false, "40.471667"},
      {" N 40~25.0805", false, "40.418008"},  // not written: every decimal
      // The quotient, then the sum, each a double: 40.0000035 exactly, but
      // its double lies below; a product by 1 / 60 lies below 3.0161095.
      {"N 40~0.00021", false, "40.000003"},
      {"W3~0.96657", true, "-3.016110"},
      {" W3~41.999 ", true, "-3.699983"},
      {"W3~33.650", true, "-3.560833"},
      {"w 003~41,999", true, "-3.699983"},
      {"e179~59.999", true, "179.999983"},
      {"E 1~1", true, "1.016667"},
      {"w999~99.999", true, "-1000.666650"},
      // Degrees and minutes parted by blanks or by a degree sign: \260 and
      // \272 are 0xB0 and 0xBA, \302 is the first byte of either in UTF-8.
      {"W 003 33.650", true, "-3.560833"},
      {"W003 33.650", true, "-3.560833"},
      {"w3\t \t33,65", true, "-3.560833"},
      {"n 40 28,3", false, "40.471667"},
      {"N 36\26040.500", false, "36.675000"},  // Windows-1252
      {"N 36\27240.500", false, "36.675000"},
      {"N 36\302\26040.500", false, "36.675000"},  // UTF-8
      {"N 36\302\27240.500", false, "36.675000"},
      {"N 36 \260 40.500", false, "36.675000"},
      {"N 36\302\260 40.5", false, "36.675000"},
      {"s\t36 \272\t40,5 ", false, "-36.675000"},
      {"E 1\2601", true, "1.016667"},
      {"W 180 0", true, "-180.000000"},
      {"N 89 60", false, "90.000000"},
      // "~" with blanks around it.
      {"N 40~ 25.08", false, "40.418000"},
      {"N 40 ~ 25.08", false, "40.418000"},
      {"N 40 ~28.300", false, "40.471667"},
      {"N 5 ~25.080", false, "5.418000"},
      {"n 40\t~\r25,08", false, "40.418000"},
      {"W 3 ~ 41.999", true, "-3.699983"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.longitude ? DmmToLon(c.in) : DmmToLat(c.in), c.want);
  }
}

// Coordinates are readable when they begin with the written form or are
// typed by hand, with minutes of at most 60 and a value of at most 90
// degrees (longitude 180) either way; the limits are taken from the digits
// that the reading takes, so that they agree with the value it gives.
TEST(IsReadableLatAndIsReadableLon, AcceptTheFormsWithinTheLimits) {
  const struct {
    const char* in;
    bool longitude;
    bool readable;
  } kCases[] = {
      // The written form, read from fixed places.
      {"N 40~25.080", false, true},
      {"S 00~00.000", false, true},
      {"N 40~25.080S", false, false},  // says north and south
      {"N 40~25.080 s", false, false},
      {"S 40~25.080 n", false, false},
      {"E003~41.999W", true, false},
      {"W003~41.999\te ", true, false},
      {"N 40~25.080N", false, true},  // the same hemisphere twice
      {"W003~41.999w", true, true},
      {"N 39~28.010 SALIDA", false, true},  // a note is not read
      {"N 40~25.080SS", false, true},
      {"E000~29.110  // W side", true, true},
      {"E000~29.110 S", true, true},  // a latitude's letter
      {"N 40~25.0805", false, true},  // the fifth decimal is no part of it
      {"N 40~60.000", false, true},
      {"N 40~60.001", false, false},
      {"N 40~61.000", false, false},
      {"N 40~99.999", false, false},
      {"N 89~60.000", false, true},   // 90
      {"N 89~60.0009", false, true},  // read as 89~60.000
      {"S 90~00.000", false, true},
      {"N 90~00.001", false, false},
      {"N 95~00.000", false, false},
      {"S 99~59.999", false, false},
      {"W003~33.650", true, true},
      {"E179~60.000", true, true},
      {"W180~00.000", true, true},
      {"W180~00.001", true, false},
      {"E181~00.000", true, false},
      {"W999~99.999", true, false},
      // Typed by hand, read as meant.
      {"n 40~28,3", false, true},
      {"n 40 28,3", false, true},
      {"N 36\302\26040.500", false, true},
      {"N 89~60", false, true},
      {"N 89 60,000", false, true},
      {"N 89~60,0001", false, false},
      {"N 9~61", false, false},
      {"N 90\2600", false, true},
      {"N 90 00.000000", false, true},
      {"N 90 00.000001", false, false},
      {"N 99~00", false, false},
      {"W 003 33.650", true, true},
      {"W003 33.650", true, true},
      {"w 180 0", true, true},
      {"N 5 ~25.080", false, true},  // blanks around "~"
      {"N 40 ~ 25.08", false, true},
      {"W 3 ~ 41.999", true, true},
      {"W 3 ~ 61", true, false},
      {"W180 0.001", true, false},
      {"e 181~0", true, false},
      // Readable by no form.
      {"", false, false},
      {"   ", false, false},
      {"N", false, false},
      {"40.471667", false, false},
      {"-3.560833", true, false},
      {"-3~33.650", true, false},
      {"N 5 ~~25.080", false, false},  // two partings
      {"N 5~25.080x", false, false},
      {"N 5~25.080!", false, false},  // "!" (0x21) is no blank
      {"X 5~25.080", false, false},
      {"N 5~25.", false, false},
      {"N 5~125.08", false, false},
      {"N 123~25.080", false, false},  // three latitude degree digits
      {"N 40\302 28.3", false, false},
      {"N 40\26028.3'", false, false},
      {"N 4028.3", false, false},
      {"E040~25.080", false, false},  // a longitude as the latitude
      {"N 40~25.080", true, false},   // a latitude as the longitude
      {"W", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.longitude ? IsReadableLon(c.in) : IsReadableLat(c.in),
              c.readable);
    // The reading that sets aside gives what DmmToLat and DmmToLon give,
    // or the empty text.
    CoordinateText room;
    std::string_view read = c.longitude ? ReadableDmmToLon(c.in, room)
                                        : ReadableDmmToLat(c.in, room);
    EXPECT_EQ(read, !c.readable   ? ""
                    : c.longitude ? DmmToLon(c.in)
                                  : DmmToLat(c.in));
  }
}

// Every written text is readable exactly when its minutes are at most 60
// and its value at most 90 (180) degrees: every degree, at the minutes
// next to the limits and a sample of the others.
TEST(IsReadableLatAndIsReadableLon, FollowTheLimitsAcrossTheWrittenForm) {
  std::vector<unsigned> minutes = {0, 1, 59999, 60000, 60001, 61000, 99999};
  for (unsigned thousandths = 3; thousandths < 100000; thousandths += 997) {
    minutes.push_back(thousandths);
  }
  char text[32];
  for (bool longitude : {false, true}) {
    unsigned limit = longitude ? 180 : 90;
    for (unsigned degrees = 0; degrees < (longitude ? 1000u : 100u);
         ++degrees) {
      for (unsigned thousandths : minutes) {
        std::snprintf(text, sizeof text,
                      longitude ? "W%03u~%02u.%03u" : "S %02u~%02u.%03u",
                      degrees, thousandths / 1000, thousandths % 1000);
        bool want = thousandths <= 60000 &&
                    degrees * 60000 + thousandths <= limit * 60000;
        ASSERT_EQ(longitude ? IsReadableLon(text) : IsReadableLat(text), want)
            << text;
      }
    }
  }
}

namespace {

// Writes `number` as `width` digits, leading zeros included, at `to`.
void PutDigits(unsigned number, int width, char* to) {
  for (int i = width - 1; i >= 0; --i, number /= 10) {
    to[i] = static_cast<char>('0' + number % 10);
  }
}

// Checks that the written text of `degrees` and `thousandths` (of a
// minute), south or west when `negative`, gives the same decimal degrees
// when typed by hand: behind a blank, which leaves every other byte as it
// is, and with a lower-case letter, the degrees and the minutes without
// leading zeros and a decimal comma. Returns false after a failure.
bool BothRulesAgree(bool longitude, unsigned degrees, unsigned thousandths,
                    bool negative) {
  char written[16];
  std::size_t n = 0;
  written[n++] = longitude ? (negative ? 'W' : 'E') : (negative ? 'S' : 'N');
  if (!longitude) written[n++] = ' ';
  int width = longitude ? 3 : 2;
  PutDigits(degrees, width, written + n);
  n += width;
  written[n++] = '~';
  PutDigits(thousandths / 1000, 2, written + n);
  written[n + 2] = '.';
  PutDigits(thousandths % 1000, 3, written + n + 3);
  n += 6;
  std::string_view written_text(written, n);

  char typed[16];
  std::size_t m = 0;
  typed[m++] = static_cast<char>(written[0] | 0x20);
  int degree_width = degrees >= 100 ? 3 : degrees >= 10 ? 2 : 1;
  PutDigits(degrees, degree_width, typed + m);
  m += degree_width;
  typed[m++] = '~';
  int minute_width = thousandths >= 10000 ? 2 : 1;
  PutDigits(thousandths / 1000, minute_width, typed + m);
  m += minute_width;
  typed[m++] = ',';
  PutDigits(thousandths % 1000, 3, typed + m);
  m += 3;
  std::string_view typed_text(typed, m);
  char blanked[17] = " ";
  std::memcpy(blanked + 1, written, n);
  std::string_view blanked_text(blanked, n + 1);

  auto read = [longitude](std::string_view text, CoordinateText& room) {
    return longitude ? DmmToLon(text, room) : DmmToLat(text, room);
  };
  CoordinateText written_room, typed_room, blanked_room;
  std::string_view want = read(written_text, written_room);
  std::string_view by_hand = read(typed_text, typed_room);
  std::string_view behind_blank = read(blanked_text, blanked_room);
  if (by_hand == want && behind_blank == want) return true;
  ADD_FAILURE() << written_text << " gives " << want << ", " << typed_text
                << " gives " << by_hand << ", \"" << blanked_text << "\" gives "
                << behind_blank;
  return false;
}

}  // namespace

// Written coordinates give the same decimal degrees, the integer way of
// the written form included, when they are typed by hand: every minute
// (00.000 to 99.999) of the degrees at the ends and a few between, and
// every degree at a sample of minutes, north and south, east and west.
TEST(DmmToLatAndDmmToLon, ReadTheWrittenFormAsTheHandTypedFormsAlike) {
  const struct {
    bool longitude;
    unsigned degree_limit;
    std::vector<unsigned> every_minute;
  } kAxes[] = {
      {false, 100, {0, 1, 40, 89, 99}},
      {true, 1000, {0, 3, 100, 179, 999}},
  };
  for (const auto& axis : kAxes) {
    for (unsigned degrees : axis.every_minute) {
      for (unsigned thousandths = 0; thousandths < 100000; ++thousandths) {
        bool negative = (degrees + thousandths) % 2 != 0;
        ASSERT_TRUE(
            BothRulesAgree(axis.longitude, degrees, thousandths, negative));
      }
    }
    for (unsigned degrees = 0; degrees < axis.degree_limit; ++degrees) {
      for (unsigned thousandths = degrees % 7; thousandths < 100000;
           thousandths += 997) {
        for (bool negative : {false, true}) {
          ASSERT_TRUE(
              BothRulesAgree(axis.longitude, degrees, thousandths, negative));
        }
      }
    }
  }
}

// DMM text comes back unchanged through decimal degrees, but for a whole
// degree south or west, which comes back as 60 minutes of the degree below.
TEST(DmmRoundTrip, KeepsTheMinutesAcrossTheRange) {
  char text[32];
  for (int degrees = 0; degrees < 180; degrees += 7) {
    for (int thousandths = 0; thousandths < 60000; thousandths += 997) {
      for (char hemisphere : {'N', 'S', 'E', 'W'}) {
        bool longitude = hemisphere == 'E' || hemisphere == 'W';
        if (!longitude && degrees >= 90) continue;
        std::snprintf(text, sizeof text,
                      longitude ? "%c%03d~%02d.%03d" : "%c %02d~%02d.%03d",
                      hemisphere, degrees, thousandths / 1000,
                      thousandths % 1000);
        SCOPED_TRACE(text);
        std::string back =
            longitude ? LonToDmm(DmmToLon(text)) : LatToDmm(DmmToLat(text));
        bool negative = hemisphere == 'S' || hemisphere == 'W';
        if (negative && thousandths == 0 && degrees > 0) {
          std::snprintf(text, sizeof text,
                        longitude ? "%c%03d~60.000" : "%c %02d~60.000",
                        hemisphere, degrees - 1);
        } else if (negative && thousandths == 0) {
          text[0] = longitude ? 'E' : 'N';  // zero has no south
        }
        EXPECT_EQ(back, text);
      }
    }
  }
}

// Decimal-degree text in the writers' form is read without the general
// number reader, and must give what that reader gives. A leading blank
// sends the same text through the general reader, with the same value.
TEST(LatToDmmAndLonToDmm, ReadTheWritersFormAsTheGeneralReaderDoes) {
  std::mt19937 random(20031212);
  const std::string kBytes = "0123456789.-+ eEx";
  std::vector<std::string> texts = {"0.000000",     "-0.000000", "999.999999",
                                    "-999.999999",  "40.418000", "1.5",
                                    "12345.678901", "4.0000000"};
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    int integer_digits = 1 + random() % 4;
    int decimals = 5 + random() % 3;
    for (int d = 0; d < integer_digits; ++d) text += '0' + random() % 10;
    text += '.';
    for (int d = 0; d < decimals; ++d) text += '0' + random() % 10;
    // Now and then one byte is something else.
    if (random() % 4 == 0) {
      text[random() % text.size()] = kBytes[random() % kBytes.size()];
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ASSERT_EQ(LatToDmm(text), LatToDmm(" " + text));
    ASSERT_EQ(LonToDmm(text), LonToDmm(" " + text));
  }
}

// Where the degrees in the writers' form are worked out in integers, the
// edges are the millionths next to a whole degree and those whose minutes
// end in a half thousandth: 25 modulo 50 once the added millionth is
// counted, so 24 and 26 as written. Each must still give what the general
// reader's value gives.
TEST(LatToDmmAndLonToDmm, AgreeWithTheGeneralReaderAtTheEdgesOfTheMillionths) {
  const char* kWholes[] = {"0",  "00", "1",   "9",   "40",  "89",
                           "90", "99", "100", "179", "180", "999"};
  std::vector<std::string> fractions = {
      "000000", "000001", "000002", "000024", "000025", "000026",
      "000074", "000076", "499974", "499976", "500000", "500024",
      "500026", "999974", "999976", "999998", "999999"};
  std::mt19937 random(1212);
  for (int i = 0; i < 200; ++i) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%06u",
                  static_cast<unsigned>(random() % 20000) * 50 + 24 +
                      static_cast<unsigned>(random() % 2) * 2);
    fractions.push_back(fraction);
  }
  for (const char* whole : kWholes) {
    for (const std::string& fraction : fractions) {
      for (const char* sign : {"", "-"}) {
        std::string text = std::string(sign) + whole + "." + fraction;
        SCOPED_TRACE(text);
        ASSERT_EQ(LatToDmm(text), LatToDmm(" " + text));
        ASSERT_EQ(LonToDmm(text), LonToDmm(" " + text));
      }
    }
  }
}

// DMM text with its degrees all digits is worked out in integers; degrees
// written with a "+" are read by the general reader, to the same value.
TEST(DmmToLatAndDmmToLon, ReadDigitDegreesAsTheGeneralReaderDoes) {
  std::mt19937 random(2003);
  for (int i = 0; i < 20000; ++i) {
    unsigned degrees = random() % 100;
    unsigned thousandths = random() % 100000;
    char minutes[8];
    std::snprintf(minutes, sizeof minutes, "%02u.%03u", thousandths / 1000,
                  thousandths % 1000);
    char lon[16], lon_plus[16];
    char west = random() % 2 ? 'W' : 'E';
    std::snprintf(lon, sizeof lon, "%c%03u~%s", west, degrees, minutes);
    std::snprintf(lon_plus, sizeof lon_plus, "%c+%02u~%s", west, degrees,
                  minutes);
    SCOPED_TRACE(lon);
    ASSERT_EQ(DmmToLon(lon), DmmToLon(lon_plus));
    char lat[16], lat_plus[16];
    char south = random() % 2 ? 'S' : 'N';
    std::snprintf(lat, sizeof lat, "%c 0%u~%s", south, degrees % 10, minutes);
    std::snprintf(lat_plus, sizeof lat_plus, "%c +%u~%s", south, degrees % 10,
                  minutes);
    SCOPED_TRACE(lat);
    ASSERT_EQ(DmmToLat(lat), DmmToLat(lat_plus));
  }
}

// DMM text near the usual form, each byte replaced in turn, converts as its
// definition reads: degrees and minutes from their fixed places by the
// general reader, minutes / 60 + degrees written with six decimals, and
// negative with the letter first when the text begins with the written
// form, with the letter anywhere otherwise.
TEST(DmmToLatAndDmmToLon, FollowTheirDefinitionNearTheUsualForm) {
  auto by_definition = [](const std::string& dmm, std::size_t degrees_pos,
                          std::size_t degrees_count, char letter) {
    auto slice = [&dmm](std::size_t pos, std::size_t count) {
      return pos < dmm.size() ? std::string_view(dmm).substr(pos, count)
                              : std::string_view();
    };
    double value = ParseNumber(slice(5, 6)) / 60.0 +
                   ParseNumber(slice(degrees_pos, degrees_count));
    if (BeginsWithWrittenDmm(dmm, letter == 'W')
            ? dmm[0] == letter
            : dmm.find(letter) != std::string::npos) {
      value = -value;
    }
    std::string degrees = FormatFixed(value, 6);
    return degrees == "-0.000000" ? degrees.substr(1) : degrees;  // no "-0"
  };
  const std::string kBytes = "0159 .+-~xNSEW";
  for (const std::string base : {"N 40~25.080", "S 89~59.999", "E003~41.999",
                                 "W179~00.001", "W999~99.999", "N 00~00.000"}) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      for (char c : kBytes) {
        std::string text = base;
        if (at < text.size()) {
          text[at] = c;
        } else {
          text += c;  // one byte more
        }
        SCOPED_TRACE(text);
        ASSERT_EQ(DmmToLat(text), by_definition(text, 2, 2, 'S'));
        ASSERT_EQ(DmmToLon(text), by_definition(text, 1, 3, 'W'));
      }
    }
  }
}

// The written form takes its sign from its first letter alone; in text of
// no form the hemisphere letter counts wherever it stands, at any length.
TEST(DmmToLatAndDmmToLon, FindTheNegativeLetterAtEveryPosition) {
  const std::string kBase = "N 40~25.080 and some more text";
  for (std::size_t length = 0; length <= kBase.size(); ++length) {
    std::string text = kBase.substr(0, length);
    SCOPED_TRACE(text);
    EXPECT_NE(DmmToLat(text)[0], '-');
    EXPECT_NE(DmmToLon(text)[0], '-');
    for (std::size_t at = 0; at < length; ++at) {
      std::string south = text, west = text, near = text;
      south[at] = 'S';
      west[at] = 'W';
      near[at] = 'R';  // the byte before "S" is no "S"
      EXPECT_NE(DmmToLat(near)[0], '-') << at;
      EXPECT_NE(DmmToLon(near)[0], '-') << at;
      // The letter negates every value but zero, which has no sign.
      auto negated = [](const std::string& degrees) {
        return degrees == "0.000000" ? degrees : "-" + degrees;
      };
      // Behind the written form of a latitude (eleven bytes) a letter is
      // no part of it; the text is no longitude's written form.
      const bool behind_written_form = length >= 11 && at >= 11;
      EXPECT_EQ(DmmToLat(south),
                behind_written_form ? DmmToLat(near) : negated(DmmToLat(near)))
          << at;
      EXPECT_EQ(DmmToLon(west), negated(DmmToLon(near))) << at;
    }
  }
}

}  // namespace corvane

namespace corvane {

namespace {

// "read N 40~30.000", "unreadable", "empty", "out of range": how a
// waypoint coordinate reads, with the DMM text of what it reads as.
std::string WaypointReading(std::string_view field, bool latitude) {
  CoordinateText room;
  CoordinateText dmm_room;
  WaypointDegrees read = latitude ? ReadWaypointLatitude(field, room)
                                  : ReadWaypointLongitude(field, room);
  switch (read.reading) {
    case WaypointDegreesReading::kRead:
      return "read " + std::string(latitude ? LatToDmm(read.text, dmm_room)
                                            : LonToDmm(read.text, dmm_room));
    case WaypointDegreesReading::kEmpty:
      return "empty";
    case WaypointDegreesReading::kUnreadable:
      return "unreadable";
    case WaypointDegreesReading::kOutOfRange:
      return "out of range";
  }
  return "?";
}

}  // namespace

TEST(ReadWaypointLatitudeAndLongitude, ReadTheFormsAPersonTypes) {
  const struct {
    const char* field;
    const char* latitude;
    const char* longitude;
  } kCases[] = {
      // Plain decimal numbers, as programs write them.
      {"40.471667", "read N 40~28.300", "read E040~28.300"},
      {"-3.560833", "read S 03~33.650", "read W003~33.650"},
      {" 40.5 ", "read N 40~30.000", "read E040~30.000"},
      {"\t40.5", "read N 40~30.000", "read E040~30.000"},
      {"+40.5", "read N 40~30.000", "read E040~30.000"},
      {"1e1", "read N 10~00.000", "read E010~00.000"},
      {".5", "read N 00~30.000", "read E000~30.000"},
      {"0", "read N 00~00.000", "read E000~00.000"},
      {"-0.5", "read S 00~30.000", "read W000~30.000"},
      // A hemisphere letter before or after, any case, blanks allowed.
      {"N40.5", "read N 40~30.000", "unreadable"},
      {"N 40.5", "read N 40~30.000", "unreadable"},
      {"40.5N", "read N 40~30.000", "unreadable"},
      {"40.5 n", "read N 40~30.000", "unreadable"},
      {"s40.5", "read S 40~30.000", "unreadable"},
      {"S -40.5", "read S 40~30.000", "unreadable"},
      {"N+40.5", "read N 40~30.000", "unreadable"},
      {"W3.25", "unreadable", "read W003~15.000"},
      {"3.25W", "unreadable", "read W003~15.000"},
      {" w 3.25 ", "unreadable", "read W003~15.000"},
      {"E3.25", "unreadable", "read E003~15.000"},
      {"3.25e", "unreadable", "read E003~15.000"},
      {"W-3.25", "unreadable", "read W003~15.000"},
      // A sign that the letter contradicts, two letters, a letter alone.
      {"N-40.5", "unreadable", "unreadable"},
      {"S+40.5", "unreadable", "unreadable"},
      {"E-3.25", "unreadable", "unreadable"},
      {"W+3.25", "unreadable", "unreadable"},
      {"N40.5S", "unreadable", "unreadable"},
      {"N", "unreadable", "unreadable"},
      {"W", "unreadable", "unreadable"},
      // Degrees and minutes, or degrees, minutes and seconds.
      {"40 30.0", "read N 40~30.000", "read E040~30.000"},
      {"-3 15.0", "read S 03~15.000", "read W003~15.000"},
      {"N40 30.0", "read N 40~30.000", "unreadable"},
      {"40\xB0"
       "30.0'N",
       "read N 40~30.000", "unreadable"},
      {"40\xBA 30.0'", "read N 40~30.000", "read E040~30.000"},
      {"40 30 15", "read N 40~30.250", "read E040~30.250"},
      {"40\xB0 30' 15\"", "read N 40~30.250", "read E040~30.250"},
      {"3\xB0"
       "15'00\"W",
       "unreadable", "read W003~15.000"},
      {"S 33 56 46", "read S 33~56.767", "unreadable"},
      {"40 59.999", "read N 40~59.999", "read E040~59.999"},
      {"40 59 59.9", "read N 40~59.998", "read E040~59.998"},
      {"40.5\xB0", "read N 40~30.000", "read E040~30.000"},
      // Minutes and seconds must be below 60, degrees whole, minutes whole
      // when seconds follow.
      {"40 60", "unreadable", "unreadable"},
      {"40 30 60", "unreadable", "unreadable"},
      {"40.5 30", "unreadable", "unreadable"},
      {"40 30.5 15", "unreadable", "unreadable"},
      {"40 30 15 10", "unreadable", "unreadable"},
      {"40\xB0\xB0"
       "30",
       "unreadable", "unreadable"},
      // A degree sign in UTF-8 is a Windows-1252 byte by the time the line
      // is read; its two bytes in a Windows-1252 file are two letters.
      {"40\xC2\xB0"
       "30.0",
       "unreadable", "unreadable"},
      // Anything else.
      {"12.5x", "unreadable", "unreadable"},
      {"0x10", "unreadable", "unreadable"},
      {"$1F", "unreadable", "unreadable"},
      {"abc", "unreadable", "unreadable"},
      {"inf", "unreadable", "unreadable"},
      {"nan", "unreadable", "unreadable"},
      {"-", "unreadable", "unreadable"},
      {".", "unreadable", "unreadable"},
      {"40,5", "unreadable", "unreadable"},
      {"4 0.5.1", "unreadable", "unreadable"},
      {"", "empty", "empty"},
      {"   ", "empty", "empty"},
      // The limits are inclusive, in every form.
      {"90", "read N 90~00.000", "read E090~00.000"},
      {"-90", "read S 89~60.000", "read W089~60.000"},
      {"90.000000", "read N 90~00.000", "read E090~00.000"},
      {"N90", "read N 90~00.000", "unreadable"},
      {"90 0", "read N 90~00.000", "read E090~00.000"},
      {"90.000001", "out of range", "read E090~00.000"},
      {"-90.000001", "out of range", "read W090~00.000"},
      {"90 0 1", "out of range", "read E090~00.017"},
      {"S90.5", "out of range", "unreadable"},
      {"180", "out of range", "read E180~00.000"},
      {"-180", "out of range", "read W179~60.000"},
      {"180.000000", "out of range", "read E180~00.000"},
      {"180W", "unreadable", "read W179~60.000"},
      {"180.0000001", "out of range", "out of range"},
      {"-180.0000001", "out of range", "out of range"},
      {"180.000001", "out of range", "out of range"},
      {"180 0.1", "out of range", "out of range"},
      {"1e400", "out of range", "out of range"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(WaypointReading(c.field, true), c.latitude);
    EXPECT_EQ(WaypointReading(c.field, false), c.longitude);
  }
}

// A plain decimal number reads as the field itself, so that what programs
// write converts to the same bytes as before.
TEST(ReadWaypointLatitudeAndLongitude, GiveAPlainNumberAsItStands) {
  std::mt19937 random(1998);
  std::uniform_int_distribution<int> digits(0, 9);
  for (int i = 0; i < 20000; ++i) {
    std::string field = i % 2 ? "-" : "";
    field += std::to_string(random() % 200);
    if (i % 3 != 0) {
      field += '.';
      for (int n = 1 + i % 9; n > 0; --n) field += char('0' + digits(random));
    }
    SCOPED_TRACE(field);
    const double value = std::fabs(ParseNumber(field));
    for (bool latitude : {true, false}) {
      CoordinateText room;
      WaypointDegrees read = latitude ? ReadWaypointLatitude(field, room)
                                      : ReadWaypointLongitude(field, room);
      if (value > (latitude ? 90.0 : 180.0)) {
        EXPECT_EQ(read.reading, WaypointDegreesReading::kOutOfRange);
      } else {
        EXPECT_EQ(read.reading, WaypointDegreesReading::kRead);
        EXPECT_EQ(read.text, field);
      }
    }
  }
}

}  // namespace corvane
