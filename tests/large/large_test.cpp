// Large inputs and load: gigabyte files in both directions, a 200 MB line,
// ten million empty lines, a lone Ctrl-Z and lines of NUL bytes. Each input
// is made here, converted by the real program, and its output compared
// with a conversion of one copy of the repeated part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace corvane {

namespace {

using namespace std::string_literals;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kGiB = 1024 * kMiB;
constexpr char kTime[] = "/usr/bin/time";
// The most a run over a file of any size may hold in memory.
constexpr long kSmallPeakKib = 10 * 1024;

// Writes `prefix`, then `unit` `count` times, then `suffix` to `path`.
void WriteRepeated(const std::string& path, std::string_view prefix,
                   std::string_view unit, std::size_t count,
                   std::string_view suffix = {}) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  auto put = [fd](std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(fd, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  };
  put(prefix);
  std::string chunk;
  std::size_t per_chunk =
      unit.empty() ? 0 : std::max<std::size_t>(1, 4 * kMiB / unit.size());
  for (std::size_t i = 0; i < per_chunk; ++i) chunk += unit;
  std::size_t left = count;
  while (left >= per_chunk && per_chunk > 0) {
    put(chunk);
    left -= per_chunk;
  }
  for (; left > 0; --left) put(unit);
  put(suffix);
  ASSERT_EQ(close(fd), 0);
}

// Compares the file at `path` with `prefix` followed by `unit` `count`
// times, reading it in pieces; says where the first difference is.
::testing::AssertionResult IsRepeat(const std::string& path,
                                    std::string_view prefix,
                                    std::string_view unit, std::size_t count) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ::testing::AssertionFailure() << "cannot open " << path;
  std::vector<char> buffer(4 * kMiB);
  const std::size_t total = prefix.size() + unit.size() * count;
  std::size_t offset = 0;
  auto want_at = [&](std::size_t at) {
    return at < prefix.size() ? prefix[at]
                              : unit[(at - prefix.size()) % unit.size()];
  };
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i, ++offset) {
      if (offset >= total || buffer[i] != want_at(offset)) {
        close(fd);
        return ::testing::AssertionFailure()
               << path << " differs at byte " << offset << " of " << total;
      }
    }
  }
  close(fd);
  if (offset != total) {
    return ::testing::AssertionFailure()
           << path << " has " << offset << " bytes, not " << total;
  }
  return ::testing::AssertionSuccess();
}

// Runs the program in `dir`. Its peak memory is measured by /usr/bin/time,
// whose copy before it runs the program is small; the peak of a copy of
// this test process would count that process's memory too.
ProcessResult Convert(const TempDir& dir,
                      const std::vector<std::string>& arguments) {
  ProcessSetup setup = CorvaneSetup(dir.path(), arguments);
  const std::string peak_file = dir.path() + ".peak";
  const bool timed = access(kTime, X_OK) == 0;
  if (timed) setup.wrapper = {kTime, "-f", "%M", "-o", peak_file};
  ProcessResult run = RunProcess(setup);
  if (timed) {
    // The last line holds the figure; a line about the status may precede.
    std::string text = ReadFile(peak_file);
    unlink(peak_file.c_str());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    run.peak_kib = std::atol(text.substr(text.find_last_of('\n') + 1).c_str());
  }
  return run;
}

// What the conversion of `head` + `unit` x N writes to one file: a fixed
// part, then one part per copy of `unit`. Found from runs on one and two
// copies, both of which must give that shape.
struct Shape {
  std::string prefix;
  std::string unit;
};

Shape ShapeOf(const std::string& one, const std::string& two) {
  std::size_t prefix_size = 2 * one.size() - two.size();
  Shape shape{one.substr(0, prefix_size), one.substr(prefix_size)};
  EXPECT_EQ(two, shape.prefix + shape.unit + shape.unit);
  return shape;
}

