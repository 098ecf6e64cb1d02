// corvane against GPSBabel, the converter most users have next to it: what
// corvane writes, GPSBabel reads as the same waypoints; what GPSBabel
// writes, corvane turns into the right records.
//
// What GPSBabel 1.8 writes with `-o ozi`: the header "OziExplorer Waypoint
// File Version 1.1", "WGS 84", "Reserved 2", "Reserved 3"; then 18 fields
// per waypoint (not 24), numbered from 1: number, name, latitude and
// longitude with six decimals, "", symbol 0, 1, 3, 0, 65535, description,
// 0, 0, 0, altitude in whole feet (-777 when unknown), 6, 0, 17. Texts are
// Windows-1252; a "," inside a name or description is dropped; a waypoint
// without a description gets its name (or its GPX <cmt>) there; leading
// blanks of a GPX name are dropped.
//
// What it reads with `-i ozi`: fields 2, 3, 4, 11 and 15, the altitude in
// feet (reported in metres in GPX; -777 or an empty field is no altitude).
// Line 1 decides what the file holds: "Route File" or "Track Point" there
// makes it read routes or tracks instead of waypoints. Byte 0xD1 is read as
// "Ñ", not as a comma.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/interop/interop_util.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

#define SKIP_WITHOUT_GPSBABEL()                                           \
  if (!HasTool("gpsbabel")) {                                             \
    GTEST_SKIP() << "gpsbabel is not installed (scripts/install-deps.sh " \
                    "installs it)";                                       \
  }

// One record line and the waypoint GPSBabel must report for it: the name,
// the elevation in feet (0 for none) and the description in UTF-8. The
// coordinates are checked against the record's own DMM text.
struct RecordCase {
  const char* record;
  const char* name;
  int feet;
  const char* description;
};

// Every kind in every hemisphere; commas, accented bytes, trailers and
// fields 10 and 11 among them.
constexpr RecordCase kRecordCases[] = {
    {"ADD|APT|LEMD|ESPA\xD1"
     "A|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
     "LEMD", 1998, "MADRID|A*|ESPAÑA|MADRID|BARAJAS|1998|||"},
    {"ADD|APT|RJTT|JAPON|TOKIO|HANEDA|N 35~33.150|E139~46.850|35", "RJTT", 35,
     "TOKIO|A*|JAPON|TOKIO|HANEDA|35|||"},
    // The label goes first; the trailer is no part of the record's fields,
    // so the altitude is a number that GPSBabel reads.
    {"ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998  //|MI LUGAR",
     "ABCD", 1998, "MI LUGAR|A*|ES|NORTE|SUR|1998|||"},
    {"ADD|APT|YSSY|AUSTRALIA|SIDNEY|KINGSFORD SMITH|S 33~56.770|E151~10.630|21|"
     "ILS|34L  //|Sidney, Kingsford",
     "YSSY", 21,
     "SidneyÑ Kingsford|A*|AUSTRALIA|SIDNEY|KINGSFORD SMITH|21|ILS|34L|"},
    {"ADD|APT|SCEL|CHILE|SANTIAGO|ARTURO MERINO BENITEZ|S "
     "33~23.580|W070~47.620|"
     "1555|VFR",
     "SCEL", 1555,
     "SANTIAGO|A*|CHILE|SANTIAGO|ARTURO MERINO BENITEZ|1555|VFR||"},
    {"ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N 40~38.760|W003~44.900|115.35|DME|H24",
     "CPL", 0, "COLMENAR|V*|ESPANA|COLMENAR|VIEJO|115.35|DME|H24|"},
    {"ADD|VOR|HME|JAPON|TOKIO|HANEDA|N 35~32.700|E139~47.300|112.20", "HME", 0,
     "TOKIO|V*|JAPON|TOKIO|HANEDA|112.20|||"},
    {"ADD|VOR|SY|AUSTRALIA|SIDNEY|BOTANY|S 33~56.600|E151~10.000|112.10  //|"
     "Botany Bay",
     "SY", 0, "Botany Bay|V*|AUSTRALIA|SIDNEY|BOTANY|112.10|||"},
    {"ADD|VOR|SCL|CHILE|SANTIAGO|PUDAHUEL|S 33~23.580|W070~47.620|116.50",
     "SCL", 0, "SANTIAGO|V*|CHILE|SANTIAGO|PUDAHUEL|116.50|||"},
    {"ADD|NDB|GE|ESPANA|GETAFE|BASE AEREA|N 40~17.750|W003~43.600|408", "GE", 0,
     "GETAFE|N*|ESPANA|GETAFE|BASE AEREA|408||"},
    {"ADD|NDB|BLV|ESPANA|BARCELONA|LLOBREGAT,SUR|N 41~18.950|E002~06.500|355",
     "BLV", 0, "BARCELONA|N*|ESPANA|BARCELONA|LLOBREGATÑSUR|355||"},
    {"ADD|NDB|HB|AUSTRALIA|SIDNEY|HOLSWORTHY|S 34~00.500|E150~55.250|401|LOM",
     "HB", 0, "SIDNEY|N*|AUSTRALIA|SIDNEY|HOLSWORTHY|401|LOM|"},
    {"ADD|NDB|EZE|ARGENTINA|EZEIZA|MINISTRO PISTARINI|S 34~50.100|W058~31.200|"
     "330",
     "EZE", 0, "EZEIZA|N*|ARGENTINA|EZEIZA|MINISTRO PISTARINI|330||"},
    {"ADD|INT|TOBEK|ESPA\xD1"
     "A|N 40~52.330|W003~24.610",
     "TOBEK", 0, "TOBEK|I*|ESPAÑA|"},
    {"ADD|INT|ELALO|INDONESIA|N 00~30.000|E106~45.000", "ELALO", 0,
     "ELALO|I*|INDONESIA|"},
    {"ADD|INT|RIVET|AUSTRALIA|S 34~15.000|E150~50.000  //|Entrada S\xED"
     "dney sur",
     "RIVET", 0, "Entrada Sídney sur|I*|AUSTRALIA|"},
    {"ADD|INT|UNKAN|CHILE|S 33~10.000|W071~05.500", "UNKAN", 0,
     "UNKAN|I*|CHILE|"},
};

