#include "general/channels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "general/platform.h"
#include "tests/caught_error.h"
#include "tests/memory_source.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

using Lines = std::vector<std::pair<std::string, bool>>;

// A way for an input to hand over its bytes: a file on disk, or bytes in
// memory read as a file or as a device would hand them, in reads of the
// given sizes (all that is asked for when there are none).
struct ReadWay {
  const char* name;
  bool from_disk;
  SourceMode mode;
  std::vector<std::size_t> read_sizes;
};

// Every way the line rules are checked in: the lines must not depend on it.
const std::vector<ReadWay>& ReadWays() {
  static const std::vector<ReadWay> kWays = {
      {"a file on disk", true, SourceMode::kFileLike, {}},
      {"file-like, whole reads", false, SourceMode::kFileLike, {}},
      {"device-like, whole reads", false, SourceMode::kDeviceLike, {}},
      {"device-like, a byte a read", false, SourceMode::kDeviceLike, {1}},
      {"file-like, 2 and 3 bytes a read", false, SourceMode::kFileLike, {2, 3}},
      {"device-like, reads across the buffer's edge",
       false,
       SourceMode::kDeviceLike,
       {kChannelBufferSize - 1, 5, kChannelBufferSize}},
  };
  return kWays;
}

// Reads the open input channel: every (line, at_end) up to the end flag,
// and one call more to see that the end stays; then closes it.
Lines ReadAll() {
  Lines lines;
  for (;;) {
    LineRead read = ReadNextLine();
    lines.emplace_back(std::string(read.line), read.at_end);
    if (read.at_end) break;
  }
  LineRead again = ReadNextLine();
  lines.emplace_back(std::string(again.line), again.at_end);
  CloseInput();
  return lines;
}

class ChannelsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetChannels(); }

  // Opens the input channel on `bytes`, which must outlive the reading, as
  // `way` hands them over.
  void OpenInputOn(const std::string& bytes, const ReadWay& way,
                   TextReading reading = TextReading::kWindows1252) {
    if (way.from_disk) {
      WriteFile(dir_.File("in.txt"), bytes);
      OpenInput(dir_.File("in.txt"), reading);
      return;
    }
    source_.emplace(bytes, way.mode, way.read_sizes);
    OpenInputFrom(*source_, reading);
  }

  TempDir dir_;
  std::optional<MemorySource> source_;
};

}  // namespace

TEST_F(ChannelsTest, ReadNextLineFollowsTheLineRules) {
  const struct {
    std::string bytes;
    Lines want;
  } kCases[] = {
      {"", {{"", true}, {"", true}}},
      {"\x1A", {{"", true}, {"", true}}},
      {"L1\r\nL2\r\n", {{"L1", false}, {"L2", false}, {"", true}, {"", true}}},
      {"L1\r\nL2", {{"L1", false}, {"L2", false}, {"", true}, {"", true}}},
      // A lone LF ends a line as CR LF and a lone CR do.
      {"L1\nL2\n", {{"L1", false}, {"L2", false}, {"", true}, {"", true}}},
      {"a\nb\r\n", {{"a", false}, {"b", false}, {"", true}, {"", true}}},
      {"\r\n\n", {{"", false}, {"", false}, {"", true}, {"", true}}},
      {"\n\r", {{"", false}, {"", false}, {"", true}, {"", true}}},
      {"x\n", {{"x", false}, {"", true}, {"", true}}},
      {"a\rb", {{"a", false}, {"b", false}, {"", true}, {"", true}}},
      {"\r\r\n", {{"", false}, {"", false}, {"", true}, {"", true}}},
      {"a\r\n\r\n", {{"a", false}, {"", false}, {"", true}, {"", true}}},
      // A Ctrl-Z ends the input when only Ctrl-Z, CR and LF follow it.
      {"L1\r\n\x1A", {{"L1", false}, {"", true}, {"", true}}},
      {"L1\x1A\r\n\x1A\x1A", {{"L1", false}, {"", true}, {"", true}}},
      {"\r\n\x1A\r\n", {{"", false}, {"", true}, {"", true}}},
      {"L1\x1A\n\x1A\r", {{"L1", false}, {"", true}, {"", true}}},
      // Any other Ctrl-Z is a byte of its line.
      {"ab\x1A"
       "cd\r\n",
       {{"ab\x1A"
         "cd",
         false},
        {"", true},
        {"", true}}},
      {"L1\x1A\r\nL2\r\n\x1A",
       {{"L1\x1A", false}, {"L2", false}, {"", true}, {"", true}}},
      {"\x1A\x1A\r\n\x1A\nx",
       {{"\x1A\x1A", false},
        {"\x1A", false},
        {"x", false},
        {"", true},
        {"", true}}},
      {"\x1Ax", {{"\x1Ax", false}, {"", true}, {"", true}}},
      {std::string("a\0b\r\n", 5),
       {{std::string("a\0b", 3), false}, {"", true}, {"", true}}},
      {"\xEF\xBB\xBFx\r\n", {{"\xEF\xBB\xBFx", false}, {"", true}, {"", true}}},
  };
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    for (const auto& c : kCases) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes));
      OpenInputOn(c.bytes, way);
      EXPECT_EQ(ReadAll(), c.want);
    }
  }
}