// Converts `head` + `unit` x count + nothing, first in one and two copies
// to learn the output's shape, then in full; checks the output files named
// in `outputs` (in the run's folder) and returns the full run.
ProcessResult ConvertRepeated(std::string_view head, std::string_view unit,
                              std::size_t count,
                              const std::vector<std::string>& arguments,
                              const std::vector<std::string>& outputs) {
  std::vector<Shape> shapes;
  {
    TempDir one;
    TempDir two;
    WriteRepeated(one.File("in.txt"), head, unit, 1);
    WriteRepeated(two.File("in.txt"), head, unit, 2);
    EXPECT_EQ(Convert(one, arguments).exit_status, 0);
    EXPECT_EQ(Convert(two, arguments).exit_status, 0);
    for (const std::string& name : outputs) {
      shapes.push_back(
          ShapeOf(ReadFile(one.File(name)), ReadFile(two.File(name))));
      EXPECT_FALSE(shapes.back().unit.empty()) << name;
    }
  }
  TempDir dir;
  WriteRepeated(dir.File("in.txt"), head, unit, count);
  ProcessResult run = Convert(dir, arguments);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_TRUE(IsRepeat(dir.File(outputs[i]), shapes[i].prefix, shapes[i].unit,
                         count));
  }
  return run;
}

// Shows the run's peak memory with the test's result.
void ShowPeak(const ProcessResult& run) {
  std::printf("[   peak   ] %ld KiB\n", run.peak_kib);
  ::testing::Test::RecordProperty("peak_kib", std::to_string(run.peak_kib));
}

// Copies of `unit` that make about `bytes`.
std::size_t CopiesFor(std::size_t bytes, std::string_view unit) {
  return bytes / unit.size() + 1;
}

const std::string kRecordBlock =
    CrLf({
        "// bloque de prueba",
        "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
        "ADD|FRQ|LEMD|TWR|118.150",
        "ADD|RWY|LEMD|14L|32R|4100",
        "ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N "
        "40~38.760|W003~44.900|115.35|DME|H24",
        "ADD|NDB|BLV|ESPANA|BARCELONA|LLOBREGAT|N "
        "41~18.950|E002~06.500|355|LOM",
        "ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110  //|Salida Valencia",
        "",
        "ADD|APT|LPPT|PORTUGAL|LISBOA|PORTELA|N 38~46.870|W009~08.150|374|ILS",
    }) +
    "ADD|INT|TOBEK|ESPANA|N 40~52.330|W003~24.610\r";  // a lone CR ends it

const std::string kWaypointHead = CrLf({
    "OziExplorer Waypoint File Version 1.1 WGS 84",
    "WGS 84",
    "Reserved 2",
    "garmin",
});

const std::string kWaypointBlock = CrLf({
    "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ESPANA|MADRID|"
    "BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,",
    "-1,NASOS,39.466833,-0.485167,,70,1,4,65535,8388736,Salida Valencia|I*|"
    "ESPANA|,0,0,0,-777,6,0,17,0,10.0,2,,,",
    "-1,C\xE1"
    "ceres,39.47,-6.37,,0,1,4,0,65535,punto sin marca,0,0,0,-777,"
    "6,0,17,0,10.0,2,,,",
    "-1,NOCOORD,abc,def,,0,1,4,0,65535,sin coordenadas,0,0,0,-777",
});

TEST(LargeFile, RecordFileOfOneGigabyte) {
  ProcessResult run =
      ConvertRepeated("", kRecordBlock, CopiesFor(kGiB, kRecordBlock),
                      {"in.txt", "out.txt"}, {"out.txt", "Resto.TXT"});
  EXPECT_LT(run.peak_kib, kSmallPeakKib);
  ShowPeak(run);
}

TEST(LargeFile, WaypointFileOfOneGigabyte) {
  ProcessResult run = ConvertRepeated(kWaypointHead, kWaypointBlock,
                                      CopiesFor(kGiB, kWaypointBlock),
                                      {"in.txt", "out.txt", "V"}, {"out.txt"});
  EXPECT_LT(run.peak_kib, kSmallPeakKib);
  ShowPeak(run);
}