constexpr double kFootInMetres = 0.3048;

// The record file of kRecordCases, with the lines a record file also holds
// and that give no waypoint: comments and FRQ and RWY lines.
std::string RecordFile() {
  std::vector<std::string> lines = {"// Puntos para GPSBabel", ""};
  for (const RecordCase& c : kRecordCases) lines.push_back(c.record);
  lines.push_back("ADD|FRQ|LEMD|TWR|118.150");
  lines.push_back("ADD|RWY|LEMD|14L|32R|4100");
  return CrLf(lines);
}

// Field `n` (from 1) of a record line, cut at "|".
std::string RecordField(std::string_view record, int n) {
  for (int i = 1; i < n; ++i) record.remove_prefix(record.find('|') + 1);
  return std::string(record.substr(0, record.find('|')));
}

// Decimal degrees of a DMM text such as "S 33~56.770" or "W003~33.650",
// worked out here rather than by corvane.
double DmmDegrees(std::string_view dmm) {
  std::size_t tilde = dmm.find('~');
  double degrees = std::stod(std::string(dmm.substr(1, tilde - 1)));
  double minutes = std::stod(std::string(dmm.substr(tilde + 1, 6)));
  double value = degrees + minutes / 60;
  return dmm[0] == 'S' || dmm[0] == 'W' ? -value : value;
}

// Runs corvane in `folder`, expecting a conversion.
void Convert(const TempDir& folder, const std::vector<std::string>& arguments) {
  RunResult run = RunCorvane(folder.path(), arguments);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  ASSERT_EQ(run.output, "");
}

// Runs gpsbabel in `folder`, expecting success.
void Babel(const TempDir& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"gpsbabel"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessResult run = RunTool(argv, folder.path());
  ASSERT_EQ(run.exit_status, 0) << run.errors;
}

