// Round trips: records to waypoints to records, as often as a user likes,
// keep every value: labels with "|" or blanks, altitudes, zeros.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "general/convert.h"
#include "general/records.h"
#include "tests/round_trips.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

// Field 15 of a waypoint line.
std::string AltitudeOf(const std::string& waypoint) {
  std::size_t at = 0;
  for (int comma = 0; comma < 14; ++comma) at = waypoint.find(',', at) + 1;
  return waypoint.substr(at, waypoint.find(',', at) - at);
}

}  // namespace

// The cases that lost or changed values: each comes back as it went.
TEST(RoundTrip, KeepsEveryValueOfARecord) {
  const char* const kRecords[] = {
      // A "|" in the label.
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998  //|"
      "Madrid|Barajas T4",
      "ADD|INT|TOBEK|ES|N 40~52.330|W003~24.610  //|a|A*|b",
      "ADD|VOR|CPL|ES|COLMENAR|VIEJO|N 40~38.760|W003~44.900|116.10|X|Y  //||",
      "ADD|NDB|GE|ES|A|B|N 00~00.000|E000~00.000|408",
      // A last field ending in blanks in front of a trailer.
      "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1|X2  //|L",
  };
  for (const char* record : kRecords) {
    SCOPED_TRACE(record);
    std::vector<std::string> lines = RoundTrips(record, true, '\0', 4);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], record);
    EXPECT_EQ(lines[4], record);
    EXPECT_EQ(lines[3], lines[1]);
  }
}

// A zero south or west is the zero north or east: after one trip the
// record settles, and its waypoint has no "-0.000000".
TEST(RoundTrip, WritesZeroWithoutSign) {
  std::vector<std::string> lines = RoundTrips(
      "ADD|NDB|GE|ES|A|B|S 00~00.000|W000~00.000|408", true, '\0', 4);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1],
            "-1,GE,0.000000,0.000000,,108,1,4,255,16776960,A|N*|ES|A|B|408||,0,"
            "0,0,-777,6,0,17,0,10.0,2,,,");
  EXPECT_EQ(lines[2], "ADD|NDB|GE|ES|A|B|N 00~00.000|E000~00.000|408");
  EXPECT_EQ(lines[3], lines[1]);
  EXPECT_EQ(lines[4], lines[2]);
}

// A plain waypoint marked with a kind letter keeps its description, "|"
// and all, as the label, and an airport keeps its altitude.
TEST(RoundTrip, KeepsEveryValueOfAPlainWaypoint) {
  const struct {
    const char* waypoint;
    char letter;
    const char* record;
    const char* altitude;  // field 15 on the way back
  } kCases[] = {
      {"1,Barajas,40.471667,-3.560833,,0,1,3,0,65535,Madrid airport,0,0,0,"
       "1998,6,0,17",
       'A',
       "ADD|APT|BARA|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~28.300|W003~33.650|1998"
       "  //|Madrid airport",
       "1998"},
      {"1,Barajas,40.471667,-3.560833,,0,1,3,0,65535,a|b|c|d,0,0,0,-777,6,0,"
       "17",
       'A',
       "ADD|APT|BARA|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~28.300|W003~33.650|*ALT*"
       "  //|a|b|c|d",
       "-777"},
      {"1,Cuatro Vientos,40.370000,-3.785000,,0,1,3,0,65535,  LECU  ,0,0,0,"
       " 2269.5 ,6,0,17",
       'A',
       "ADD|APT|CUAT|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~22.200|W003~47.100|"
       "2269.5  //|LECU",
       "2269.5"},
      // The name's "|" is left out of the ident; the label keeps its own.
      {"1,PI|STA,40.370000,-3.785000,,0,1,3,0,65535,Pi|sta,0,0,0,610,6,0,17",
       'A',
       "ADD|APT|PIST|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~22.200|W003~47.100|610"
       "  //|Pi|sta",
       "610"},
      // Only an airport takes the altitude.
      {"1,Colmenar,40.646,-3.748333,,0,1,3,0,65535,VOR|CPL,0,0,0,2500,6,0,17",
       'V',
       "ADD|VOR|COL|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~38.760|W003~44.900|"
       "*FRECU*  //|VOR|CPL",
       "-777"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.waypoint);
    std::vector<std::string> lines = RoundTrips(c.waypoint, false, c.letter, 4);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], c.record);
    EXPECT_EQ(lines[3], c.record);
    EXPECT_EQ(AltitudeOf(lines[2]), c.altitude);
    EXPECT_EQ(lines[4], lines[2]);
  }
}

