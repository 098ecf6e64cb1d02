/*
 * Tests the text helpers that split and classify record lines: numbered field access, the bounded
 * Fields splitter, blank trimming, record-marker and kind-mark search, and name folding. Most
 * tests either walk a table of cases or sweep all 256 byte values, so a byte that is handled
 * wrongly anywhere shows up. Fields is held to FieldAt, and FoldName to FoldByte, the simpler
 * byte-by-byte forms. The Is… and Has… helpers from tests/forms.h each test one bit of
 * RecordMarkers or KindMarks.
 */
#include "general/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/forms.h"

namespace corvane {

// FieldAt counts from 1, and 0, negative numbers and numbers past the last field all give the
// empty text. Adjacent separators enclose an empty field, so "a||b" has "b" as field 3. Blanks
// inside a field are kept, so " x |y" gives " x " as field 1.
TEST(FieldAt, CountsFieldsFromOne) {
  const struct {
    const char* line;
    char separator;
    int n;
    const char* want;
  } kCases[] = {
      {"a|b", '|', 1, "a"},     {"a|b", '|', 2, "b"},
      {"a|b", '|', 3, ""},      {"a|b", '|', 0, ""},
      {"", '|', 1, ""},         {"abc", '|', 1, "abc"},
      {"abc", '|', 2, ""},      {"|a", '|', 1, ""},
      {"|a", '|', 2, "a"},      {"a||b", '|', 2, ""},
      {"a||b", '|', 3, "b"},    {"a|", '|', 1, "a"},
      {"a|", '|', 2, ""},       {"a|", '|', 3, ""},
      {"1,2,3", ',', 3, "3"},   {"1,2,3", ',', 4, ""},
      {" x |y", '|', 1, " x "}, {"a,b|c", '|', 1, "a,b"},
      {"a|b", '|', -1, ""},     {"a|b|c|d", '|', 255, ""},
  };
  for (const auto& c : kCases) {
    // Each failure is labelled with the line and the field number, for example "a|b #2".
    SCOPED_TRACE(std::string(c.line) + " #" + std::to_string(c.n));
    EXPECT_EQ(FieldAt(c.line, c.separator, c.n), c.want);
  }
}

TEST(Fields, AgreesWithFieldAt) {
  const char* kLines[] = {
      "",
      "|",
      "a",
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
      "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18",
      "||||||||||||||||||||",
      "a|b  //|label",
  };
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    // However many fields are wanted, those kept are FieldAt's.
    for (int wanted = 1; wanted <= Fields::kMaxFields + 1; ++wanted) {
      Fields fields(line, '|', wanted);
      // Fields keeps no more than kMaxFields, so asking for kMaxFields + 1 keeps kMaxFields.
      int kept = std::min(wanted, Fields::kMaxFields);
      for (int n = 0; n <= Fields::kMaxFields + 1; ++n) {
        // Up to `kept`, at() must match FieldAt, including its empty result for 0 and for numbers
        // past the line's fields. Past `kept`, at() is empty even where the line goes on. For
        // example, the 18-field line split with wanted = 3 gives "" at 4.
        std::string_view want =
            n <= kept ? FieldAt(line, '|', n) : std::string_view();
        EXPECT_EQ(fields.at(n), want) << "field " << n << " of " << wanted;
      }
    }
  }
}

// Every byte up to 0x20 at either end is dropped, including NUL. The case with NULs is built with
// an explicit length so they stay in the string. Blanks between other bytes stay, and 0xA0 is not
// above-0x20-excluded, so it stays too.
TEST(TrimBlanks, RemovesControlBytesAndBlanksAtBothEnds) {
  const struct {
    std::string in;
    std::string want;
  } kCases[] = {
      {"", ""},
      {"   ", ""},
      {"\t\n \r", ""},
      {"  a b  ", "a b"},
      {"\tx\n", "x"},
      {std::string("\0a\0", 3), "a"},
      {"\xA0x\xA0", "\xA0x\xA0"},  // a no-break space is no blank
      {"\x1F"
       "a"
       "\x20",
       "a"},
      {"\x21", "\x21"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TrimBlanks(c.in), c.want);
  }
}

TEST(IsBlank, IsTrueUpToSpaceOnly) {
  for (int i = 0; i < 256; ++i) {
    // Bytes 0x80–0xFF become negative when char is signed, yet they must still count as non-blank.
    // IsBlank therefore cannot compare the signed value against 0x20.
    EXPECT_EQ(IsBlank(static_cast<char>(i)), i <= 0x20) << i;
  }
}