TEST(RecordsToGpsbabel, ReadsEveryWaypointAsRecorded) {
  SKIP_WITHOUT_GPSBABEL();
  TempDir dir;
  WriteFile(dir.File("puntos.txt"), RecordFile());
  Convert(dir, {"puntos.txt", "puntos.wpt"});
  Babel(dir,
        {"-i", "ozi", "-f", "puntos.wpt", "-o", "gpx", "-F", "puntos.gpx"});

  std::vector<GpxWaypoint> read =
      ReadGpxWaypoints(ReadFile(dir.File("puntos.gpx")));
  ASSERT_EQ(read.size(), std::size(kRecordCases));
  for (std::size_t i = 0; i < read.size(); ++i) {
    const RecordCase& c = kRecordCases[i];
    const GpxWaypoint& w = read[i];
    SCOPED_TRACE(c.record);
    const bool is_int = RecordField(c.record, 2) == "INT";
    EXPECT_EQ(w.name, c.name);
    EXPECT_NEAR(w.latitude, DmmDegrees(RecordField(c.record, is_int ? 5 : 7)),
                0.000001);
    EXPECT_NEAR(w.longitude, DmmDegrees(RecordField(c.record, is_int ? 6 : 8)),
                0.000001);
    if (c.feet != 0) {
      ASSERT_TRUE(w.elevation.has_value());
      // GPSBabel writes the metres with three decimals.
      EXPECT_NEAR(*w.elevation, c.feet * kFootInMetres, 0.0006);
    } else {
      EXPECT_FALSE(w.elevation.has_value()) << *w.elevation;
    }
    EXPECT_EQ(w.description, c.description);
  }
}

TEST(RecordsToGpsbabel, RewrittenFileGivesTheSameRecords) {
  SKIP_WITHOUT_GPSBABEL();
  TempDir dir;
  WriteFile(dir.File("puntos.txt"), RecordFile());
  Convert(dir, {"puntos.txt", "corvane.wpt"});
  // GPSBabel rewrites the file in its own layout: 18 fields, its header.
  Babel(dir,
        {"-i", "ozi", "-f", "corvane.wpt", "-o", "ozi", "-F", "babel.wpt"});
  const std::string babel = ReadFile(dir.File("babel.wpt"));
  ASSERT_NE(CrLfLines(babel).at(0),
            CrLfLines(ReadFile(dir.File("corvane.wpt"))).at(0));
  ASSERT_EQ(CountOf(babel, "\r\n"),
            4 + static_cast<int>(std::size(kRecordCases)));

  Convert(dir, {"corvane.wpt", "from-corvane.txt"});
  Convert(dir, {"babel.wpt", "from-babel.txt"});
  const std::string from_corvane = ReadFile(dir.File("from-corvane.txt"));
  EXPECT_EQ(CountOf(from_corvane, "\r\nADD|"),
            static_cast<int>(std::size(kRecordCases)));
  EXPECT_EQ(ReadFile(dir.File("from-babel.txt")), from_corvane);
}

// A point given to GPSBabel (GPX, UTF-8, at 100 m but the last, which has
// no elevation) and the records corvane must make of GPSBabel's waypoint
// file with the kind letters A and I (Windows-1252): an airport takes the
// altitude in feet that GPSBabel writes.
struct PointCase {
  const char* gpx_name;
  const char* latitude;
  const char* longitude;
  const char* gpx_description;  // nullptr: no <desc>
  const char* want_apt;
  const char* want_int;
};

constexpr PointCase kPointCases[] = {
    {"Barajas", "40.471667", "-3.560833", "Madrid airport",
     "ADD|APT|BARA|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~28.300|W003~33.650|328"
     "  //|Madrid airport",
     "ADD|INT|BARAJ|*PAIS*|N 40~28.300|W003~33.650  //|Madrid airport"},
    // No description: GPSBabel writes the name there.
    {"ñandú", "-34.8225", "-58.535", nullptr,
     "ADD|APT|NAND|*PAIS*|*NOMBRE1*|*NOMBRE2*|S 34~49.350|W058~32.100|328"
     "  //|\xF1"
     "and\xFA",
     "ADD|INT|NANDU|*PAIS*|S 34~49.350|W058~32.100  //|\xF1"
     "and\xFA"},
    // GPSBabel drops the comma of the description.
    {"Haneda Tokyo", "35.5525", "139.780833", "Tokyo, Japan",
     "ADD|APT|HANE|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 35~33.150|E139~46.850|328"
     "  //|Tokyo Japan",
     "ADD|INT|HANED|*PAIS*|N 35~33.150|E139~46.850  //|Tokyo Japan"},
    // The cut ident is trimmed.
    {"Li  Sur", "-33.946167", "151.177167", "Sydney & <sur>",
     "ADD|APT|LI|*PAIS*|*NOMBRE1*|*NOMBRE2*|S 33~56.770|E151~10.630|328"
     "  //|Sydney & <sur>",
     "ADD|INT|LI  S|*PAIS*|S 33~56.770|E151~10.630  //|Sydney & <sur>"},
    // An intersection whose description is its ident needs no trailer.
    {"TOBEK", "40.872167", "-3.410167", "TOBEK",
     "ADD|APT|TOBE|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~52.330|W003~24.610|328"
     "  //|TOBEK",
     "ADD|INT|TOBEK|*PAIS*|N 40~52.330|W003~24.610"},
    // No elevation: GPSBabel writes -777, which is no altitude.
    {"x", "0.5", "-0.25", "Ecuador",
     "ADD|APT|X|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 00~30.000|W000~15.000|*ALT*"
     "  //|Ecuador",
     "ADD|INT|X|*PAIS*|N 00~30.000|W000~15.000  //|Ecuador"},
};

