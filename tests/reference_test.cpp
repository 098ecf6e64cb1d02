// Whole conversions of a generated file of every kind of line, compared by
// checksum with the output of the first, plain version of the converter, so
// that no change to the line reading, field cutting or number writing can
// alter a byte of what is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/sequence.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

// FNV-1a, 64 bits, over every byte of `bytes`.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string Digits(Sequence& s, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + s.Below(10));
  return text;
}

std::string Letters(Sequence& s, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('A' + s.Below(26));
  return text;
}

// A place name: capitals, blanks, accented Windows-1252 letters and now
// and then a comma, lower case or an empty text.
std::string Name(Sequence& s) {
  static const char* const kParts[] = {
      "MADRID",
      "BARAJAS",
      "EL PRAT",
      "SAN JOS\xC9",
      "A CORU\xD1"
      "A",
      "M\xE1laga",
      "LA PALMA",
      "VILLA, NORTE",
      "CA\xC7"
      "ADOR",
      "ROMA",
      "PAR\xCDS",
      "ZONA SUR",
      "",
  };
  std::string name = s.Pick(kParts);
  if (s.OneIn(4)) name += " " + Letters(s, 1 + s.Below(6));
  return name;
}

// A latitude in DMM text, with the odd minutes and hemispheres that a
// record file may hold. Each draw is a statement of its own, so that the
// order of draws never depends on the compiler.
std::string LatitudeDmm(Sequence& s) {
  static const char* const kOdd[] = {
      "N 40~25.080", "S 00~30.000", "N 00~00.000",
      "S 89~59.999", "N 40~60.000", "N 4~5.5",
      "S 12~3x.500", "N40~25.080",  "",
  };
  if (s.OneIn(12)) return s.Pick(kOdd);
  std::string text = s.OneIn(3) ? "S " : "N ";
  text += Digits(s, 2);
  text += '~';
  text += std::to_string(s.Below(60) + 100).substr(1);
  text += '.';
  text += Digits(s, 3);
  return text;
}

std::string LongitudeDmm(Sequence& s) {
  static const char* const kOdd[] = {
      "W003~41.999", "E000~00.001", "W179~59.999", "E180~00.000",
      "W03~41.999",  "E002~4.7",    "W",           "",
  };
  if (s.OneIn(12)) return s.Pick(kOdd);
  std::string text = s.OneIn(2) ? "W" : "E";
  text += std::to_string(s.Below(180) + 1000).substr(1);
  text += '~';
  text += std::to_string(s.Below(60) + 100).substr(1);
  text += '.';
  text += Digits(s, 3);
  return text;
}

// Appends "|" and `value` to `line`.
void Bar(std::string& line, const std::string& value) {
  line += '|';
  line += value;
}

// The fields that APT, VOR and NDB records share after the ident.
void NamesAndPlace(Sequence& s, std::string& line) {
  Bar(line, Name(s));
  Bar(line, Name(s));
  Bar(line, Name(s));
  Bar(line, LatitudeDmm(s));
  Bar(line, LongitudeDmm(s));
}

