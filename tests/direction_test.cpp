#include "general/direction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "general/channels.h"
#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/plain_rules.h"
#include "tests/test_util.h"

namespace corvane {

TEST(ScanDirection, FollowsTheRecordAndCoordinateFlags) {
  const struct {
    std::string bytes;
    Direction want;
  } kCases[] = {
      {"", Direction::NoConversion},
      {"// solo comentarios\r\n\r\n", Direction::NoConversion},
      {"ADD|FRQ|LEMD|TWR|118.150\r\nADD|RWY|LEMD|14L\r\n",
       Direction::NoConversion},
      {"OziExplorer Waypoint File Version 1.1 x\r\nWGS 84\r\nReserved 2\r\n"
       "garmin\r\n",
       Direction::NoConversion},
      {"ADD|APT|LEMD|ES|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998\r\n",
       Direction::RecordsToWaypoints},
      {"// ADD|INT|X\r\n", Direction::RecordsToWaypoints},
      {"-1,LEMD,40.471667,-3.560833,,0\r\n-1,BAD,95,0\r\n",
       Direction::WaypointsToRecords},
      {"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ES|\r\n",
       Direction::WaypointsToRecords},
      // A waypoint on the antimeridian or at a pole is a place; one beyond
      // is none.
      {"OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\n"
       "garmin\r\n-1,E180,1.000000,180.000000,,0,1,3,0,65535,e,0,0,0,0,6,0,"
       "17\r\n",
       Direction::WaypointsToRecords},
      {"-1,W180,-1.000000,-180.000000,,0\r\n", Direction::WaypointsToRecords},
      {"-1,NP,90.000000,0.000000,,0\r\n", Direction::WaypointsToRecords},
      {"-1,SP,-90,0\r\n", Direction::WaypointsToRecords},
      {"-1,BAD,91.000000,0\r\n-1,BAD,0,181.000000\r\n",
       Direction::NoConversion},
      // A record whose text holds commas that look like a pair.
      {"ADD|APT|LEMD|ES|MADRID, A, 40, 3|B|N 40~28.300|W003~33.650|1\r\n",
       Direction::Ambiguous},
      {"-1,X,40.5,-3.7,,,,,,,ADD|VOR|\r\n", Direction::Ambiguous},
      // Both flags are read to the end: a Ctrl-Z with text behind it is a
      // byte of its line, only the end mark of the file ends the input.
      {"ADD|APT|x\r\n\x1A"
       "-1,X,40.5,-3.7\r\n",
       Direction::Ambiguous},
      {"ADD|APT|x\r\n\x1A\r\n\x1A", Direction::RecordsToWaypoints},
      {"ADD|APT|x\n-1,X,40.5,-3.7\n", Direction::Ambiguous},
      // After a pair, any later line with a convertible marker counts...
      {"-1,X,40.5,-3.7\r\nA\r\nB\nADD|NDB|\r\n", Direction::Ambiguous},
      {"-1,X,40.5,-3.7\r\n-1,Y,1,2,ADD|INT|", Direction::Ambiguous},
      // ...but not one cut by a line end or not convertible.
      {"-1,X,40.5,-3.7\r\nADD|\rAPT|\r\nADD\r\n|VOR|\nADD|N\nDB|\r\n",
       Direction::WaypointsToRecords},
      {"-1,X,40.5,-3.7\r\nx\x1A"
       "ADD|APT|\r\n",
       Direction::Ambiguous},
      {"-1,X,40.5,-3.7\r\nADD|FRQ|x\r\nADD|RWY|\r\n",
       Direction::WaypointsToRecords},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteFile(dir.File("in.txt"), c.bytes);
    EXPECT_EQ(ScanDirection(dir.File("in.txt")), c.want);
    ResetChannels();
  }
}

TEST(ScanDirection, FindsAMarkerWhereverTheInputIsCutIntoBlocks) {
  // A waypoint line, then one long line whose marker starts `before` bytes
  // ahead of the end of the first buffer of input: wholly in the first
  // buffer, across its end, or wholly in the next.
  const std::string first = "-1,X,40.5,-3.7\r\n";
  const std::string marker = "ADD|INT|";
  TempDir dir;
  for (std::size_t before = 0; before <= marker.size() + 1; ++before) {
    SCOPED_TRACE(before);
    std::string bytes = first;
    bytes.append(kChannelBufferSize - before - first.size(), 'x');
    bytes += marker;
    bytes.append(100, 'x');
    bytes += "\r\n";
    WriteFile(dir.File("in.txt"), bytes);
    EXPECT_EQ(ScanDirection(dir.File("in.txt")), Direction::Ambiguous);
    ResetChannels();
    // The same bytes with the marker's "|" turned into "!" are no marker.
    bytes[kChannelBufferSize - before + 3] = '!';
    WriteFile(dir.File("in.txt"), bytes);
    EXPECT_EQ(ScanDirection(dir.File("in.txt")), Direction::WaypointsToRecords);
    ResetChannels();
  }
}

TEST(ScanDirection, AfterARecordFindsAPairInAnyLaterLine) {
  const std::string record =
      "ADD|APT|LEMD|ES|MADRID|BARAJAS|N 40~28|W003~33\r\n";
  const struct {
    std::string rest;  // what follows the record line
    Direction want;
  } kCases[] = {
      {"", Direction::RecordsToWaypoints},
      {"ADD|VOR|CPL\r\n-1,LEMD,40.471667,-3.560833,,0\r\nADD|NDB|X\r\n",
       Direction::Ambiguous},
      // Lines whose commas make no pair, among them the record kinds that
      // are not converted.
      {"ADD|FRQ|1,2\r\n-1,X,95,-3.7\r\n-1,X,40.5,181\r\n-1,X,,-3.7\r\n"
       "-1,X,40.5,\r\n-1,X,40.5\r\n,\r\n,,,\r\nADD|NDB|A, B|N 1\r\n",
       Direction::RecordsToWaypoints},
      {"-1,X,95,0\r\nx\r\n1,2\r\n-1,X,89,179\r\n", Direction::Ambiguous},
      // A Ctrl-Z with text behind it is a byte of its line; the end mark
      // of the file is none.
      {"x\r\n\x1A-1,X,40.5,-3.7\r\n", Direction::Ambiguous},
      {"-1,X,40.5\x1A,-3.7\r\n", Direction::Ambiguous},
      {"-1,X,40.5,-3.7\x1A", Direction::Ambiguous},
      {"-1,X,40.5,-3.7\r\n\x1A\r\n\x1A", Direction::Ambiguous},
      {"x\r\n\x1A\n", Direction::RecordsToWaypoints},
      // The last line needs no line end.
      {"x\r\n-1,X,40.5,-3.7", Direction::Ambiguous},
      {"x\r\n-1,X,40.5,-3.7\r", Direction::Ambiguous},
      {"x\r\n-1,X,40.5,", Direction::RecordsToWaypoints},
      // A lone CR ends a line too, and the byte after it starts the next.
      {"-1,X,40.5\r,-3.7\r\n", Direction::RecordsToWaypoints},
      {"x\r,,40.5,-3.7\r", Direction::Ambiguous},
      {"x\r\r,,40.5,-3.7", Direction::Ambiguous},
      // A LF after a CR belongs to its line end; a LF alone ends a line.
      {"x\r\n\n,,40.5,-3.7\r\n", Direction::Ambiguous},
      {"x\r\r\n,,40.5,-3.7\r\n", Direction::Ambiguous},
      {"x\n,,40.5,-3.7", Direction::Ambiguous},
      {"x\n\r,,40.5,-3.7\n", Direction::Ambiguous},
      {"-1,X,40.5\n,-3.7\r\n", Direction::RecordsToWaypoints},
      {"-1,X,\n,-3.7\r\n", Direction::RecordsToWaypoints},
      {"-1,X,40.5\r\n,-3.7\r\n", Direction::RecordsToWaypoints},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.rest));
    WriteFile(dir.File("in.txt"), record + c.rest);
    EXPECT_EQ(ScanDirection(dir.File("in.txt")), c.want);
    ResetChannels();
  }
}