std::string EscapeXml(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string PointsGpx() {
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"corvane tests\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (const PointCase& c : kPointCases) {
    gpx += std::string("<wpt lat=\"") + c.latitude + "\" lon=\"" + c.longitude +
           "\">";
    if (&c != &kPointCases[std::size(kPointCases) - 1]) gpx += "<ele>100</ele>";
    gpx += "<name>" + EscapeXml(c.gpx_name) + "</name>";
    if (c.gpx_description) {
      gpx += "<desc>" + EscapeXml(c.gpx_description) + "</desc>";
    }
    gpx += "</wpt>\n";
  }
  return gpx + "</gpx>\n";
}

TEST(GpsbabelToRecords, KindLettersMarkEveryWaypoint) {
  SKIP_WITHOUT_GPSBABEL();
  TempDir dir;
  WriteFile(dir.File("points.gpx"), PointsGpx());
  Babel(dir, {"-i", "gpx", "-f", "points.gpx", "-o", "ozi", "-F", "babel.wpt"});
  const std::vector<std::string> babel =
      CrLfLines(ReadFile(dir.File("babel.wpt")));
  ASSERT_EQ(babel.size(), 4 + std::size(kPointCases));
  ASSERT_TRUE(babel[0].starts_with("OziExplorer Waypoint File Version 1.1"));

  const struct {
    const char* letter;
    const char* PointCase::*want;
  } kLetters[] = {{"A", &PointCase::want_apt}, {"I", &PointCase::want_int}};
  for (const auto& k : kLetters) {
    SCOPED_TRACE(k.letter);
    Convert(dir, {"babel.wpt", "records.txt", k.letter});
    const std::vector<std::string> records =
        CrLfLines(ReadFile(dir.File("records.txt")));
    ASSERT_EQ(records.size(), 2 + std::size(kPointCases));
    EXPECT_TRUE(records[0].starts_with("// corvane "));
    EXPECT_EQ(records[1], "");
    for (std::size_t i = 0; i < std::size(kPointCases); ++i) {
      EXPECT_EQ(records[2 + i], kPointCases[i].*k.want) << babel[4 + i];
    }
  }
}

TEST(GpsbabelToRecords, WithoutKindLetterNothingIsWritten) {
  SKIP_WITHOUT_GPSBABEL();
  TempDir dir;
  WriteFile(dir.File("points.gpx"), PointsGpx());
  Babel(dir, {"-i", "gpx", "-f", "points.gpx", "-o", "ozi", "-F", "babel.wpt"});
  Convert(dir, {"babel.wpt", "records.txt"});
  // The file holds waypoints, so a record file is written, with no record.
  EXPECT_EQ(CrLfLines(ReadFile(dir.File("records.txt"))).size(), 2u);
}

// Counts the lines of a record file that give a waypoint.
int ConvertibleRecords(std::string_view records) {
  int count = 0;
  for (const std::string& line : CrLfLines(records)) {
    for (std::string_view marker :
         {"ADD|APT|", "ADD|VOR|", "ADD|NDB|", "ADD|INT|"}) {
      if (line.starts_with(marker)) ++count;
    }
  }
  return count;
}

