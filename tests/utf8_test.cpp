#include "general/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/plain_rules.h"

namespace corvane {

namespace {

// UTF-8 texts at the edges of the rules: every length of character, the
// least and greatest values of each, overlong forms, surrogates, values
// past U+10FFFF, bytes that begin nothing, and characters cut short.
const std::string_view kTexts[] = {
    "",
    "plain ASCII, \x1A and \r\n",
    "\xC3\xB1",
    "\xC2\x80\xDF\xBF",
    "\xE0\xA0\x80\xEF\xBF\xBF",
    "\xED\x9F\xBF\xEE\x80\x80",
    "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
    "\xEF\xBB\xBF",
    "\xC3",
    "\xC3\xB1\xC3",
    "a\xE2\x82",
    "\xE2\x82\xAC\xE2\x82 x",
    "\xF0\x9F\x98",
    "\x80",
    "\xC3\xB1\xBF",
    "\xC0\x80",
    "\xC1\xBF",
    "\xE0\x9F\xBF",
    "\xF0\x8F\xBF\xBF",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xF8\x88\x80\x80\x80",
    "\xFE\xFF",
    "\xC3\x28",
    "\xE2\x28\xA1",
    "\xC3\r\n\xB1",
    "\xC3\xA9\x7F",
    "\xC3\xA9 a DEL at the end of a text of more than one block \x7F",
};

Utf8Check CheckedInPieces(std::string_view text, std::size_t piece) {
  Utf8Check check;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    CheckUtf8(check, text.substr(at, piece));
  }
  return check;
}

}  // namespace

// Whether bytes are UTF-8 does not depend on where they are cut into
// pieces: a character cut at a piece's edge is checked in the next.
TEST(Utf8, CheckFindsUtf8TextInAnyPieces) {
  for (std::string_view text : kTexts) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    const bool want = IsPlainMultibyteUtf8(text);
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
      EXPECT_EQ(IsMultibyteUtf8(CheckedInPieces(text, piece)), want) << piece;
    }
    // And behind a long ASCII text, which is passed over many bytes a step.
    const std::string behind = std::string(70, 'a') + std::string(text);
    EXPECT_EQ(IsMultibyteUtf8(CheckedInPieces(behind, 33)), want);
    EXPECT_EQ(IsMultibyteUtf8(CheckedInPieces(behind, behind.size())), want);
  }
  EXPECT_FALSE(IsMultibyteUtf8(Utf8Check()));
}

TEST(Utf8, ReadsEachCharacterAsItsWindows1252Byte) {
  for (std::string_view text : kTexts) {
    for (const std::string& in :
         {std::string(text), std::string(40, 'b') + std::string(text) + "z"}) {
      SCOPED_TRACE(::testing::PrintToString(in));
      std::string read = in;
      read.resize(Utf8ToWindows1252(read.data(), read.size()));
      EXPECT_EQ(read, PlainUtf8ToWindows1252(in));
    }
  }
}

// Every Windows-1252 byte written as UTF-8 reads back as itself, the euro
// sign and the other characters at 0x80..0x9F among them.
TEST(Utf8, EveryWindows1252ByteComesBackFromItsUtf8Form) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    all += byte;
    EXPECT_EQ(Windows1252ByteOf(PlainCharacterOf(byte)), byte) << b;
  }
  std::string utf8 = Windows1252ToUtf8(all);
  utf8.resize(Utf8ToWindows1252(utf8.data(), utf8.size()));
  EXPECT_EQ(utf8, all);
  EXPECT_EQ(Windows1252ByteOf(0x20AC), '\x80');
  EXPECT_EQ(Windows1252ByteOf(0x0080), '?');
  EXPECT_EQ(Windows1252ByteOf(0x0100), '?');
  EXPECT_EQ(Windows1252ByteOf(0xFEFF), '?');
  EXPECT_EQ(Windows1252ByteOf(0x1F600), '?');
}

}  // namespace corvane

namespace corvane {

// Each character that Windows-1252 lacks is counted once, whatever its
// length; a "?" of the text itself and a byte kept as it is are not.
TEST(Utf8ToWindows1252, CountsTheCharactersItMadeQuestionMarks) {
  std::string text =
      "?a\xE2\x86\x92"
      "b\xC3\xB1\xF0\x9F\x9B\xA9\xC4\x80\xFF\xE2\x82\xAC";
  std::uint64_t unmapped = 0;
  text.resize(Utf8ToWindows1252(text.data(), text.size(), unmapped));
  EXPECT_EQ(text, "?a?b\xF1??\xFF\x80");
  EXPECT_EQ(unmapped, 3u);
}

}  // namespace corvane

namespace corvane {

// The program's text for a terminal or a console: every Windows-1252 byte
// becomes its own character, in UTF-8 and in UTF-16 alike, the free places
// as C1 controls; ASCII, CR LF among it, stays as it is.
TEST(Windows1252AsUnicode, EveryByteBecomesItsCharacter) {
  std::string all;
  std::u16string wide;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    all += byte;
    wide += static_cast<char16_t>(PlainCharacterOf(byte));
    EXPECT_EQ(CharacterOfWindows1252(byte), PlainCharacterOf(byte)) << b;
  }
  EXPECT_EQ(Windows1252AsUtf8(all), Windows1252ToUtf8(all));
  EXPECT_EQ(Windows1252AsUtf16(all), wide);
  const struct {
    std::string_view text;
    std::string_view utf8;
  } kRows[] = {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"seg\xFAn", "seg\xC3\xBAn"},
      {"Ning\xFAn punto, l\xEDnea, car\xE1"
       "cter",
       "Ning\xC3\xBAn punto, l\xC3\xADnea, car\xC3\xA1"
       "cter"},
      {"\x80 \x81 \x9F \xA0 \xFF",
       "\xE2\x82\xAC \xC2\x81 \xC5\xB8 \xC2\xA0 \xC3\xBF"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(Windows1252AsUtf8(row.text), row.utf8)
        << ::testing::PrintToString(std::string(row.text));
  }
}

}  // namespace corvane

namespace corvane {

// A line for a UTF-8 terminal may hold a name as the system gave it: its
// UTF-8 characters stay, and every other byte from 0x80 is a Windows-1252
// letter of the program's text.
TEST(Windows1252AsUtf8KeepingUtf8, KeepsUtf8AndTurnsTheRest) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } kRows[] = {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"Ning\xFAn punto convertido", "Ning\xC3\xBAn punto convertido"},
      {"No existe el fichero de entrada: p\xC3\xBA"
       "blica.txt",
       "No existe el fichero de entrada: p\xC3\xBA"
       "blica.txt"},
      {"l\xEDnea de \xE2\x82\xAC y \x80",
       "l\xC3\xADnea de \xE2\x82\xAC y \xE2\x82\xAC"},
      // Cut, overlong or lone: each byte a Windows-1252 letter.
      {"\xC3", "\xC3\x83"},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},
      {"\xF0\x9F\x9B\xA9!", "\xF0\x9F\x9B\xA9!"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(Windows1252AsUtf8KeepingUtf8(row.text), row.shown)
        << ::testing::PrintToString(std::string(row.text));
  }
  // Text of the program's own, long enough for the blocks of ASCII.
  const std::string line(200, 'a');
  EXPECT_EQ(Windows1252AsUtf8KeepingUtf8(line + "\xE1" + line),
            line + "\xC3\xA1" + line);
}

}  // namespace corvane