// A record file of `count` lines: the four convertible kinds with and
// without optional fields, placeholders and trailers, side-file lines,
// comments, blank lines, a LF inside a line, lone CRs and one record longer
// than any buffer.
std::string RecordFile(std::uint64_t seed, int count) {
  Sequence s(seed);
  std::string file;
  for (int i = 0; i < count; ++i) {
    std::string line;
    int pick = s.Below(100);
    if (pick < 20) {
      line = "ADD|APT|" + Letters(s, 4);
      NamesAndPlace(s, line);
      Bar(line, s.OneIn(8) ? "*ALT*" : std::to_string(s.Below(4000)));
      if (s.OneIn(3)) line += "|ILS";
      if (s.OneIn(4)) line += "|24R";
    } else if (pick < 35) {
      line = "ADD|VOR|" + Letters(s, 3);
      NamesAndPlace(s, line);
      Bar(line, s.OneIn(8) ? "*FRECU*" : "11" + Digits(s, 1));
      if (line.back() != '*') line += "." + Digits(s, 2);
      if (s.OneIn(2)) line += "|DME";
      if (s.OneIn(4)) line += "|H24";
    } else if (pick < 48) {
      line = "ADD|NDB|";
      line += Letters(s, 2 + s.Below(2));
      NamesAndPlace(s, line);
      Bar(line, std::to_string(190 + s.Below(500)));
      if (s.OneIn(3)) line += "|LOM";
    } else if (pick < 80) {
      line = "ADD|INT|" + Letters(s, 5);
      Bar(line, Name(s));
      Bar(line, LatitudeDmm(s));
      Bar(line, LongitudeDmm(s));
    } else if (pick < 86) {
      line = "ADD|FRQ|" + Letters(s, 4);
      line += "|TWR|1" + Digits(s, 2);
      line += "." + Digits(s, 3);
    } else if (pick < 90) {
      line = "ADD|RWY|" + Letters(s, 4);
      Bar(line, Digits(s, 2));
      Bar(line, Digits(s, 2));
      Bar(line, Digits(s, 4));
    } else if (pick < 95) {
      line = "// " + Name(s);
      line += " " + Letters(s, 8);
    } else if (pick < 97) {
      line = "";
    } else if (pick < 98) {
      line = "ADD|INT|" + Letters(s, 5);
      Bar(line, Name(s));
      Bar(line, LatitudeDmm(s));
      Bar(line, LongitudeDmm(s));
      line += "\n// inside";  // a LF is part of the line
    } else {
      line = "  ADD|VOR|" + Letters(s, 3);
      line += "|ADD|FRQ|" + Name(s);  // two markers, the kind in field 2
    }
    if (line.rfind("ADD|", 0) == 0 && line[4] != 'F' && line[4] != 'R' &&
        s.OneIn(line[4] == 'I' ? 3 : 10)) {
      line += s.OneIn(2) ? "  //|" : "//|  ";
      line += Name(s);
    }
    // A third comma would give the line a coordinate pair in comma fields
    // 3 and 4, and the file would hold both formats.
    for (std::size_t at = line.find(','), commas = 0; at != std::string::npos;
         at = line.find(',', at + 1)) {
      if (++commas > 2) line[at] = ';';
    }
    file += line;
    file += s.OneIn(50) ? "\r" : "\r\n";  // now and then a lone CR
    if (i == count / 2) {
      file += "ADD|APT|LONG|ESPANA|" + std::string(300000, 'X') +
              "|NORTE|N 40~25.080|W003~41.999|12\r\n";
    }
  }
  return file;
}

// Decimal degrees below `limit`, or now and then one of the odd ways a
// waypoint file may write a coordinate.
std::string Degrees(Sequence& s, int limit) {
  static const char* const kOdd[] = {
      "40.418000",
      "-3",
      "-0.5",
      " 40.5",
      "-40,5",
      "1e1",
      "0",
      "-0",
      "89.9999995",
      "179.99999949",
      "$1F",
      "0x10",
      "12.3456789012345678",
      "-0.0000005",
      "9.9999995",
      "",
  };
  if (s.OneIn(5)) return s.Pick(kOdd);
  std::string text = s.OneIn(2) ? "-" : "";
  text += std::to_string(s.Below(limit));
  text += '.';
  text += Digits(s, 1 + s.Below(9));
  return text;
}

// A waypoint file of `count` lines without kind marks.
std::string PlainWaypointFile(std::uint64_t seed, int count) {
  Sequence s(seed);
  std::string file =
      "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\n"
      "garmin\r\n";
  for (int i = 0; i < count; ++i) {
    file += "-1,";
    if (!s.OneIn(10)) file += Letters(s, 3 + s.Below(4));
    file += "," + Degrees(s, 90);
    file += "," + Degrees(s, 180);
    file += ",,0,1,3,0,65535," + Name(s);
    file += ",0,0,0,-777,6,0,17,0,10.0,2,,,\r\n";
  }
  return file;
}