TEST(ScanDirection, FindsAPairWhereverTheInputIsCutIntoBlocks) {
  // A record line, a line of filler, then `head` ending exactly at the end
  // of the first buffer of input and `tail` starting the next.
  const std::string first = "ADD|APT|x\r\n";
  auto at_buffer_end = [&](std::string_view head, std::string_view tail) {
    std::string bytes = first;
    bytes.append(kChannelBufferSize - first.size() - 2 - head.size(), 'x');
    bytes += "\r\n";
    bytes += head;
    bytes += tail;
    bytes += "\r\nADD|VOR|y\r\n";
    return bytes;
  };
  TempDir dir;
  auto scan = [&](const std::string& bytes) {
    WriteFile(dir.File("in.txt"), bytes);
    Direction direction = ScanDirection(dir.File("in.txt"));
    ResetChannels();
    return direction;
  };
  // A pair line with the line ends around it, cut at each of its bytes; the
  // same line with its latitude out of range is no pair.
  for (std::string_view latitude : {"40.5", "91.5"}) {
    for (std::string_view end : {"\r\n", "\n", "\r"}) {
      std::string lines = std::string(end) + "-1,X," + std::string(latitude) +
                          ",-3.7" + std::string(end);
      Direction want = latitude == "40.5" ? Direction::Ambiguous
                                          : Direction::RecordsToWaypoints;
      for (std::size_t cut = 0; cut <= lines.size(); ++cut) {
        SCOPED_TRACE(::testing::PrintToString(lines.substr(0, cut)));
        EXPECT_EQ(scan(at_buffer_end(lines.substr(0, cut), lines.substr(cut))),
                  want);
      }
    }
  }
  const struct {
    std::string_view head, tail;
    Direction want;
  } kCases[] = {
      // A CR at the buffer's end ends its line; a LF after it in the next
      // buffer belongs to the line end, and any other byte starts a line.
      {"-1,X,40.5\r", "\n,-3.7", Direction::RecordsToWaypoints},
      {"-1,X,40.5\r", ",-3.7", Direction::RecordsToWaypoints},
      {"-1,X,40.5\r", "\r,-3.7", Direction::RecordsToWaypoints},
      {"x\r", "\n,,40.5,-3.7", Direction::Ambiguous},
      {"x\r", ",,40.5,-3.7", Direction::Ambiguous},
      {"x\r", "\n\n,,40.5,-3.7", Direction::Ambiguous},
      {"x\r", "\r,,40.5,-3.7", Direction::Ambiguous},
      // A LF alone there ends its line too.
      {"-1,X,40.5\n", ",-3.7", Direction::RecordsToWaypoints},
      {"-1,X,", "\n,-3.7", Direction::RecordsToWaypoints},
      {"x\n", ",,40.5,-3.7", Direction::Ambiguous},
      {"x", "\n,,40.5,-3.7", Direction::Ambiguous},
      {"-1,X,40.5", "\r,-3.7", Direction::RecordsToWaypoints},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.head) + "|" +
                                          std::string(c.tail)));
    EXPECT_EQ(scan(at_buffer_end(c.head, c.tail)), c.want);
  }
  // A pair line longer than a buffer, across three of them.
  for (std::string_view latitude : {"40.5", "95"}) {
    std::string bytes = first + "-1,";
    bytes.append(2 * kChannelBufferSize, 'y');
    bytes += "," + std::string(latitude) + ",-3.7\r\nx\r\n";
    EXPECT_EQ(scan(bytes), latitude == "40.5" ? Direction::Ambiguous
                                              : Direction::RecordsToWaypoints);
  }
}