// An input read undecided is read byte for byte while the channel finds
// out how it is to be read: as UTF-8 when it begins with the byte order
// mark, or when it is valid UTF-8 with a character of two bytes or more;
// otherwise byte for byte. Read so, a UTF-8 input's lines hold each
// character as its Windows-1252 byte, without the mark.
TEST_F(ChannelsTest, ReadsAUtf8InputAsTheWindows1252TextItHolds) {
  const std::string edge(kChannelBufferSize - 1, 'x');
  const std::string mark = "\xEF\xBB\xBF";
  const TextReading kUtf8 = TextReading::kUtf8;
  const TextReading k1252 = TextReading::kWindows1252;
  const struct {
    std::string bytes;
    TextReading found;
    Lines want;  // the lines as read in the reading found
  } kCases[] = {
      // Valid, with characters of two bytes.
      {"ESPA\xC3\x91"
       "A\r\nC\xC3\xA1"
       "diz",
       kUtf8,
       {{"ESPA\xD1"
         "A",
         false},
        {"C\xE1"
         "diz",
         false},
        {"", true}}},
      // With the mark, which is left out.
      {mark + "ESPA\xC3\x91"
              "A\r\n",
       kUtf8,
       {{"ESPA\xD1"
         "A",
         false},
        {"", true}}},
      {mark + "ABC\r\n", kUtf8, {{"ABC", false}, {"", true}}},
      // The mark alone, or before the end mark, is an empty input.
      {mark, kUtf8, {{"", true}}},
      {mark + "\x1A\r\n", kUtf8, {{"", true}}},
      {mark + "\r\n", kUtf8, {{"", false}, {"", true}}},
      // Only the mark at the start is left out.
      {"a" + mark, kUtf8, {{"a?", false}, {"", true}}},
      // ASCII reads the same either way.
      {"ABC\r\nDEF", k1252, {{"ABC", false}, {"DEF", false}, {"", true}}},
      // Windows-1252 accents are not UTF-8: byte for byte.
      {"ESPA\xD1"
       "A\r\nC\xE1"
       "diz\r\n",
       k1252,
       {{"ESPA\xD1"
         "A",
         false},
        {"C\xE1"
         "diz",
         false},
        {"", true}}},
      // One invalid sequence anywhere makes the whole input byte for byte.
      {"C\xC3\xA1"
       "diz\r\nM\xE1laga",
       k1252,
       {{"C\xC3\xA1"
         "diz",
         false},
        {"M\xE1laga", false},
        {"", true}}},
      {"\xC3\xB1\xC3", k1252, {{"\xC3\xB1\xC3", false}, {"", true}}},
      {"\xC3\xB1\xC3\x1A", k1252, {{"\xC3\xB1\xC3", false}, {"", true}}},
      {"\xC3\r\n\xB1", k1252, {{"\xC3", false}, {"\xB1", false}, {"", true}}},
      {"\xC0\xAF \xC3\xB1", k1252, {{"\xC0\xAF \xC3\xB1", false}, {"", true}}},
      {"\xED\xA0\x80", k1252, {{"\xED\xA0\x80", false}, {"", true}}},
      {"\xF4\x90\x80\x80", k1252, {{"\xF4\x90\x80\x80", false}, {"", true}}},
      // After the mark, a byte that begins no valid character stays as it
      // is, and the reading goes on with the next one.
      {mark + "\xC3\xB1\xFF\xC3(\xE2\x82\r\n\xC3\xA1\xED\xA0\x80",
       kUtf8,
       {{"\xF1\xFF\xC3(\xE2\x82", false},
        {"\xE1\xED\xA0\x80", false},
        {"", true}}},
      // A character of four bytes, and others that Windows-1252 lacks.
      {"\xF0\x9F\x98\x80x\xC4\x80\xE2\x86\x92\xEF\xBB\xBF\xC2\x80",
       kUtf8,
       {{"?x????", false}, {"", true}}},
      // The euro sign and the other characters at 0x80..0x9F; the places
      // that Windows-1252 leaves free are the C1 controls of the same
      // number.
      {"\xE2\x82\xAC \xE2\x80\x9C\xC5\xA0\xC5\xB8\xE2\x84\xA2\xC6\x92"
       "\xC2\x81\xC2\x9D",
       kUtf8,
       {{"\x80 \x93\x8A\x9F\x99\x83\x81\x9D", false}, {"", true}}},
      // U+00A0..U+00FF are the bytes of the same number.
      {"\xC2\xA0\xC2\xB0\xC3\x80\xC3\xBF",
       kUtf8,
       {{"\xA0\xB0\xC0\xFF", false}, {"", true}}},
      // Characters cut at the buffer's edge, a line end and an end mark
      // after them.
      {edge + "\xC3\x91\r\nx",
       kUtf8,
       {{edge + "\xD1", false}, {"x", false}, {"", true}}},
      {edge.substr(1) + "\xE2\x82\xAC\r\n\x1A",
       kUtf8,
       {{edge.substr(1) + "\x80", false}, {"", true}}},
      {edge + "\xF0\x9F\x98\x80", kUtf8, {{edge + "?", false}, {"", true}}},
      // A DEL is ASCII, in the last block too.
      {"\xC3\xA9\x7F", kUtf8, {{"\xE9\x7F", false}, {"", true}}},
      {edge + "\xC3\xA9" + std::string(70, 'x') + "\x7F",
       kUtf8,
       {{edge + "\xE9" + std::string(70, 'x') + "\x7F", false}, {"", true}}},
      {edge + "\xC3", k1252, {{edge + "\xC3", false}, {"", true}}},
      {edge + "\xC3x\xC3\xB1",
       k1252,
       {{edge + "\xC3x\xC3\xB1", false}, {"", true}}},
  };
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    for (const auto& c : kCases) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
      // Undecided, the lines are those of the bytes as they are.
      OpenInputOn(c.bytes, way);
      Lines bytes = ReadAll();
      OpenInputOn(c.bytes, way, TextReading::kUndecided);
      EXPECT_EQ(ReadAll(), bytes);
      EXPECT_EQ(InputReadingFound(), c.found);
      OpenInputOn(c.bytes, way, c.found);
      Lines got = ReadAll();
      got.pop_back();  // the extra call at the end
      EXPECT_EQ(got, c.want);
    }
  }
}

