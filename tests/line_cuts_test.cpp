// The line cuts of the two files, each one pass over a line, against the
// field rules whose results they gather: FieldAt, RecordMarkers, KindMarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

// Checks that `got` holds the fields of `want`, as many as it keeps.
void ExpectSameFields(const Fields& got, const Fields& want) {
  for (int n = -1; n <= Fields::kMaxFields + 1; ++n) {
    EXPECT_EQ(got.at(n), want.at(n)) << "field " << n;
    if (!want.at(n).empty()) {
      EXPECT_EQ(got.at(n).data(), want.at(n).data()) << "field " << n;
    }
  }
}

// Checks both cuts of `line` against the separate functions whose results
// they gather.
void ExpectCutsAgree(std::string_view line) {
  SCOPED_TRACE(std::string(line));
  RecordLineCut record = CutRecordLine(line);
  ExpectSameFields(record.fields, Fields(RecordFieldText(line), '|'));
  EXPECT_EQ(record.markers, RecordMarkers(line));
  EXPECT_EQ(record.trailer_mark, line.find("//|"));
  EXPECT_EQ(record.has_comma, line.find(',') != std::string_view::npos);

  WaypointLineCut waypoint = CutWaypointLine(line);
  Fields fields(line, ',', 11);
  EXPECT_EQ(waypoint.name, fields.at(2));
  EXPECT_EQ(waypoint.latitude, fields.at(3));
  EXPECT_EQ(waypoint.longitude, fields.at(4));
  EXPECT_EQ(waypoint.description, fields.at(11));
  if (!waypoint.description.empty()) {
    EXPECT_EQ(waypoint.description.data(), fields.at(11).data());
  }
  ExpectSameFields(waypoint.description_fields, Fields(fields.at(11), '|', 8));
  EXPECT_EQ(waypoint.kind_marks, KindMarks(fields.at(11)));
}

}  // namespace

TEST(LineCuts, AgreeWithTheSeparateFunctions) {
  const std::string kLines[] = {
      "",
      "|",
      ",",
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
      "ADD|INT|MTEJV|FRANCIA|N 81~44.476|W002~43.586  //|Circuito VFR",
      "ADD|FRQ|a|ADD|VOR|b|ADD|APT",  // markers anywhere, one cut short
      "xADD|ADD|NDB|" + std::string(40, '|') + "ADD|RWY|",
      "a|b / //|c //|d",  // the first mark counts
      "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18",
      "-1,EOKT,-16.203317,-12.172800,,0,1,4,0,65535,LAS PALMAS|A*|ARGENTINA|"
      "LAS PALMAS|BASE AEREA|3121|||,0,0,0,3121,6,0,17,0,10.0,2,,,",
      "-1,X,1,2,,0,1,4,0,65535,|I*|,|N*|",  // a mark after field 11
      "-1,X,1,2,,0,1,4,0,65535,I*|x|V*|",   // one before it, cut short
      ",,,,,,,,,,|A*|",                     // the description at the end
      ",,,,,,,,,|A*|",                      // ten fields only
      ",,,,,,,,,,*|",
      ",,,,,,,,,,|A*|a|b|c|d|e|f|g|h|i|j|k",  // more bars than are kept
      std::string(300, ',') + "|A*|",
  };
  for (const std::string& line : kLines) ExpectCutsAgree(line);
}

TEST(LineCuts, AgreeAtEveryPlaceOfAWord) {
  // Markers, trailer marks and kind marks moved across the edges of the
  // sixty-four-byte words and their sixteen-byte blocks, in lines of every
  // length around them.
  const std::string kParts[] = {"ADD|APT|", "ADD|FRQ|", "//|",       ",",
                                "|A*|",     "|I*|",     ",,,,,,,,,,"};
  for (const std::string& part : kParts) {
    for (std::size_t before = 0; before <= 140; ++before) {
      for (std::size_t after : {0, 1, 7, 16}) {
        ExpectCutsAgree(std::string(before, 'x') + part +
                        std::string(after, 'y'));
        ExpectCutsAgree(std::string(10, ',') + std::string(before, 'x') + part +
                        std::string(after, '|'));
        // Bars in the fields before the description, which starts anywhere.
        ExpectCutsAgree(std::string(before, '|') + std::string(10, ',') + part +
                        std::string(after, ','));
      }
    }
  }
}

TEST(LineCuts, AgreeOnRandomLines) {
  // Lines of the bytes that the cuts look at, and others, in runs.
  const std::string kAlphabet = "|,*/DADD|ADD|APT|I*|xy ";
  std::mt19937 random(2003);
  for (int i = 0; i < 5000; ++i) {
    std::string line;
    std::size_t length = random() % 200;
    while (line.size() < length) {
      line += random() % 8 == 0
                  ? std::string("|A*|")
                  : std::string(1, kAlphabet[random() % kAlphabet.size()]);
    }
    ExpectCutsAgree(line);
  }
}

}  // namespace corvane