namespace {

// The direction found by reading `bytes` the plain way, one line at a
// time: a line ends at a CR, with the LF right after it if there is one,
// or at a LF; the input ends as InputEnd says.
Direction LineByLineDirection(std::string_view bytes) {
  bytes = bytes.substr(0, InputEndOf(bytes));
  bool records = false;
  bool coordinates = false;
  std::string line;
  auto end_line = [&] {
    if (IsConvertibleRecord(line)) records = true;
    if (HasCoordinatePair(line)) coordinates = true;
    line.clear();
  };
  bool after_cr = false;
  for (char c : bytes) {
    if (c == '\n' && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    if (after_cr || c == '\n') {
      end_line();
    } else {
      line += c;
    }
  }
  end_line();
  if (records && coordinates) return Direction::Ambiguous;
  if (coordinates) return Direction::WaypointsToRecords;
  if (records) return Direction::RecordsToWaypoints;
  return Direction::NoConversion;
}

}  // namespace

TEST(ScanDirection, AgreesWithALineByLineReading) {
  // Random inputs made of a few pieces, from a few bytes to a few buffers
  // long. Most start with a record. Their commas are more or less rare, so
  // that a pair is found early, late or not at all.
  static constexpr std::string_view kPieces[] = {
      "x", "ADD|APT|", ",", "40.5", "-3.7", "95", "\r\n", "\r", "\n", "\x1A"};
  static constexpr double kCommaWeights[] = {0.2,   0.02,   0.004, 0.003,
                                             0.002, 0.0015, 0.001, 0.0005};
  static constexpr double kLineEndWeights[] = {0.2, 0.1, 0.02};
  constexpr int kInputs = 400;
  std::mt19937 random(20261217);
  TempDir dir;
  int record_first = 0;  // inputs whose first line holds a record, no pair
  int record_first_ambiguous = 0;
  for (int input = 0; input < kInputs; ++input) {
    std::size_t size = 0;
    switch (random() % 3) {
      case 0:
        size = random() % 40;
        break;
      case 1:
        size = random() % 2000;
        break;
      default:
        size = kChannelBufferSize / 2 + random() % (3 * kChannelBufferSize);
        break;
    }
    // In half of them commas turn frequent for a short stretch from a
    // little before the end of one of the first buffers: the outcome then
    // often rests on a line that the buffer's end cuts.
    std::size_t dense_from = size;
    if (random() % 2) {
      dense_from = (1 + random() % 3) * kChannelBufferSize - random() % 64;
    }
    std::size_t dense_to = dense_from + 128;
    // The weights of the pieces, in their order; a Ctrl-Z in a few inputs.
    double line_end = kLineEndWeights[random() % std::size(kLineEndWeights)];
    double ctrl_z = random() % 8 ? 0.0 : 0.0002;
    auto pieces = [&](double comma) {
      return std::discrete_distribution<int>(
          {1.0, 0.01, comma, 0.05, 0.05, 0.02, line_end, 0.02, 0.02, ctrl_z});
    };
    auto sparse_piece =
        pieces(kCommaWeights[random() % std::size(kCommaWeights)]);
    auto dense_piece = pieces(0.2);
    std::string bytes = random() % 5 ? "ADD|APT|" : "";
    while (bytes.size() < size) {
      bool dense = bytes.size() >= dense_from && bytes.size() < dense_to;
      bytes += kPieces[dense ? dense_piece(random) : sparse_piece(random)];
    }
    // An end mark, alone or among line ends, behind some of them.
    static constexpr std::string_view kEndMarks[] = {"", "", "\x1A",
                                                     "\r\n\x1A\x1A\n"};
    bytes += kEndMarks[random() % std::size(kEndMarks)];

    Direction want = LineByLineDirection(bytes);
    std::size_t input_end = InputEndOf(bytes);
    std::size_t first_end = std::min(input_end, bytes.find_first_of("\r\n"));
    std::string_view first_line = std::string_view(bytes).substr(0, first_end);
    if (IsConvertibleRecord(first_line) && !HasCoordinatePair(first_line) &&
        first_end < input_end) {
      ++record_first;
      if (want == Direction::Ambiguous) ++record_first_ambiguous;
    }
    WriteFile(dir.File("in.txt"), bytes);
    ASSERT_EQ(ScanDirection(dir.File("in.txt")), want)
        << "input " << input << " of " << bytes.size() << " bytes";
    ResetChannels();
  }
  // Both outcomes of the search after a first record line are well tried.
  EXPECT_GT(record_first, kInputs / 2);
  EXPECT_GT(record_first_ambiguous, kInputs / 10);
  EXPECT_GT(record_first - record_first_ambiguous, kInputs / 10);
}

}  // namespace corvane