// The bytes of `text` as UTF-16 after its mark, little- or big-endian.
std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// An input that begins with the UTF-16 mark is read, undecided or as
// UTF-16, as the Windows-1252 text it holds, before its lines are cut;
// what has no Windows-1252 byte is '?', counted.
TEST_F(ChannelsTest, ReadsAUtf16InputAsTheWindows1252TextItHolds) {
  const std::u16string edge(2047, u'x');  // 4094 bytes after the mark
  const struct {
    std::u16string text;
    std::string odd_end;  // a byte after the text's units
    Lines want;
    std::uint64_t unmapped;
  } kCases[] = {
      {u"ESPA\u00D1A\r\nC\u00E1diz\nx\ry",
       "",
       {{"ESPA\xD1"
         "A",
         false},
        {"C\xE1"
         "diz",
         false},
        {"x", false},
        {"y", false},
        {"", true}},
       0},
      {u"", "", {{"", true}}, 0},
      {u"ABC\r\n\x1A\r\n", "", {{"ABC", false}, {"", true}}, 0},
      {u"A\x1A"
       u"B",
       "",
       {{"A\x1A"
         "B",
         false},
        {"", true}},
       0},
      // The characters of 0x80..0x9F; a "?" of the text is no loss.
      {u"\u20AC\u201C\u0178\u2122?",
       "",
       {{"\x80\x93\x9F\x99?", false}, {"", true}},
       0},
      // A pair of surrogates is one character; a lone half, an arrow, a
      // character past U+FFFF and an odd last byte are each one "?".
      {u"a\U0001F6E9b\u2192", "", {{"a?b?", false}, {"", true}}, 2},
      {u"\xD83Dx\xDC00y", "", {{"?x?y", false}, {"", true}}, 2},
      {u"ab\xD83D", "", {{"ab?", false}, {"", true}}, 1},
      {u"ab\xD83D", "Z", {{"ab??", false}, {"", true}}, 2},
      {u"ab", "Z", {{"ab?", false}, {"", true}}, 1},
      // A pair and a line end across the edge of the raw reads.
      {edge + u"\U0001F6E9\r\n\u00F1",
       "",
       {{std::string(2047, 'x') + "?", false}, {"\xF1", false}, {"", true}},
       1},
      {edge + u"a\r\n\u00F1",
       "",
       {{std::string(2047, 'x') + "a", false}, {"\xF1", false}, {"", true}},
       0},
  };
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
      for (const auto& c : kCases) {
        const std::string bytes = Utf16(c.text, big_endian) + c.odd_end;
        SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 40)));
        OpenInputOn(bytes, way, TextReading::kUndecided);
        Lines undecided = ReadAll();
        undecided.pop_back();
        EXPECT_EQ(undecided, c.want);
        EXPECT_EQ(InputReadingFound(), TextReading::kUtf16);
        OpenInputOn(bytes, way, TextReading::kUtf16);
        Lines got = ReadAll();
        got.pop_back();  // the extra call at the end
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(UnmappedCharacters(), c.unmapped);
      }
    }
  }
  // Without the mark, the UTF-16 reading is byte for byte.
  for (const ReadWay& way : ReadWays()) {
    const std::string bytes("A\0B\0\r\0", 6);
    OpenInputOn(bytes, way, TextReading::kUndecided);
    const Lines plain = ReadAll();
    EXPECT_EQ(plain[0].first, std::string("A\0B\0", 4));
    EXPECT_EQ(InputReadingFound(), TextReading::kWindows1252);
    OpenInputOn(bytes, way, TextReading::kUtf16);
    EXPECT_EQ(ReadAll(), plain);
  }
}