struct Outputs {
  std::uint64_t waypoints;
  std::uint64_t side_file;
  std::uint64_t records_back;
  std::uint64_t plain_marked;
};

TEST(ReferenceOutput, BothDirectionsKeepEveryByte) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), RecordFile(20031212, 4000));
  WriteFile(dir.File("plain.wpt"), PlainWaypointFile(1998, 3000));

  ASSERT_EQ(RunCorvane(dir.path(), {"in.txt", "out.wpt"}).exit_status, 0);
  ASSERT_EQ(RunCorvane(dir.path(), {"out.wpt", "back.txt"}).exit_status, 0);
  ASSERT_EQ(
      RunCorvane(dir.path(), {"plain.wpt", "marked.txt", "v"}).exit_status, 0);
  Outputs got = {Checksum(ReadFile(dir.File("out.wpt"))),
                 Checksum(ReadFile(dir.File("Resto.TXT"))),
                 Checksum(ReadFile(dir.File("back.txt"))),
                 Checksum(ReadFile(dir.File("marked.txt")))};

  // Recorded from the first version of the converter, but for the
  // waypoints and the records made from them, which changed when a lone LF
  // came to end a line, a record's trailer to stay out of its fields, and
  // DMM text typed by hand to be read as meant. The lines that changed were
  // checked one by one against the earlier versions: the labelled records,
  // the two records that a LF had joined to the next line, and the
  // coordinates of the lines with "N40~25.080", "N 4~5.5" or "W03~41.999".
  // The waypoints, the side file and the records made from the waypoints
  // changed again when records with unreadable coordinates came to be set
  // aside: each of the 493 waypoints that went was that of a record with a
  // latitude above 90 degrees, "S 12~3x.500", "W" or a missing coordinate,
  // and the side file gained those records in input order (but for the
  // lines with an FRQ marker, already there); every other byte stayed.
  // Then the round trips came to keep every value; each changed line was
  // checked: 92 airports whose ALT "*ALT*" now gives "-777" in field 15,
  // and 44 marked records whose label lost its leading blank.
  // The records of the plain waypoints changed when coordinates came to be
  // read as a person means them: the 148 records that went were each of a
  // waypoint with a coordinate "$1F", "0x10" or empty, written as 0, and
  // every other byte stayed.
  EXPECT_EQ(got.waypoints, 5200430021284251317u);
  EXPECT_EQ(got.side_file, 8906625426535940041u);
  EXPECT_EQ(got.records_back, 7540560005434093474u);
  EXPECT_EQ(got.plain_marked, 14265110375301789083u);
}

// The checksums above are only worth something while the outputs hold
// what the generated files are meant to exercise.
TEST(ReferenceOutput, GeneratedFilesReachEveryPath) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), RecordFile(20031212, 4000));
  WriteFile(dir.File("plain.wpt"), PlainWaypointFile(1998, 3000));
  ASSERT_EQ(RunCorvane(dir.path(), {"in.txt", "out.wpt"}).exit_status, 0);
  ASSERT_EQ(
      RunCorvane(dir.path(), {"plain.wpt", "marked.txt", "v"}).exit_status, 0);
  std::string waypoints = ReadFile(dir.File("out.wpt"));
  for (std::string_view mark : {"|A*|", "|V*|", "|N*|", "|I*|", "\xD1"}) {
    EXPECT_NE(waypoints.find(mark), std::string::npos) << mark;
  }
  EXPECT_GT(waypoints.size(), 300000u);  // the long record went through
  std::string side = ReadFile(dir.File("Resto.TXT"));
  EXPECT_NE(side.find("ADD|FRQ|"), std::string::npos);
  EXPECT_NE(side.find("ADD|RWY|"), std::string::npos);
  // A record set aside for its coordinates.
  EXPECT_NE(side.find("|S 12~3x.500|"), std::string::npos);
  std::string marked = ReadFile(dir.File("marked.txt"));
  EXPECT_NE(marked.find("ADD|VOR|"), std::string::npos);
  EXPECT_NE(marked.find("*FRECU*"), std::string::npos);
}

}  // namespace

}  // namespace corvane