TEST(WaypointHeader, GpsbabelReadsEveryWaypointOfTheExample) {
  SKIP_WITHOUT_GPSBABEL();
  TempDir dir;
  const std::string records =
      ReadFile(std::string(CORVANE_SOURCE_DIR) + "/examples/puntos.txt");
  const int want = ConvertibleRecords(records);
  ASSERT_GT(want, 20);
  WriteFile(dir.File("puntos.txt"), records);
  Convert(dir, {"puntos.txt", "puntos.wpt"});
  const std::string waypoints = ReadFile(dir.File("puntos.wpt"));
  const std::string credit = CrLfLines(waypoints).at(0);
  EXPECT_TRUE(credit.starts_with("OziExplorer Waypoint File Version 1.1"));
  EXPECT_EQ(credit.find("Route File"), std::string::npos) << credit;
  EXPECT_EQ(credit.find("Track Point"), std::string::npos) << credit;

  // Line 1 as corvane writes it, and two that make GPSBabel read the same
  // lines as something else (the route reading even crashes GPSBabel 1.8):
  // the check above is what keeps them readable.
  const struct {
    std::string line1;
    int want_waypoints;
  } kHeaders[] = {
      {credit, want},
      {"OziExplorer Route File Version 1.1", 0},
      {"OziExplorer Waypoint File Version 1.1 Track Point", 0},
  };
  const std::string rest = waypoints.substr(credit.size());
  for (const auto& h : kHeaders) {
    SCOPED_TRACE(h.line1);
    WriteFile(dir.File("header.wpt"), h.line1 + rest);
    std::filesystem::remove(dir.File("header.gpx"));
    ProcessResult run = RunTool({"gpsbabel", "-i", "ozi", "-f", "header.wpt",
                                 "-o", "gpx", "-F", "header.gpx"},
                                dir.path());
    if (h.want_waypoints > 0) {
      EXPECT_EQ(run.exit_status, 0) << run.errors;
    }
    const std::string gpx = ReadFile(dir.File("header.gpx"));
    EXPECT_EQ(ReadGpxWaypoints(gpx).size(),
              static_cast<std::size_t>(h.want_waypoints));
    if (h.want_waypoints > 0) {
      EXPECT_EQ(CountOf(gpx, "<rtept"), 0);
      EXPECT_EQ(CountOf(gpx, "<trkpt"), 0);
    }
  }
}

// A point in a datum other than WGS 84, as a map program writes it, under
// the datum line that both programs know. GPSBabel 1.8 knows no datum
// spelt "Ord Srvy Grt Britn" (it knows "OSGB36") and reads "European 1950
// (Spain and Portugal)" with other shifts than the published ones that
// corvane uses; datums_test.cpp checks both.
struct DatumPoint {
  const char* datum;
  const char* latitude;
  const char* longitude;
};

constexpr DatumPoint kDatumPoints[] = {
    {"European 1950", "40.471667", "-3.560833"},
    {"European 1950", "37.9715", "23.7257"},
    {"OSGB36", "51.4775", "-0.461389"},
    {"Pulkovo 1942", "55.972642", "37.414589"},
    {"NAD27 CONUS", "40.639751", "-73.778925"},
    {"NAD27 CONUS", "33.942536", "-118.408075"},
    {"S. Am. 1969 mean", "-23.435556", "-46.473056"},
};

TEST(GpsbabelToRecords, PointsInAnotherDatumLieWhereGpsbabelPutsThem) {
  SKIP_WITHOUT_GPSBABEL();
  TempDir dir;
  for (const DatumPoint& p : kDatumPoints) {
    SCOPED_TRACE(std::string(p.datum) + " " + p.latitude + " " + p.longitude);
    WriteFile(dir.File("datum.wpt"),
              CrLf({"OziExplorer Waypoint File Version 1.1", p.datum,
                    "Reserved 2", "garmin",
                    std::string("-1,POINT,") + p.latitude + "," + p.longitude +
                        ",,,,,,,POINT|I*|XX|"}));
    std::filesystem::remove(dir.File("records.txt"));
    Convert(dir, {"datum.wpt", "records.txt"});
    const std::vector<std::string> records =
        CrLfLines(ReadFile(dir.File("records.txt")));
    ASSERT_EQ(records.size(), 3u);
    Babel(dir,
          {"-i", "ozi", "-f", "datum.wpt", "-o", "gpx", "-F", "datum.gpx"});
    std::vector<GpxWaypoint> read =
        ReadGpxWaypoints(ReadFile(dir.File("datum.gpx")));
    ASSERT_EQ(read.size(), 1u);

    // Both moved the point some tens or hundreds of metres, to the same
    // place within the DMM text's resolution.
    const double latitude = DmmDegrees(RecordField(records[2], 5));
    const double longitude = DmmDegrees(RecordField(records[2], 6));
    EXPECT_NEAR(latitude, read[0].latitude, 2e-5);
    EXPECT_NEAR(longitude, read[0].longitude, 2e-5);
    EXPECT_GT(std::hypot(read[0].latitude - std::stod(p.latitude),
                         read[0].longitude - std::stod(p.longitude)),
              1e-4);
  }
}

}  // namespace

}  // namespace corvane