// Read as UTF-8, the line that the search for a byte finds is read as
// ReadNextLine reads it; blocks hold the bytes as they stand, without the
// mark.
TEST_F(ChannelsTest, TheUtf8ReadingLeavesOutTheMarkWhateverReadsIt) {
  const std::string bytes =
      "\xEF\xBB\xBF"
      "a\xC3\xB1\r\nb,\xC3\xB1\r\nc\xC3\xA1";
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    OpenInputOn(bytes, way, TextReading::kUtf8);
    EXPECT_EQ(ReadNextLineHolding(',').line, "b,\xF1");
    EXPECT_EQ(ReadNextLine().line, "c\xE1");
    CloseInput();
    OpenInputOn(bytes, way, TextReading::kUtf8);
    std::string rest;
    for (std::string_view block = ReadNextBlock(); !block.empty();
         block = ReadNextBlock()) {
      rest += block;
    }
    EXPECT_EQ(rest, bytes.substr(3));
    CloseInput();
  }
}

// After some lines, the rest of the input in blocks: every byte before the
// Ctrl-Z that ends the input, line ends and other Ctrl-Z included, then the
// empty text for good.
TEST_F(ChannelsTest, ReadNextBlockReadsTheRestUpToTheEndMark) {
  const std::string big(2 * kChannelBufferSize + 3, 'b');
  const struct {
    std::string bytes;
    std::string want;
  } kCases[] = {
      {"first\r\nsecond\rthird\n", "second\rthird\n"},
      {"first\r\n" + big + "\r\nlast", big + "\r\nlast"},
      {"first\r\nx\r\ny\x1A"
       "z",
       "x\r\ny\x1A"
       "z"},
      {"first\r\nx\r\ny\x1A\r\n\x1A", "x\r\ny"},
      {"first\r\n\x1A\n", ""},
      {"first\r\n", ""},
  };
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    for (const auto& c : kCases) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
      OpenInputOn(c.bytes, way);
      EXPECT_EQ(ReadNextLine().line, "first");
      std::string rest;
      for (std::string_view block = ReadNextBlock(); !block.empty();
           block = ReadNextBlock()) {
        rest += block;
      }
      EXPECT_EQ(rest, c.want);
      EXPECT_TRUE(ReadNextBlock().empty());
      EXPECT_TRUE(ReadNextLine().at_end);
      CloseInput();
    }
  }
  EXPECT_EQ(CaughtError([] { ReadNextBlock(); }).code, kNotOpenForReading);
}