TEST(LargeFile, LineOf200MegabytesIsReadWhole) {
  // The record's marker comes only at the end of the line: a reader that
  // cut the line short would find nothing to convert.
  const std::string record = "ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110";
  constexpr std::size_t kLength = 200 * 1000 * 1000;
  TempDir small;
  WriteFile(small.File("in.txt"), "x" + record);
  ASSERT_EQ(Convert(small, {"in.txt", "out.txt"}).exit_status, 0);
  const std::string want = ReadFile(small.File("out.txt"));
  ASSERT_NE(want.find("NASOS"), std::string::npos);

  TempDir dir;
  WriteRepeated(dir.File("in.txt"), "", "x", kLength - record.size(), record);
  ProcessResult run = Convert(dir, {"in.txt", "out.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("out.txt")), want);
  EXPECT_LT(run.peak_kib, static_cast<long>(3 * kLength / 1024));
  ShowPeak(run);
}

TEST(LargeFile, TenMillionEmptyLines) {
  const std::string record =
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998";
  TempDir small;
  WriteFile(small.File("in.txt"), record);
  ASSERT_EQ(Convert(small, {"in.txt", "out.txt"}).exit_status, 0);
  const std::string want = ReadFile(small.File("out.txt"));

  // Half end in CR LF, half in a lone CR; the record comes last.
  TempDir dir;
  WriteRepeated(dir.File("in.txt"), "", "\r\n\r", 10000000 / 2, record);
  ProcessResult run = Convert(dir, {"in.txt", "out.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadFile(dir.File("out.txt")), want);
  EXPECT_LT(run.peak_kib, kSmallPeakKib);
  ShowPeak(run);
}

// An end-of-file mark alone, or among line ends, however long the run of
// them, is an empty input; records behind a Ctrl-Z are read, every one.
TEST(LargeFile, AnEndMarkAloneIsAnEmptyInput) {
  std::string marks;
  while (marks.size() < 3 * kMiB) marks += "\r\n\x1A\n\r";
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"Ctrl-Z alone", "\x1A"},
      {"megabytes of end marks", marks},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("in.txt"), c.bytes);
    ProcessResult run = Convert(dir, {"in.txt", "out.txt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(FileExists(dir.File("out.txt")));
    EXPECT_FALSE(FileExists(dir.File("Resto.TXT")));
    EXPECT_EQ(ReadFile(dir.File("in.txt")), c.bytes);
  }

  // The same records behind megabytes of end marks, and behind them again:
  // the marks are ordinary bytes then, and no record is lost.
  TempDir dir;
  WriteFile(dir.File("plain.txt"), kRecordBlock);
  WriteFile(dir.File("in.txt"), "\x1A" + marks + kRecordBlock + marks);
  ASSERT_EQ(Convert(dir, {"plain.txt", "plain.wpt"}).exit_status, 0);
  std::string side = ReadFile(dir.File("Resto.TXT"));
  ProcessResult run = Convert(dir, {"in.txt", "out.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("out.wpt")), ReadFile(dir.File("plain.wpt")));
  EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), side);
  EXPECT_LT(run.peak_kib, kSmallPeakKib);
  ShowPeak(run);
}

TEST(LargeFile, LinesOfNulBytesAreKept) {
  // Lines of NUL bytes between records whose values hold NUL bytes.
  const std::string nuls(1000, '\0');
  std::string unit = nuls + "\r\n" + nuls + "\r";
  unit +=
      "ADD|APT|L\0MD|ESPANA|MAD\0RID|BARAJAS|N 40~28.300|W003~33.650|1998\r\n"s;
  ProcessResult run = ConvertRepeated("", unit, CopiesFor(100 * kMiB, unit),
                                      {"in.txt", "out.txt"}, {"out.txt"});
  EXPECT_LT(run.peak_kib, kSmallPeakKib);
  ShowPeak(run);

  TempDir dir;
  WriteFile(dir.File("in.txt"), unit);
  ASSERT_EQ(Convert(dir, {"in.txt", "out.txt"}).exit_status, 0);
  EXPECT_NE(ReadFile(dir.File("out.txt")).find("-1,L\0MD,"s),
            std::string::npos);
}

}  // namespace

}  // namespace corvane