// A kind with any one byte changed, its closing bar included, is no kind.
TEST(RecordMarkers, TakeNoKindWithAByteChanged) {
  for (std::string kind : {"APT|", "VOR|", "NDB|", "INT|", "FRQ|", "RWY|"}) {
    // The unchanged kind is checked first, so that each zero below really comes from the changed
    // byte.
    ASSERT_NE(RecordMarkers("ADD|" + kind + "x"), 0u) << kind;
    for (std::size_t at = 0; at < kind.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string changed = kind;
        // Writing the same byte back is skipped, so each of the 255 other values is tried at each
        // of the four places.
        if (changed[at] == static_cast<char>(byte)) continue;
        changed[at] = static_cast<char>(byte);
        ASSERT_EQ(RecordMarkers("ADD|" + changed + "x"), 0u)
            << kind << " " << at << " " << byte;
      }
    }
  }
}

TEST(RecordMarkers, FindsEveryMarkerAnywhereByExactBytes) {
  // A line of `length` bytes with `marker` at byte `at`.
  auto placed = [](std::size_t at, const char* marker, std::size_t length) {
    std::string line(length, 'x');
    // replace overwrites exactly the marker's bytes, so the line keeps `length` bytes. placed(59,
    // "ADD|INT|", 67) ends the marker on the line's last byte.
    line.replace(at, std::string_view(marker).size(), marker);
    return line;
  };
  const struct {
    std::string line;
    unsigned want;
  } kCases[] = {
      {"ADD|APT|LEMD", kAptBit},
      {"ADD|VOR|", kVorBit},
      {"ADD|NDB|x", kNdbBit},
      {"ADD|INT|x", kIntBit},
      {"ADD|FRQ|x", kFrqBit},
      {"ADD|RWY|x", kRwyBit},
      {"// comentario ADD|APT|LEMD", kAptBit},  // in a comment it counts
      {"xADD|ADD|NDB|", kNdbBit},               // overlapping starts
      {"add|apt|LEMD", 0},                      // case counts
      {"ADD|APT", 0},                           // the closing bar is needed
      {"ADD|APTX|", 0},
      {"ADD|FRQ|a|ADD|VOR|b", kFrqBit | kVorBit},
      {"", 0},
      // In a long line, at each multiple of 16 where blocks of 16 bytes
      // are searched, and at the line's end.
      {placed(32, "ADD|INT|", 67), kIntBit},
      {placed(0, "ADD|APT|", 80), kAptBit},
      {placed(16, "ADD|VOR|", 80), kVorBit},
      {placed(32, "ADD|NDB|", 80), kNdbBit},
      {placed(48, "ADD|FRQ|", 80), kFrqBit},
      {placed(64, "ADD|RWY|", 80), kRwyBit},
      {placed(59, "ADD|INT|", 67), kIntBit},
      {placed(32, "ADD|INT", 67), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RecordMarkers(c.line), c.want);
    // Each single-kind helper must agree with its bit of RecordMarkers. A line carrying both FRQ
    // and VOR sets both bits.
    EXPECT_EQ(IsAptRecord(c.line), (c.want & kAptBit) != 0);
    EXPECT_EQ(IsVorRecord(c.line), (c.want & kVorBit) != 0);
    EXPECT_EQ(IsNdbRecord(c.line), (c.want & kNdbBit) != 0);
    EXPECT_EQ(IsIntRecord(c.line), (c.want & kIntBit) != 0);
    EXPECT_EQ(IsFrqRecord(c.line), (c.want & kFrqBit) != 0);
    EXPECT_EQ(IsRwyRecord(c.line), (c.want & kRwyBit) != 0);
    EXPECT_EQ(IsConvertibleRecord(c.line), (c.want & kConvertibleBits) != 0);
  }
}