// Lines longer than the read buffer, and line ends that fall on its edges.
TEST_F(ChannelsTest, ReadNextLineReadsLinesAcrossBufferEdges) {
  const std::size_t kEdge = kChannelBufferSize;
  std::vector<std::string> lines;
  std::string bytes;
  for (std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{300}, kEdge - 1, kEdge - 2,
        kEdge, 3 * kEdge + 5, std::size_t{7}}) {
    lines.push_back(std::string(length, static_cast<char>('a' + length % 26)));
    bytes += lines.back() + (length % 2 ? "\r" : "\r\n");
  }
  Lines want;
  for (const std::string& line : lines) want.emplace_back(line, false);
  want.emplace_back("", true);
  want.emplace_back("", true);
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    OpenInputOn(bytes, way);
    EXPECT_EQ(ReadAll(), want);
  }

  const std::string edge(kEdge - 1, 'x');
  const std::string end_marks(kEdge + 10, '\n');
  const struct {
    std::string bytes;
    Lines want;
  } kCases[] = {
      // A CR as the last byte of a buffer, its LF the first of the next.
      {edge + "\r\ny\r\n", {{edge, false}, {"y", false}, {"", true}}},
      // A LF there.
      {edge + "\ny\n", {{edge, false}, {"y", false}, {"", true}}},
      // A lone CR there, and the final Ctrl-Z as the first byte of the next.
      {edge + "\r\x1A", {{edge, false}, {"", true}}},
      // A Ctrl-Z there with text in the next buffer: a byte of its line.
      {edge + "\r\x1A"
              "y",
       {{edge, false},
        {"\x1A"
         "y",
         false},
        {"", true}}},
      {edge + "xy\x1A"
              "z\r\n",
       {{edge + "xy\x1A"
                "z",
         false},
        {"", true}}},
      // The final Ctrl-Z in a later buffer ends a line begun in an earlier
      // one.
      {edge + "xy\x1A\r\n", {{edge + "xy", false}, {"", true}}},
      // A Ctrl-Z whose end marks run on past the next buffer: the text
      // behind them, or the end of the file, decides.
      {"a\x1A" + end_marks + "b",
       [&] {
         Lines run = {{"a\x1A", false}};
         for (std::size_t i = 1; i < end_marks.size(); ++i) {
           run.emplace_back("", false);
         }
         run.emplace_back("b", false);
         run.emplace_back("", true);
         return run;
       }()},
      {"a\x1A" + end_marks, {{"a", false}, {"", true}}},
      {"a\r\n" + edge + "\r\nb\x1A",
       {{"a", false}, {edge, false}, {"b", false}, {"", true}}},
  };
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    for (const auto& c : kCases) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
      OpenInputOn(c.bytes, way);
      Lines got = ReadAll();
      got.pop_back();  // the extra call at the end
      EXPECT_EQ(got, c.want);
    }
  }
}

// Reading on to the next line that holds a comma passes over the lines in
// between, wherever they and their line ends fall, and leaves the input at
// the start of the next line: the line holding it, then the one after it,
// up to the end.
TEST_F(ChannelsTest, ReadNextLineHoldingPassesOverTheLinesWithout) {
  const std::size_t kEdge = kChannelBufferSize;
  const std::string edge(kEdge - 1, 'x');
  const std::string end = "(end)";
  const struct {
    std::string bytes;
    std::vector<std::string> want;  // holding, then next, by turns
  } kCases[] = {
      {"a\r\nb,c\r\nd\r\ne,f\r\ng", {"b,c", "d", "e,f", "g", end}},
      {"a\r\nb,c", {"b,c", end}},
      {"no comma\r\nat all\r\n", {end}},
      {",\n\n,x\r", {",", "", ",x", end}},
      // A CR at the buffer's edge, its LF at the start of the next one.
      {edge + "\r\n,y\r\nz", {",y", "z", end}},
      {edge + "\r,y\rz", {",y", "z", end}},
      {edge + "\r\nq\r\n,", {",", end}},
      // A line across the edge, with its comma on either side.
      {std::string(kEdge - 3, 'x') + "ab,cd\r\nq",
       {std::string(kEdge - 3, 'x') + "ab,cd", "q", end}},
      {"a,b" + std::string(kEdge, 'x') + "\nq",
       {"a,b" + std::string(kEdge, 'x'), "q", end}},
      // A long line without one, then a line with one.
      {std::string(2 * kEdge + 7, 'x') + "\r\n,\r\nq", {",", "q", end}},
      // The end mark ends the search; any other Ctrl-Z is a byte.
      {"a\r\n,b\x1A\r\n", {",b", end}},
      {"a\x1A,b\r\n\x1A,c", {"a\x1A,b", "\x1A,c", end}},
      {"a\r\n\x1A,", {"\x1A,", end}},
  };
  for (const ReadWay& way : ReadWays()) {
    SCOPED_TRACE(way.name);
    for (const auto& c : kCases) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
      OpenInputOn(c.bytes, way);
      std::vector<std::string> got;
      for (bool holding = true;; holding = !holding) {
        LineRead read = holding ? ReadNextLineHolding(',') : ReadNextLine();
        got.push_back(read.at_end ? end : std::string(read.line));
        if (read.at_end) break;
      }
      EXPECT_EQ(got, c.want);
      EXPECT_TRUE(ReadNextLineHolding(',').at_end);
      CloseInput();
    }
  }
  EXPECT_EQ(CaughtError([] { ReadNextLineHolding(','); }).code,
            kNotOpenForReading);
}