// Whatever the line, after its first trips one more trip changes nothing.
TEST(RoundTrip, EveryLineSettles) {
  std::mt19937 random(20261217);
  LineMaker maker([&random] { return random(); });
  const char kLetters[] = {'\0', 'A', 'V', 'N', 'I'};
  // Waypoint files in WGS 84 and in datums that move their points.
  const std::string_view kDatums[] = {
      "",       "European 1950",      "Tokyo", "NAD27",
      "WGS 72", "Ord Srvy Grt Britn", "ETRS89"};
  int settled_records = 0;
  int settled_waypoints = 0;
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    const char letter = kLetters[i % 5];
    const bool is_record = i % 2 == 0;
    const std::string_view datum = kDatums[(i / 2) % std::size(kDatums)];
    const std::string line = is_record ? maker.Record() : maker.Waypoint();
    std::vector<std::string> lines =
        RoundTrips(line, is_record, letter, 8, datum);
    if (!HasSettled(lines)) {
      std::string trips;
      for (const std::string& l : lines) trips += "\n  " + l;
      ADD_FAILURE() << "letter '" << letter << "', datum '" << datum
                    << "':" << trips;
      if (++failures == 3) break;
    }
    if (lines.size() == 9) ++(is_record ? settled_records : settled_waypoints);
  }
  // Most lines make all six trips.
  EXPECT_GT(settled_records, 9000);
  EXPECT_GT(settled_waypoints, 2000);
}

// The same, for whole files through the program: a record file and a
// waypoint file, each converted six times.
TEST(RoundTrip, WholeFilesSettle) {
  TempDir dir;
  std::mt19937 random(1998);
  LineMaker maker([&random] { return random(); });
  std::string records = "// generated\r\n";
  std::string waypoints =
      "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\n"
      "garmin\r\n";
  for (int i = 0; i < 500; ++i) {
    std::string record = maker.Record();
    // Three commas would give the record file a coordinate pair.
    for (char& c : record) {
      if (c == ',') c = ';';
    }
    records += record + "\r\n";
    waypoints += maker.Waypoint() + "\r\n";
  }
  const struct {
    const char* name;
    const std::string& bytes;
    const char* letter;
  } kFiles[] = {{"r0", records, "I"}, {"w0", waypoints, "A"}};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    WriteFile(dir.File(f.name), f.bytes);
    std::vector<std::string> outputs = {f.bytes};
    std::string from = f.name;
    for (int trip = 1; trip <= 6; ++trip) {
      std::string to = std::string(f.name) + "_" + std::to_string(trip);
      ASSERT_EQ(RunCorvane(dir.path(), {from, to, f.letter}).exit_status, 0);
      outputs.push_back(ReadFile(dir.File(to)));
      from = to;
    }
    EXPECT_EQ(outputs[5], outputs[3]);
    EXPECT_EQ(outputs[6], outputs[4]);
    EXPECT_GT(outputs[6].size(), 20000u);
  }
}

// The program, on files: a record with "|" in its label comes back whole,
// and a plain waypoint file's labels and altitudes reach the records.
TEST(RoundTrip, TheProgramKeepsLabelsAndAltitudes) {
  TempDir dir;
  const std::string kRecord =
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998  //|"
      "Madrid|Barajas T4";
  const std::string kRecords = CrLf({"// puntos", kRecord});
  WriteFile(dir.File("puntos.txt"), kRecords);
  ASSERT_EQ(RunCorvane(dir.path(), {"puntos.txt", "puntos.wpt"}).exit_status,
            0);
  ASSERT_EQ(RunCorvane(dir.path(), {"puntos.wpt", "vuelta.txt"}).exit_status,
            0);
  EXPECT_EQ(ReadFile(dir.File("vuelta.txt")),
            CrLf({"// " + std::string(kBanner), "", kRecord}));

  WriteFile(dir.File("gps.wpt"),
            CrLf({"OziExplorer Waypoint File Version 1.1", "WGS 84",
                  "Reserved 2", "garmin",
                  "1,Barajas,40.471667,-3.560833,,0,1,3,0,65535,Madrid "
                  "airport,0,0,0,1998,6,0,17",
                  "2,Getafe,40.295833,-3.726667,,0,1,3,0,65535,a|b|c|d,0,0,0,"
                  "-777,6,0,17"}));
  ASSERT_EQ(RunCorvane(dir.path(), {"gps.wpt", "gps.txt", "A"}).exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("gps.txt")),
            CrLf({"// " + std::string(kBanner), "",
                  "ADD|APT|BARA|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~28.300|"
                  "W003~33.650|1998  //|Madrid airport",
                  "ADD|APT|GETA|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~17.750|"
                  "W003~43.600|*ALT*  //|a|b|c|d"}));
  ASSERT_EQ(RunCorvane(dir.path(), {"gps.txt", "gps2.wpt"}).exit_status, 0);
  const std::string waypoints = ReadFile(dir.File("gps2.wpt"));
  EXPECT_NE(waypoints.find(",Madrid airport|A*|*PAIS*|*NOMBRE1*|*NOMBRE2*|"
                           "1998|||,0,0,0,1998,"),
            std::string::npos)
      << waypoints;
  EXPECT_NE(waypoints.find(",a|b|c|d|A*|*PAIS*|*NOMBRE1*|*NOMBRE2*|*ALT*|||,"
                           "0,0,0,-777,"),
            std::string::npos)
      << waypoints;
}

}  // namespace corvane
