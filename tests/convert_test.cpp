#include "general/convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "general/channels.h"
#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/forms.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

constexpr char kTail[] = ",0,0,0,-777,6,0,17,0,10.0,2,,,";

int CommaFields(const std::string& line) {
  int count = 1;
  for (char c : line) count += c == ',';
  return count;
}

}  // namespace

TEST(RecordToWaypointLine, WritesEachKind) {
  const struct {
    const char* record;
    const char* want;
  } kCases[] = {
      {"ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1|X2",
       "-1,ABCD,40.472333,-3.561333,,0,1,4,0,65535,"
       "NORTE|A*|ES|NORTE|SUR|1998|X1|X2|,0,0,0,1998,6,0,17,0,10.0,2,,,"},
      {"ADD|VOR|ABC|ES|NORTE|SUR|N 40~28.340|W003~33.680|113.80|X1|X2",
       "-1,ABC,40.472333,-3.561333,,109,1,4,65535,8388608,"
       "NORTE|V*|ES|NORTE|SUR|113.80|X1|X2|,0,0,0,-777,6,0,17,0,10.0,2,,,"},
      {"ADD|NDB|AB|ES|NORTE|SUR|S 12~05.500|E120~00.000|380|X1",
       "-1,AB,-12.091667,120.000000,,108,1,4,255,16776960,"
       "NORTE|N*|ES|NORTE|SUR|380|X1|,0,0,0,-777,6,0,17,0,10.0,2,,,"},
      {"ADD|INT|ABCDE|ES|N 40~28.340|W003~33.680",
       "-1,ABCDE,40.472333,-3.561333,,70,1,4,65535,8388736,ABCDE|I*|ES|,0,0,0,"
       "-777,6,0,17,0,10.0,2,,,"},
      {"ADD|APT|LEMD|ESPA\xD1"
       "A|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
       "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,"
       "MADRID|A*|ESPA\xD1"
       "A|MADRID|BARAJAS|1998|||,0,0,0,1998,6,0,17,0,"
       "10.0,2,,,"},
      // "//" glued to a record leaves field 2 as the kind: it converts.
      {"//ADD|NDB|GE|ES|A|B|N 40~17.750|W003~43.600|408",
       "-1,GE,40.295833,-3.726667,,108,1,4,255,16776960,A|N*|ES|A|B|408||,0,0,"
       "0,-777,6,0,17,0,10.0,2,,,"},
      {"ADD|VOR|ABC||||N 00~00.000|E000~00.000",
       "-1,ABC,0.000000,0.000000,,109,1,4,65535,8388608,|V*|||||||,0,0,0,-777,"
       "6,0,17,0,10.0,2,,,"},
      // No ALT: field 15 says "no altitude".
      {"ADD|APT|||||N 00~00.000|E000~00.000",
       "-1,,0.000000,0.000000,,0,1,4,0,65535,|A*|||||||,0,0,0,-777,6,0,17,0,"
       "10.0,2,,,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.record);
    std::string line = RecordToWaypointLine(c.record);
    EXPECT_EQ(line, c.want);
    EXPECT_EQ(CommaFields(line), 24);
  }
}

// The trailer, "  //|" and the label, is no part of the record's fields:
// they are read from the text in front of the first "//|", less its blanks.
TEST(RecordToWaypointLine, KeepsTheTrailerOutOfTheFields) {
  const struct {
    const char* record;
    const char* want;
  } kCases[] = {
      {"ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1|X2  //|   MI "
       "LUGAR   ",
       "-1,ABCD,40.472333,-3.561333,,0,1,4,0,65535,"
       "MI LUGAR|A*|ES|NORTE|SUR|1998|X1|X2|,0,0,0,1998,6,0,17,0,10.0,2,,,"},
      {"ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998  //|MI LUGAR",
       "-1,ABCD,40.472333,-3.561333,,0,1,4,0,65535,"
       "MI LUGAR|A*|ES|NORTE|SUR|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,"},
      {"ADD|VOR|CPL|ES|A|B|N 40~28.340|W003~33.680|115.35|DME \t//|L|M//|N",
       "-1,CPL,40.472333,-3.561333,,109,1,4,65535,8388608,"
       "L|M//|N|V*|ES|A|B|115.35|DME||,0,0,0,-777,6,0,17,0,10.0,2,,,"},
      {"ADD|NDB|ABC|ES|A|B|N 40~28.340|W003~33.680|380//|",
       "-1,ABC,40.472333,-3.561333,,108,1,4,255,16776960,"
       "|N*|ES|A|B|380||,0,0,0,-777,6,0,17,0,10.0,2,,,"},
      {"ADD|INT|ABCDE|ES|N 40~28.340|W003~33.680  //|PUNTO",
       "-1,ABCDE,40.472333,-3.561333,,70,1,4,65535,8388736,PUNTO|I*|ES|,0,0,0,"
       "-777,6,0,17,0,10.0,2,,,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(RecordToWaypointLine(c.record), c.want);
  }
}

TEST(RecordToWaypointLine, ShortensLongLabelsToAHundredCharacters) {
  std::string label(120, 'L');
  std::string record =
      "ADD|NDB|ABC|ES|NORTE|SUR|N 40~28.340|W003~33.680|380|X1  //|" + label;
  std::string description = BuildNdbDescription(record);
  EXPECT_EQ(description, std::string(76, 'L') + "|N*|ES|NORTE|SUR|380|X1|");
  EXPECT_EQ(RecordToWaypointLine(record),
            "-1,ABC,40.472333,-3.561333,,108,1,4,255,16776960," + description +
                kTail);
}

TEST(RecordToWaypointLine, FollowsTheMarkerAndTheKindField) {
  const struct {
    const char* record;
    const char* want;
  } kCases[] = {
      // A marker but no kind in field 2: a line of 17 fields, with the
      // coordinates of fields 7 and 8.
      {"ADD|RWY|ABCD|ADD|APT||N 00~00.000|E000~00.000",
       "-1,ABCD,0.000000,0.000000,0,0,0,-777,6,0,17,0,10.0,2,,,"},
      {"X|ADD|APT|A|B|C|N 40~28.340|W003~33.680",
       "-1,APT,40.472333,-3.561333,0,0,0,-777,6,0,17,0,10.0,2,,,"},
      // The same without readable coordinates there: nothing.
      {"ADD|RWY|ABCD|ADD|APT|", ""},
      {"X|ADD|APT|A|B|C|D|E|F", ""},
      // A kind in field 2 but no marker anywhere: nothing.
      {"add|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998", ""},
      {"ADD|FRQ|LEMD|TWR|118.150", ""},
      {"// comentario", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.record);
    std::string line = RecordToWaypointLine(c.record);
    EXPECT_EQ(line, c.want);
    if (!line.empty()) {
      EXPECT_EQ(CommaFields(line), 17);
    }
  }
}

// A record whose latitude or longitude is readable by no form, whose
// minutes exceed 60 or whose value exceeds 90 (180) degrees gives no
// waypoint; missing coordinates are not readable either. The limits
// themselves, and the forms typed by hand, give one.
TEST(RecordToWaypointLine, GivesNothingForUnreadableCoordinates) {
  const struct {
    const char* record;
    const char* want;
  } kCases[] = {
      {"ADD|INT|X|ES|N 95~00.000|W003~33.650", ""},
      {"ADD|INT|X|ES|40.471667|-3.560833", ""},
      {"ADD|INT|X|ES|N 40~28.300", ""},
      {"ADD|INT|X|ES", ""},
      {"ADD|INT|X|ES|N 40~28.300|-3~33.650", ""},
      {"ADD|INT|X|ES|N 40~61.000|W003~33.650", ""},
      {"ADD|INT|X|ES|N 40~28.300|W180~00.001", ""},
      {"ADD|INT|X|ES|N 40~25.080S|W003~33.650", ""},  // north and south
      {"ADD|INT|X|ES|N 40~25.080|E003~33.650 w", ""},
      {"ADD|VOR|ABC|ES|A|B|W003~33.650|N 40~28.300|113.80", ""},  // swapped
      {"ADD|NDB|AB|ES|A|B|N 40~28.300|W003~33.650",
       "-1,AB,40.471667,-3.560833,,108,1,4,255,16776960,A|N*|ES|A|B|||,0,0,0,"
       "-777,6,0,17,0,10.0,2,,,"},
      {"ADD|INT|X|ES|N 89~60.000|W180~00.000",
       "-1,X,90.000000,-180.000000,,70,1,4,65535,8388736,X|I*|ES|,0,0,0,-777,"
       "6,0,17,0,10.0,2,,,"},
      {"ADD|INT|X|ES|n 40 28,3|W 003 33.650",
       "-1,X,40.471667,-3.560833,,70,1,4,65535,8388736,X|I*|ES|,0,0,0,-777,"
       "6,0,17,0,10.0,2,,,"},
      {"ADD|INT|X|ES|N 36\26040.500|W003\302\272 33.650",
       "-1,X,36.675000,-3.560833,,70,1,4,65535,8388736,X|I*|ES|,0,0,0,-777,"
       "6,0,17,0,10.0,2,,,"},
      // The written form keeps its fixed places and its first letter's
      // sign: a note behind it is not read.
      {"ADD|INT|X|ES|N 39~28.010 SALIDA|E000~29.110  // W side",
       "-1,X,39.466833,0.485167,,70,1,4,65535,8388736,X|I*|ES|,0,0,0,-777,"
       "6,0,17,0,10.0,2,,,"},
      {"ADD|APT|LEMD|ES|MADRID|BARAJAS|N 40 ~28.300|W003~33.650|1998",
       "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ES|MADRID|"
       "BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(RecordToWaypointLine(c.record), c.want);
  }
}

// A comma in a text from the record would split the line: it is written as
// 0xD1, so the line keeps its 24 fields.
TEST(RecordToWaypointLine, WritesCommasInTextsAsTheStandIn) {
  std::string line = RecordToWaypointLine(
      "ADD|APT|A,B|ES|NORTE, SUR|X|N 40~28.340|W003~33.680|1,998|F,10  //|A,B");
  EXPECT_EQ(line,
            "-1,A\xD1"
            "B,40.472333,-3.561333,,0,1,4,0,65535,A\xD1"
            "B|A*|ES|"
            "NORTE\xD1 SUR|X|1\xD1"
            "998|F\xD1"
            "10||,0,0,0,-777,6,0,17,0,10.0,2,,,");
  EXPECT_EQ(CommaFields(line), 24);
  EXPECT_TRUE(HasAptKindMark(FieldAt(line, ',', 11)));
}

TEST(DescriptionBuilders, LayOutEachKind) {
  const char* kRecord = "ADD|XXX|ID|P|N1|N2|N 40~28.340|W003~33.680|M|F10|F11";
  EXPECT_EQ(BuildAptDescription(kRecord), "N1|A*|P|N1|N2|M|F10|F11|");
  EXPECT_EQ(BuildVorDescription(kRecord), "N1|V*|P|N1|N2|M|F10|F11|");
  EXPECT_EQ(BuildNdbDescription(kRecord), "N1|N*|P|N1|N2|M|F10|");
  EXPECT_EQ(BuildIntDescription(kRecord), "ID|I*|P|");
  EXPECT_EQ(BuildAptDescription("ADD|APT"), "|A*|||||||");
  EXPECT_EQ(BuildAptDescription("ADD|APT|A|B|C|D|E|F|G|H  //|A|B"),
            "A|B|A*|B|C|D|G|H||");
}

TEST(KindLetterOf, UpperCasesTheFirstByte) {
  EXPECT_EQ(KindLetterOf("vor"), 'V');
  EXPECT_EQ(KindLetterOf("aeropuerto"), 'A');
  EXPECT_EQ(KindLetterOf("x"), 'X');
  EXPECT_EQ(KindLetterOf("\xE1"), '\xE1');
  EXPECT_EQ(KindLetterOf(" "), ' ');
  EXPECT_EQ(KindLetterOf(""), '\0');
}

TEST(WaypointToRecordLine, RebuildsMarkedWaypoints) {
  const struct {
    const char* waypoint;
    const char* want;
  } kCases[] = {
      {"-1,ABCD,40.472333,-3.561333,,0,1,4,0,65535,"
       "NORTE|A*|ES|NORTE|SUR|1998|X1|X2|,0,0,0,1998,6,0,17,0,10.0,2,,,",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1|X2"},
      {"-1,ABC,40.472333,-3.561333,,109,1,4,65535,8388608,"
       "NORTE|V*|ES|NORTE|SUR|113.80|X1|X2|,0,0,0,-777,6,0,17,0,10.0,2,,,",
       "ADD|VOR|ABC|ES|NORTE|SUR|N 40~28.340|W003~33.680|113.80|X1|X2"},
      {"-1,AB,-12.091667,120.000000,,108,1,4,255,16776960,"
       "NORTE|N*|ES|NORTE|SUR|380|X1|,0,0,0,-777,6,0,17,0,10.0,2,,,",
       "ADD|NDB|AB|ES|NORTE|SUR|S 12~05.500|E120~00.000|380|X1"},
      {"-1,ABCDE,40.472333,-3.561333,,70,1,4,65535,8388736,ABCDE|I*|ES|,0,0,0,"
       "-777,6,0,17,0,10.0,2,,,",
       "ADD|INT|ABCDE|ES|N 40~28.340|W003~33.680"},
      {"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,"
       "MADRID|A*|ESPA\xD1"
       "A|MADRID|BARAJAS|1998|||,0,0,0,1998,6,0,17,0,"
       "10.0,2,,,",
       "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998"},
      // Folded values, placeholders for empty ones, the trailer for a label
      // that differs from NOMBRE1.
      {"-1,l\xE9on,1,2,,,,,,,Le\xF3n|A*|espa\xF1"
       "a|le\xF3n|||||",
       "ADD|APT|LEON|ESPANA|LEON|*NOMBRE2*|N 01~00.000|E002~00.000|*ALT*"
       "  //|Le\xF3n"},
      {"-1,VORX,1,2,,,,,,,|V*|||||||",
       "ADD|VOR|VOR|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|E002~00.000|*FRECU*"
       "  //|"},
      {"-1,ABC,1,2,,,,,,,|N*||||||",
       "ADD|NDB|ABC|*PAIS*|*NOMBRE1*|*NOMBRE2*|"
       "N 01~00.000|E002~00.000|*FRECU*  //|"},
      // A name shorter than the ident, with a leading blank: cut, then trim.
      {"-1, ABCD,1,2,,,,,,,ABC|A*|ES|ABC||||",
       "ADD|APT|ABC|ES|ABC|*NOMBRE2*|N 01~00.000|E002~00.000|*ALT*"},
      // The "|" bytes of a name are left out before the ident is cut.
      {"-1,| AB|C|D,1,2,,,,,,,ABC|A*|ES|ABC||||",
       "ADD|APT|ABC|ES|ABC|*NOMBRE2*|N 01~00.000|E002~00.000|*ALT*"},
      {"-1,pi|sta,1,2,,,,,,,PISTA|I*|ES|",
       "ADD|INT|PISTA|ES|N 01~00.000|E002~00.000"},
      {"-1,||,1,2,,,,,,,x|I*|ES|", "ADD|INT||ES|N 01~00.000|E002~00.000  //|x"},
      // The field 11 value moves up when field 10 is empty.
      {"-1,ABCD,1,2,,,,,,,N|A*|ES|N|S|1||X2|",
       "ADD|APT|ABCD|ES|N|S|N 01~00.000|E002~00.000|1|X2"},
      // A mark anywhere counts; without a name the ident is empty.
      {"-1,,1,2,,,,,,,xx|I*|ES|", "ADD|INT||ES|N 01~00.000|E002~00.000  //|xx"},
      {"-1,NOPE,1,2,,,,,,,NOPE|a*|ES|", ""},
      // A marked waypoint's coordinates are read as a person means them;
      // one that does not read, or lies beyond the limits, gives nothing.
      {"-1,ABCDE,N40.5,W3.25,,,,,,,ABCDE|I*|ES|",
       "ADD|INT|ABCDE|ES|N 40~30.000|W003~15.000"},
      {"-1,ABCDE,40 30.0,-3 15.0,,,,,,,ABCDE|I*|ES|",
       "ADD|INT|ABCDE|ES|N 40~30.000|W003~15.000"},
      {"-1,ABCDE,90,-180,,,,,,,ABCDE|I*|ES|",
       "ADD|INT|ABCDE|ES|N 90~00.000|W179~60.000"},
      {"-1,ABCDE,-90,180,,,,,,,ABCDE|I*|ES|",
       "ADD|INT|ABCDE|ES|S 89~60.000|E180~00.000"},
      {"-1,ABCDE,90.000001,0,,,,,,,ABCDE|I*|ES|", ""},
      {"-1,ABCDE,0,180.0000001,,,,,,,ABCDE|I*|ES|", ""},
      {"-1,ABCDE,12.5x,3,,,,,,,ABCDE|I*|ES|", ""},
      {"-1,ABCDE,1,E2,,,,,,,ABCDE|I*|ES|",
       "ADD|INT|ABCDE|ES|N 01~00.000|E002~00.000"},
      {"-1,ABCDE,E1,2,,,,,,,ABCDE|I*|ES|", ""},
      {"-1,ABCDE,1,,,,,,,,ABCDE|I*|ES|", ""},
      {"-1,ABCDE,,,,,,,,,ABCDE|I*|ES|", ""},
      {"OziExplorer Waypoint File Version 1.1 generado por corvane 1.1A", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.waypoint);
    EXPECT_EQ(WaypointToRecordLine(c.waypoint, ' '), c.want);
  }
}

// Several marks: the last kind in the order A, V, N, I wins, and its ident
// is cut from the full name; everything in front of its mark is the label.
TEST(WaypointToRecordLine, WritesTheLastMarksRecord) {
  EXPECT_EQ(
      WaypointToRecordLine("-1,ABCDEFG,1,2,,,,,,,L|A*|P|N1|N2|M|I*|", ' '),
      "ADD|INT|ABCDE|*PAIS*|N 01~00.000|E002~00.000  //|L|A*|P|N1|N2|M");
  EXPECT_EQ(WaypointToRecordLine("-1,ABCDEFG,1,2,,,,,,,L|V*|P|A*|", ' '),
            "ADD|VOR|ABC|P|A*|*NOMBRE2*|N 01~00.000|E002~00.000|*FRECU*  //|L");
}

TEST(WaypointToRecordLine, MarksPlainWaypointsWithTheKindLetter) {
  const struct {
    const char* waypoint;
    char letter;
    const char* want;
  } kCases[] = {
      {"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,Madrid Barajas,0,0,0", 'A',
       "ADD|APT|LEMD|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~28.300|W003~33.650|*ALT*"
       "  //|Madrid Barajas"},
      {"-1,TOBEKXX,40.872167,-3.410167,,,,,,,", 'I',
       "ADD|INT|TOBEK|*PAIS*|N 40~52.330|W003~24.610  //|"},
      {"-1,tobekxx,40.872167,-3.410167,,,,,,,TOBEK", 'I',
       "ADD|INT|TOBEK|*PAIS*|N 40~52.330|W003~24.610"},
      {"-1,CPL,40.646,-3.748333,,,,,,,Colmenar", 'V',
       "ADD|VOR|CPL|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~38.760|W003~44.900|*FRECU*"
       "  //|Colmenar"},
      {"-1,GE,40.295833,-3.726667,,,,,,,GE", 'N',
       "ADD|NDB|GE|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~17.750|W003~43.600|*FRECU*"
       "  //|GE"},
      // A "|" in the description stays in the label.
      {"-1,ABCD,1,2,,,,,,,A|B", 'A',
       "ADD|APT|ABCD|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|E002~00.000|*ALT*"
       "  //|A|B"},
      // The "|" bytes of the name are left out before the ident is cut;
      // the label keeps its own.
      {"-1,PI|STA,1,2,,,,,,,Pista", 'A',
       "ADD|APT|PIST|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|E002~00.000|*ALT*"
       "  //|Pista"},
      {"-1,PI|STA,1,2,,,,,,,Pista", 'V',
       "ADD|VOR|PIS|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|E002~00.000|*FRECU*"
       "  //|Pista"},
      {"-1,PI|STA,1,2,,,,,,,P|ista", 'N',
       "ADD|NDB|PIS|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|E002~00.000|*FRECU*"
       "  //|P|ista"},
      {"-1,PI|STA,1,2,,,,,,,Pista", 'I',
       "ADD|INT|PISTA|*PAIS*|N 01~00.000|E002~00.000  //|Pista"},
      {"-1,|p|i|s|t|a|b,1,2,,,,,,,PISTA", 'I',
       "ADD|INT|PISTA|*PAIS*|N 01~00.000|E002~00.000"},
      // A waypoint with a mark of its own keeps its kind.
      {"-1,ABC,1,2,,,,,,,X|V*|ES|X|Y|1|||", 'A',
       "ADD|VOR|ABC|ES|X|Y|N 01~00.000|E002~00.000|1"},
      // Letters that mark nothing, no name, no coordinate pair.
      {"-1,ABCD,1,2,,,,,,,x", 'X', ""},
      {"-1,ABCD,1,2,,,,,,,x", ' ', ""},
      {"-1,ABCD,1,2,,,,,,,x", '\0', ""},
      {"-1,ABCD,1,2,,,,,,,x", 'a', ""},  // the caller upper-cases the letter
      {"-1,,1,2,,,,,,,x", 'A', ""},
      {"-1,ABCD,95,2,,,,,,,x", 'A', ""},
      {"-1,ABCD,1,,,,,,,,x", 'A', ""},
      {"-1, ,1,2,,,,,,,x", 'I',  // a name of blanks is a name
       "ADD|INT||*PAIS*|N 01~00.000|E002~00.000  //|x"},
      // Coordinates typed by hand are read as meant before the letter
      // marks the waypoint; those that do not read are not marked.
      {"1,PT1,N40.5,W3.25,,0,1,3,0,65535,Punto 1,0,0,0,-777,6,0,17", 'I',
       "ADD|INT|PT1|*PAIS*|N 40~30.000|W003~15.000  //|Punto 1"},
      {"1,PT2,40.5N,3.25W,,0,1,3,0,65535,Punto 2,0,0,0,-777,6,0,17", 'I',
       "ADD|INT|PT2|*PAIS*|N 40~30.000|W003~15.000  //|Punto 2"},
      {"1,PT3,40 30.0,-3 15.0,,0,1,3,0,65535,Punto 3,0,0,0,-777,6,0,17", 'I',
       "ADD|INT|PT3|*PAIS*|N 40~30.000|W003~15.000  //|Punto 3"},
      {"1,PT4,40\xB0"
       "30.0'N,3\xB0"
       "15'00\"W,,,,,,,x",
       'I', "ADD|INT|PT4|*PAIS*|N 40~30.000|W003~15.000  //|x"},
      {"1,E180,1.000000,180.000000,,0,1,3,0,65535,e,0,0,0,0,6,0,17", 'A',
       "ADD|APT|E180|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|E180~00.000|0"
       "  //|e"},
      {"-1,ABCD,abc,2,,,,,,,x", 'A', ""},
      {"-1,ABCD,0x10,2,,,,,,,x", 'A', ""},
      {"-1,ABCD,90.5,2,,,,,,,x", 'A', ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.waypoint) + " / " + c.letter);
    EXPECT_EQ(WaypointToRecordLine(c.waypoint, c.letter), c.want);
  }
}

// Every waypoint-shaped line that gives no record has its reason; a
// waypoint's coordinates are judged first, marked or not, with a kind
// letter or without.
TEST(WhyNoRecord, JudgesTheCoordinatesFirst) {
  const struct {
    const char* line;
    char letter;
    NoRecordFor want;
  } kCases[] = {
      {"OziExplorer Waypoint File Version 1.1", 'A',
       NoRecordFor::kNotAWaypoint},
      {"WGS 84", '\0', NoRecordFor::kNotAWaypoint},
      {"", 'A', NoRecordFor::kNotAWaypoint},
      {"-1,ABCD", 'A', NoRecordFor::kNotAWaypoint},
      {"-1,ABCD,", 'A', NoRecordFor::kNotAWaypoint},
      {"-1,ABCD,,", '\0', NoRecordFor::kUnreadable},
      {"-1,,95,2,,,,,,,x", 'A', NoRecordFor::kNotAWaypoint},
      {"-1,,1,2,,,,,,,x", 'A', NoRecordFor::kNoName},
      {"-1,ABCD,1,2,,,,,,,x", '\0', NoRecordFor::kNoKindLetter},
      {"-1,ABCD,1,2,,,,,,,x", 'X', NoRecordFor::kUnknownLetter},
      {"-1,ABCD,N40.5,W3.25,,,,,,,x", '\0', NoRecordFor::kNoKindLetter},
      // Unreadable, with or without a letter, a mark or a name.
      {"-1,ABCD,12.5x,2,,,,,,,x", 'A', NoRecordFor::kUnreadable},
      {"-1,ABCD,12.5x,2,,,,,,,x", '\0', NoRecordFor::kUnreadable},
      {"-1,ABCD,0x10,2,,,,,,,x", 'X', NoRecordFor::kUnreadable},
      {"-1,ABCD,1,,,,,,,,x", 'A', NoRecordFor::kUnreadable},
      {"-1,ABCD,,2,,,,,,,x", '\0', NoRecordFor::kUnreadable},
      {"-1,ABCD,,,,,,,,,x", 'A', NoRecordFor::kUnreadable},
      {"-1,ABCD,,,", '\0', NoRecordFor::kUnreadable},
      {"-1,ABCD,40.5", 'A', NoRecordFor::kUnreadable},
      {"-1,ABCD,E40.5,2,,,,,,,x", 'A', NoRecordFor::kUnreadable},
      {"-1,ABCD,abc,2,,,,,,,x|I*|ES|", '\0', NoRecordFor::kUnreadable},
      {"-1,ABCD,,,,,,,,,x|I*|ES|", '\0', NoRecordFor::kUnreadable},
      {"-1,,abc,def,,,,,,,x", 'A', NoRecordFor::kUnreadable},
      // Beyond the limits; an unreadable coordinate counts first.
      {"-1,OUT,95.5,10,,,,,,,x", '\0', NoRecordFor::kOutOfRange},
      {"-1,OUT2,-90.5,181.2,,,,,,,x", '\0', NoRecordFor::kOutOfRange},
      {"-1,OUT,95.5,10,,,,,,,x", 'A', NoRecordFor::kOutOfRange},
      {"-1,OUT,90.000001,10,,,,,,,x|A*|", '\0', NoRecordFor::kOutOfRange},
      {"-1,OUT,1,-180.0000001,,,,,,,x", 'X', NoRecordFor::kOutOfRange},
      {"-1,OUT,95.5,abc,,,,,,,x", 'A', NoRecordFor::kUnreadable},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.letter);
    WaypointFileState file;
    file.kind_letter = c.letter;
    RecordOfWaypoint record;
    EXPECT_FALSE(ReadWaypointLine(c.line, file, record));
    EXPECT_EQ(WhyNoRecord(c.line, file), c.want);
  }
}

// Values of every length and byte (but the separators) come out folded
// exactly as FoldName folds them.
TEST(WaypointToRecordLine, FoldsValuesOfAnyLengthAndByte) {
  std::mt19937 random(7);
  auto text = [&random](std::size_t length) {
    std::string value;
    while (value.size() < length) {
      char c = static_cast<char>(random() % 256);
      if (c != '|' && c != ',' && c != '\r' && c != '\x1A') value += c;
    }
    return value;
  };
  for (std::size_t length = 1; length < 40; ++length) {
    std::string pais = text(length), nombre1 = text(length + 3);
    std::string nombre2 = text(2 * length);
    std::string line = "-1,NAME,1,2,,,,,,,L|A*|" + pais + "|" + nombre1 + "|" +
                       nombre2 + "|ALT|||";
    SCOPED_TRACE(length);
    EXPECT_EQ(WaypointToRecordLine(line, ' '),
              "ADD|APT|NAME|" + FoldName(pais) + "|" + FoldName(nombre1) + "|" +
                  FoldName(nombre2) + "|N 01~00.000|E002~00.000|ALT  //|L");
  }
}

// Records are written straight into the output buffer, and one longer than
// the buffer is written whole all the same, in its place.
TEST(ConvertWaypoints, WritesEveryRecordInOrderWhateverItsLength) {
  const std::string kLabel(3 * kChannelBufferSize, 'L');
  const std::string kLines[] = {
      "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ES|MADRID|"
      "BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,",
      "-1,BIG,40.5,-3.5,,70,1,4,65535,8388736," + kLabel +
          "|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
      "-1,NOPE,40.5,-3.5,,70,1,4,65535,8388736,plain,0,0,0,-777",
      "-1,IJCML,34.153200,94.264283,,70,1,4,65535,8388736,IJCML|I*|MX|,0,0,"
      "0,-777,6,0,17,0,10.0,2,,,",
  };
  TempDir dir;
  std::string input;
  std::string want = "// " + std::string(kBanner) + "\r\n\r\n";
  for (const std::string& line : kLines) {
    input += line + "\r\n";
    std::string record = WaypointToRecordLine(line, ' ');
    if (!record.empty()) want += record + "\r\n";
  }
  ASSERT_GT(want.size(), 3 * kChannelBufferSize);
  WriteFile(dir.File("in.wpt"), input);
  ConvertWaypoints(dir.File("in.wpt"), dir.File("out.txt"), " ",
                   TextReading::kWindows1252);
  EXPECT_EQ(ReadFile(dir.File("out.txt")), want);
  ResetChannels();
}

// Waypoint lines are written straight into the output buffer, and one
// longer than the buffer, or with a comma, is written whole all the same,
// in its place.
TEST(ConvertRecords, WritesEveryWaypointInOrderWhateverItsLength) {
  const std::string kName(3 * kChannelBufferSize, 'N');
  const std::string kLines[] = {
      "ADD|APT|LEMD|ES|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
      "ADD|INT|" + kName + "|ES|N 40~28.300|W003~33.650",
      "ADD|FRQ|LEMD|TWR|118.150",
      "ADD|VOR|MAD|ES|MADRID, CENTRO|X|N 40~28.300|W003~33.650|116.10",
      "// ADD|NDB|in a comment",
      "ADD|NDB|TKA|AR|PARIS|COINTRIN|S 23~24.166|E077~05.432|441",
      // Lines that begin as records without a known marker are set aside;
      // comments and other text are not.
      "add|INT|LOWER|ES|N 40~28.300|W003~33.650",
      "ADD|int|LOWER|ES|N 40~28.300|W003~33.650",
      "Add|Apt|LEMD|ES|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
      "ADD |INT|SPACE|ES|N 40~28.300|W003~33.650",
      " ADD|INT |SPACE|ES|N 40~28.300|W003~33.650",
      "ADD|XYZ|OTHER|ES|N 40~28.300|W003~33.650",
      "// add|INT|ADD in a comment",
      "xADD|INT|GLUED|ES|N 40~28.300|W003~33.650",
      "texto libre",
  };
  TempDir dir;
  std::string input;
  std::string want;
  for (std::string_view line : kWaypointHeader)
    want += std::string(line) + "\r\n";
  for (const std::string& line : kLines) {
    input += line + "\r\n";
    std::string waypoint = RecordToWaypointLine(line);
    if (!waypoint.empty()) want += waypoint + "\r\n";
  }
  ASSERT_GT(want.size(), 3 * kChannelBufferSize);
  WriteFile(dir.File("in.txt"), input);
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.File(""));
  ConvertRecords("in.txt", "out.wpt", TextReading::kWindows1252);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadFile(dir.File("out.wpt")), want);
  // The comment holds a record marker but no readable coordinates.
  std::string side = kLines[2] + "\r\n" + kLines[4] + "\r\n";
  for (int line = 6; line <= 11; ++line) side += kLines[line] + "\r\n";
  EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), side);
  ResetChannels();
}

}  // namespace corvane