TEST_F(ChannelsTest, ReadingAClosedInputFailsWith104) {
  IoError error = CaughtError([] { ReadNextLine(); });
  EXPECT_EQ(error.code, kNotOpenForReading);
  EXPECT_FALSE(error.os_number);

  // Closed by CloseChannels at the end of a pass, the input reads no more.
  WriteFile(dir_.File("in.txt"), "a\r\nb\r\n");
  OpenInput(dir_.File("in.txt"));
  CreateOutput(dir_.File("out.txt"));
  EXPECT_EQ(ReadNextLine().line, "a");
  CloseChannels();
  EXPECT_EQ(CaughtError([] { ReadNextLine(); }).code, kNotOpenForReading);
  EXPECT_EQ(CaughtError([] { ReadNextBlock(); }).code, kNotOpenForReading);
}

// An input that cannot be opened fails the opening itself, as a read of
// the closed channel would, named; the channel stays closed.
TEST_F(ChannelsTest, OpeningAMissingInputFailsNamed) {
  const std::string missing = dir_.File("missing.txt");
  IoError error = CaughtError([&] { OpenInput(missing); });
  EXPECT_EQ(error.code, kNotOpenForReading);
  EXPECT_FALSE(error.os_number);
  EXPECT_EQ(error.cause, FailureCause::kMissingInput);
  EXPECT_EQ(error.step, FailedStep::kRead);
  EXPECT_EQ(error.file, missing);
  EXPECT_EQ(CaughtError([] { ReadNextLine(); }).code, kNotOpenForReading);
}

// A failure of creating or writing a channel's file names it as the caller
// did, with what was being done.
TEST_F(ChannelsTest, FailuresNameTheFileAndTheStep) {
  IoError error = CaughtError(
      [&] { CreateOutput(dir_.File("no-such-folder") + "/out.txt"); });
  EXPECT_EQ(error.cause, FailureCause::kNoSuchFolder);
  EXPECT_EQ(error.step, FailedStep::kCreate);
  EXPECT_EQ(error.file, dir_.File("no-such-folder") + "/out.txt");
  ResetChannels();

  error = CaughtError([] { CreateOutput(std::string_view("a\0b", 3)); });
  EXPECT_EQ(error.cause, FailureCause::kInvalidName);
  EXPECT_EQ(error.step, FailedStep::kCreate);
  ResetChannels();

  WriteFile(dir_.File("in.txt"), "a\r\n");
  OpenInput(dir_.File("in.txt"));
  error = CaughtError([&] { CreateOutput(dir_.File("in.txt")); });
  EXPECT_EQ(error.cause, FailureCause::kIsTheInput);
  EXPECT_EQ(error.file, dir_.File("in.txt"));
  ResetChannels();
}

TEST_F(ChannelsTest, InputExistsOnlyForReadableFiles) {
  WriteFile(dir_.File("in.txt"), "x");
  std::filesystem::create_directory(dir_.File("folder"));
  EXPECT_TRUE(InputExists(dir_.File("in.txt")));
  EXPECT_TRUE(InputExists(kNullDevice));
  EXPECT_FALSE(InputExists(""));
  EXPECT_FALSE(InputExists(dir_.File("missing")));
  EXPECT_FALSE(InputExists(dir_.File("folder")));
  EXPECT_FALSE(InputExists(dir_.File("no-folder/in.txt")));
  EXPECT_FALSE(InputExists(std::string("in\0.txt", 7)));
}

