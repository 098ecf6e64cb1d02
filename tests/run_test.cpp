#include "app/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "general/channels.h"
#include "tests/test_util.h"

TEST(FatalReport, HasALoneLineFeedBetweenItsLines) {
  EXPECT_EQ(FatalReport("EInOutError", "corvane", 0x8EAE, "File not found"),
            "Exception EInOutError in module corvane at 00008EAE.\n"
            "File not found.\r\n");
  EXPECT_EQ(FatalReport("EOutOfMemory", "x", 0xDEADBEEF, "Out of memory."),
            "Exception EOutOfMemory in module x at DEADBEEF.\nOut of memory.\r\n");
  EXPECT_EQ(FatalReport("EInOutError", "m", 0, ""),
            "Exception EInOutError in module m at 00000000.\n\r\n");
}

TEST(FailureText, NamesTheConditions) {
  const struct {
    IoError error;
    const char* want;
  } kCases[] = {
      {{2, false, 0}, "File not found"},
      {{3, false, 0}, "Invalid filename"},
      {{4, false, 0}, "Too many open files"},
      {{5, false, 0}, "File access denied"},
      {{104, false, 0}, "I/O error 104"},
      {{28, true, 0}, "I/O error 28"},
      {{16, true, 0}, "I/O error 16"},
      {{5, true, 0}, "I/O error 5"},  // EIO is no access denial
      {{100, true, 0}, "Read beyond end of file"},
      {{101, true, 0}, "Disk full"},
      {{106, true, 0}, "Invalid numeric input"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FailureText(c.error), c.want);
  }
}

TEST(RunArguments, DropsEmptyArguments) {
  std::string program = "corvane", a = "in.txt", empty = "", b = "out.wpt";
  char* argv[] = {program.data(), empty.data(), a.data(), b.data(),
                  empty.data()};
  EXPECT_EQ(RunArguments(5, argv),
            (std::vector<std::string_view>{"in.txt", "out.wpt"}));
  EXPECT_TRUE(RunArguments(1, argv).empty());
}

TEST(ModuleName, IsTheProgramFileWithoutItsFolder) {
  std::string name = ModuleName("/some/where/else");
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('/'), std::string::npos);
}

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
      // A record whose text holds commas that look like a pair.
      {"ADD|APT|LEMD|ES|MADRID, A, 40, 3|B|N 40~28.300|W003~33.650|1\r\n",
       Direction::Ambiguous},
      {"-1,X,40.5,-3.7,,,,,,,ADD|VOR|\r\n", Direction::Ambiguous},
      // Both flags are read to the end, past any Ctrl-Z only the first ends.
      {"ADD|APT|x\r\n\x1A" "-1,X,40.5,-3.7\r\n", Direction::RecordsToWaypoints},
      // After a pair, any later line with a convertible marker counts...
      {"-1,X,40.5,-3.7\r\nA\r\nB\nADD|NDB|\r\n", Direction::Ambiguous},
      {"-1,X,40.5,-3.7\r\n-1,Y,1,2,ADD|INT|", Direction::Ambiguous},
      // ...but not one cut by a line end, past the Ctrl-Z or not convertible.
      {"-1,X,40.5,-3.7\r\nADD|\rAPT|\r\nADD\r\n|VOR|\r\n",
       Direction::WaypointsToRecords},
      {"-1,X,40.5,-3.7\r\nx\x1A" "ADD|APT|\r\n", Direction::WaypointsToRecords},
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