// A mark needs a bar on each side, so "A*|" at the very start is not one. Case counts here as
// well.
TEST(KindMarks, AreFoundAnywhereByExactBytes) {
  const struct {
    const char* description;
    bool apt, vor, ndb, intersection;
  } kCases[] = {
      {"MADRID|A*|ES|", true, false, false, false},
      {"|V*|", false, true, false, false},
      {"x|N*|y", false, false, true, false},
      {"|I*|", false, false, false, true},
      {"|a*|", false, false, false, false},
      {"A*|", false, false, false, false},
      {"|A*|x|I*|", true, false, false, true},
      {"", false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(HasAptKindMark(c.description), c.apt);
    EXPECT_EQ(HasVorKindMark(c.description), c.vor);
    EXPECT_EQ(HasNdbKindMark(c.description), c.ndb);
    EXPECT_EQ(HasIntKindMark(c.description), c.intersection);
  }
}

// Accented Latin-1 vowels fold to their base capital, ñ/Ñ to N and ç/Ç to S. Bytes outside the
// table, such as ü (0xFC), pass through unchanged.
TEST(FoldName, FoldsAccentsAndUpperCases) {
  const struct {
    const char* in;
    const char* want;
  } kCases[] = {
      {"", ""},
      {"Ca\xF1\xF3n", "CANON"},
      {"\xC0ger", "AGER"},
      {"Bar\xE7"
       "a",
       "BARSA"},
      {"G\xFC"
       "ell",
       "G\xFC"
       "ELL"},  // u with diaeresis is not folded
      {"a-3/b", "A-3/B"},
      {"ESPA\xD1"
       "A",
       "ESPANA"},
      {"MADRID|X,Y", "MADRID|X,Y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FoldName(c.in), c.want);
  }
}

// The expected result for each byte is built here, independently of FoldByte. Folding twice must
// give the same as folding once.
TEST(FoldName, MapsEveryByteByTheTable) {
  const std::string kA = "\xE1\xE0\xE2\xC1\xC0\xC2";
  const std::string kE = "\xE9\xE8\xEA\xC9\xC8\xCA";
  const std::string kI = "\xED\xEC\xEE\xCD\xCC\xCE";
  const std::string kO = "\xF3\xF2\xF4\xD3\xD2\xD4";
  const std::string kU = "\xFA\xF9\xFB\xDA\xD9\xDB";
  const std::string kN = "\xF1\xD1";
  const std::string kS = "\xE7\xC7";
  for (int i = 0; i < 256; ++i) {
    char c = static_cast<char>(i);
    char want = c;
    if (i >= 'a' && i <= 'z') want = static_cast<char>(i - 0x20);
    if (kA.find(c) != std::string::npos) want = 'A';
    if (kE.find(c) != std::string::npos) want = 'E';
    if (kI.find(c) != std::string::npos) want = 'I';
    if (kO.find(c) != std::string::npos) want = 'O';
    if (kU.find(c) != std::string::npos) want = 'U';
    if (kN.find(c) != std::string::npos) want = 'N';
    if (kS.find(c) != std::string::npos) want = 'S';
    std::string one(1, c);
    EXPECT_EQ(FoldName(one), std::string(1, want)) << i;
    EXPECT_EQ(FoldName(FoldName(one)), FoldName(one)) << i;
  }
}

// There are 17 lengths, 3 backgrounds, every position and 256 values. ASSERT stops at the first
// mismatch instead of reporting thousands.
TEST(FoldName, FoldsEveryByteAtEveryPlaceOfShortTexts) {
  // Short texts are folded a word at a time: every byte value at every
  // place, among bytes that fold ("a") and bytes that stay ("A", "\xFF").
  for (std::size_t length = 1; length <= 17; ++length) {
    for (char background : {'a', 'A', '\xFF'}) {
      for (std::size_t at = 0; at < length; ++at) {
        for (int i = 0; i < 256; ++i) {
          std::string text(length, background);
          text[at] = static_cast<char>(i);
          std::string want = text;
          // FoldByte applied to each byte alone is the reference the whole-text fold must match.
          for (char& c : want) c = FoldByte(c);
          ASSERT_EQ(FoldName(text), want) << length << " " << at << " " << i;
        }
      }
    }
  }
}

TEST(FoldName, FoldsTextsOfEveryLengthByteForByte) {
  // Texts of every length up to a few blocks, of letters, accented letters
  // and the bytes next to a..z, each folded as FoldByte folds it alone.
  const std::string kBytes = "`az{@AZ[\xE1\xD1\xE7\xFC\x80\xFF x,|";
  // A fixed seed makes the same texts on every run, so a failure can be reproduced.
  std::mt19937 random(1998);
  for (std::size_t length = 0; length <= 70; ++length) {
    for (int i = 0; i < 20; ++i) {
      std::string text;
      for (std::size_t k = 0; k < length; ++k) {
        // kBytes holds the neighbours of the letter ranges ('`', '{', '@', '['), where an
        // off-by-one range check would fold wrongly.
        text += kBytes[random() % kBytes.size()];
      }
      std::string want = text;
      for (char& c : want) c = FoldByte(c);
      ASSERT_EQ(FoldName(text), want) << length;
    }
  }
}

TEST(UpperAscii, ChangesOnlyAsciiLetters) {
  for (int i = 0; i < 256; ++i) {
    char c = static_cast<char>(i);
    char want = i >= 'a' && i <= 'z' ? static_cast<char>(i - 0x20) : c;
    // UpperAscii changes only a–z. Unlike FoldName it leaves 0xE1 alone, as the last check shows.
    EXPECT_EQ(UpperAscii(std::string(1, c)), std::string(1, want)) << i;
  }
  EXPECT_EQ(UpperAscii("abc\xE1"), "ABC\xE1");
}

}  // namespace corvane