TEST_F(ChannelsTest, WriteLineAddsCrLfAndNothingElse) {
  CreateOutput(dir_.File("out.txt"));
  WriteLine(Channel::kOutput, "a");
  WriteLine(Channel::kOutput, "");
  WriteLine(Channel::kOutput, "b\rc\nd");
  WriteLine(Channel::kOutput, std::string(100000, 'z'));
  WriteLine(Channel::kOutput, std::string("\0\xFF", 2));
  CloseChannels();
  EXPECT_EQ(ReadFile(dir_.File("out.txt")),
            "a\r\n\r\nb\rc\nd\r\n" + std::string(100000, 'z') + "\r\n" +
                std::string("\0\xFF\r\n", 4));
}

// Lines put into the output buffer's room come out as WriteLine writes
// them, in order with written lines, across the buffer's edges.
TEST_F(ChannelsTest, OutputLineRoomWritesLinesAsWriteLineDoes) {
  EXPECT_EQ(CaughtError([] { OutputLineRoom(1); }).code, kNotOpenForWriting);
  CreateOutput(dir_.File("out.txt"));
  std::string want;
  // Lengths that fill the buffer to one byte short of a line, exactly, and
  // one byte over, then one too long for any buffer.
  for (std::size_t length :
       {std::size_t{0}, std::size_t{5}, kChannelBufferSize - 12, std::size_t{3},
        kChannelBufferSize - 2, std::size_t{1}, kChannelBufferSize - 1,
        kChannelBufferSize - 2, std::size_t{7}}) {
    std::string line(length, static_cast<char>('a' + length % 26));
    if (char* room = OutputLineRoom(line.size())) {
      std::copy(line.begin(), line.end(), room);
    } else {
      WriteLine(Channel::kOutput, line);
    }
    WriteLine(Channel::kOutput, "w");
    want += line + "\r\nw\r\n";
  }
  EXPECT_EQ(OutputLineRoom(kChannelBufferSize - 1), nullptr);
  CloseChannels();
  EXPECT_EQ(ReadFile(dir_.File("out.txt")), want);
}

// A line written in a room asked for with more bytes than it takes ends
// where the writer says, across the buffer's edges too.
TEST_F(ChannelsTest, OutputRoomEndsLinesWhereTheyEnd) {
  EXPECT_EQ(CaughtError([] { OutputRoom(1); }).code, kNotOpenForWriting);
  CreateOutput(dir_.File("out.txt"));
  std::string want;
  const struct {
    std::size_t most;
    std::size_t length;
  } kLines[] = {
      {10, 0},  {kChannelBufferSize - 12, kChannelBufferSize - 40},
      {50, 50}, {kChannelBufferSize - 2, 3},
      {40, 39}, {kChannelBufferSize - 2, kChannelBufferSize - 2},
      {8, 2},
  };
  for (const auto& l : kLines) {
    std::string line(l.length, static_cast<char>('a' + l.length % 26));
    char* room = OutputRoom(l.most);
    ASSERT_NE(room, nullptr);
    EndOutputLine(std::copy(line.begin(), line.end(), room));
    WriteLine(Channel::kOutput, "w");
    want += line + "\r\nw\r\n";
  }
  EXPECT_EQ(OutputRoom(kChannelBufferSize - 1), nullptr);
  CloseChannels();
  EXPECT_EQ(ReadFile(dir_.File("out.txt")), want);
}

TEST_F(ChannelsTest, CreateOutputTruncatesAnExistingFile) {
  WriteFile(dir_.File("out.txt"), "old content that is long");
  CreateOutput(dir_.File("out.txt"));
  WriteLine(Channel::kOutput, "new");
  CloseChannels();
  EXPECT_EQ(ReadFile(dir_.File("out.txt")), "new\r\n");
}

// The output and the side file take their names only when CloseChannels
// has written everything; until then, and for good when the run is
// dropped, each name holds what it held before, and a new name stays
// absent.
TEST_F(ChannelsTest, OutputsTakeTheirNamesOnlyWhenClosed) {
  for (bool closed : {true, false}) {
    for (bool had_old : {true, false}) {
      SCOPED_TRACE(std::string(closed ? "closed" : "dropped") +
                   (had_old ? ", old files" : ", new names"));
      TempDir dir;
      if (had_old) {
        WriteFile(dir.File("out.txt"), "old output");
        WriteFile(dir.File("side.txt"), "old side file");
      }
      auto expect_old = [&] {
        EXPECT_EQ(FileExists(dir.File("out.txt")), had_old);
        EXPECT_EQ(FileExists(dir.File("side.txt")), had_old);
        if (had_old) {
          EXPECT_EQ(ReadFile(dir.File("out.txt")), "old output");
          EXPECT_EQ(ReadFile(dir.File("side.txt")), "old side file");
        }
      };
      OpenInput(kNullDevice);
      CreateOutput(dir.File("out.txt"));
      CreateSideFile(dir.File("side.txt"));
      WriteLine(Channel::kOutput, std::string(kChannelBufferSize * 2, 'o'));
      WriteLine(Channel::kSideFile, std::string(kChannelBufferSize * 2, 's'));
      expect_old();
      if (closed) {
        CloseChannels();
        EXPECT_EQ(ReadFile(dir.File("out.txt")),
                  std::string(kChannelBufferSize * 2, 'o') + "\r\n");
        EXPECT_EQ(ReadFile(dir.File("side.txt")),
                  std::string(kChannelBufferSize * 2, 's') + "\r\n");
      } else {
        DiscardOutputs();
        expect_old();
      }
      // No temporary file is left.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                              std::filesystem::directory_iterator()),
                closed || had_old ? 2 : 0);
      ResetChannels();
    }
  }
}

TEST_F(ChannelsTest, CreateOutputReportsTheCondition) {
  std::filesystem::create_directory(dir_.File("folder"));
  WriteFile(dir_.File("file"), "x");
  const struct {
    std::string name;
    int code;
    bool os_number;
  } kCases[] = {
      {dir_.File("no-folder/out.txt"), kInvalidFilename, false},
      {dir_.File("file/out.txt"), kInvalidFilename, false},
      {dir_.File("folder"), kFileAccessDenied, false},
      {dir_.File("folder/"), kFileAccessDenied, false},
      {"", kInvalidFilename, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    IoError error = CaughtError([&] { CreateOutput(c.name); });
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.os_number, c.os_number);
  }
  EXPECT_FALSE(FileExists(dir_.File("no-folder")));
}

// The output may not be the input, however it is named; the input stays
// as it was.
TEST_F(ChannelsTest, CreateOutputOnTheOpenInputFailsBeforeChangingIt) {
  const std::string input = dir_.File("in.txt");
  WriteFile(input, "ADD|APT|x\r\n");
  std::filesystem::create_hard_link(input, dir_.File("hard"));
  for (const std::string& name :
       {input, dir_.File("hard"), dir_.File("./in.txt")}) {
    SCOPED_TRACE(name);
    OpenInput(input);
    IoError error = CaughtError([&] { CreateOutput(name); });
    EXPECT_EQ(error.code, platform::kHeldFileError);
    EXPECT_TRUE(error.os_number);
    ResetChannels();
    EXPECT_EQ(ReadFile(input), "ADD|APT|x\r\n");
  }
}

TEST_F(ChannelsTest, CreateSideFileOnTheOutputFails) {
  OpenInput(kNullDevice);
  CreateOutput(dir_.File("Resto.TXT"));
  WriteLine(Channel::kOutput, "kept");
  IoError error = CaughtError([&] { CreateSideFile(dir_.File("Resto.TXT")); });
  EXPECT_EQ(error.code, platform::kHeldFileError);
  EXPECT_TRUE(SideFileCreated());
}

// A file that another holder keeps for writing is missing to the probe
// and cannot be created as an output.
TEST_F(ChannelsTest, AFileLockedForWritingIsHeld) {
  const std::string name = dir_.File("out.txt");
  WriteFile(name, "theirs");
  {
    FileHolder holder(name);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(InputExists(name));
    IoError error = CaughtError([&] { CreateOutput(name); });
    EXPECT_EQ(error.code, platform::kHeldFileError);
    EXPECT_TRUE(error.os_number);
  }
  EXPECT_EQ(ReadFile(name), "theirs");
  EXPECT_TRUE(InputExists(name));
}

TEST_F(ChannelsTest, SideFileIsClosedOnlyWhenCreated) {
  OpenInput(kNullDevice);
  CreateOutput(dir_.File("out.txt"));
  EXPECT_FALSE(SideFileCreated());
  CreateSideFile(dir_.File("side.txt"));
  EXPECT_TRUE(SideFileCreated());
  WriteLine(Channel::kSideFile, "FRQ");
  CloseChannels();
  EXPECT_EQ(ReadFile(dir_.File("side.txt")), "FRQ\r\n");
}

}  // namespace corvane
