#include "general/waypoints.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "general/fields.h"
#include "general/numbers.h"
#include "tests/forms.h"

namespace corvane {

TEST(WaypointHeader, IsTheFileTypeAndThreeFixedLines) {
  std::string_view first = kWaypointHeader[0];
  EXPECT_EQ(first.substr(0, 38), "OziExplorer Waypoint File Version 1.1 ");
  EXPECT_EQ(first.find(','), std::string_view::npos);
  EXPECT_EQ(first.find("Route File"), std::string_view::npos);
  EXPECT_EQ(first.find("Track Point"), std::string_view::npos);
  EXPECT_EQ(kWaypointHeader[1], "WGS 84");
  EXPECT_EQ(kWaypointHeader[2], "Reserved 2");
  EXPECT_EQ(kWaypointHeader[3], "garmin");
}

TEST(AppendDescription, ShortensOnlyTheLabel) {
  const struct {
    std::size_t label_length;
    std::size_t want_length;
  } kCases[] = {
      {0, 28}, {72, 100}, {73, 100}, {95, 100}, {500, 100},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label_length);
    std::string label(c.label_length, 'L');
    std::string out;
    AppendDescription(Kind::kApt, label,
                      {"ES", "NORTE", "SUR", "1998", "X1", "X2"}, out);
    EXPECT_EQ(out.size(), c.want_length);
    EXPECT_EQ(out.substr(out.size() - 28), "|A*|ES|NORTE|SUR|1998|X1|X2|");
  }
  // A label cut short ends in no blank (0x00..0x20), which a reader of the
  // trailer would trim; a label that is not cut keeps its blanks.
  for (const std::string& label :
       {std::string(71, 'L') + " \tX", std::string(71, 'L') + "\x1A X"}) {
    std::string out;
    AppendDescription(Kind::kApt, label,
                      {"ES", "NORTE", "SUR", "1998", "X1", "X2"}, out);
    EXPECT_EQ(out, std::string(71, 'L') + "|A*|ES|NORTE|SUR|1998|X1|X2|");
  }
  std::string kept;
  AppendDescription(Kind::kInt, "L \t", {"ES"}, kept);
  EXPECT_EQ(kept, "L \t|I*|ES|");
  // A marked part longer than the bound is written whole, without label.
  std::string out;
  AppendDescription(Kind::kInt, "LABEL", {std::string(120, 'P')}, out);
  EXPECT_EQ(out, "|I*|" + std::string(120, 'P') + "|");
}

// Values that follow each other in one text, as the fields of a record
// line do, give the description that the same values apart give, whatever
// byte stands between them; empty values count too.
TEST(AppendDescription, WritesValuesFromOneTextAsValuesApart) {
  for (const char* line : {"ES|NORTE|SUR|1998|X1|X2", "ES|NORTE,SUR||X1|",
                           "ES||SUR|1998x|X2|", "|||||"}) {
    SCOPED_TRACE(line);
    Fields fields(line, '|');
    std::vector<std::string_view> joined;
    std::vector<std::string> apart;
    for (int n = 1; n <= 7; ++n) {  // field 7 lies past the line's end
      joined.push_back(fields.at(n));
      apart.emplace_back(fields.at(n));
    }
    std::vector<std::string_view> apart_views(apart.begin(), apart.end());
    std::string want, got;
    AppendDescription(Kind::kApt, "L", std::span(apart_views), want,
                      TextCommas::kNone);
    AppendDescription(Kind::kApt, "L", std::span(joined), got,
                      TextCommas::kNone);
    EXPECT_EQ(got, want);
  }
  // Next to each other with another byte between, they stay apart.
  const std::string_view text = "ESxNORTE|SUR";
  const std::string_view joined[] = {text.substr(0, 2), text.substr(3, 5),
                                     text.substr(9)};
  std::string got;
  AppendDescription(Kind::kApt, "L", std::span(joined), got, TextCommas::kNone);
  EXPECT_EQ(got, "L|A*|ES|NORTE|SUR|");
}

TEST(AppendWaypointText, StandsInForCommas) {
  std::string out = "x,";
  AppendWaypointText("NORTE, SUR,,", out);
  EXPECT_EQ(out, "x,NORTE\xD1 SUR\xD1\xD1");
}

TEST(ReadDescription, TakesTheKindsFields) {
  const char* kDescription = "LBL|K*|P|N1|N2|M|F10|F11|F12";
  DescriptionValues apt = ReadAptDescription(kDescription);
  EXPECT_EQ(apt.label, "LBL");
  EXPECT_EQ(apt.pais, "P");
  EXPECT_EQ(apt.nombre1, "N1");
  EXPECT_EQ(apt.nombre2, "N2");
  EXPECT_EQ(apt.measure, "M");
  EXPECT_EQ(apt.field10, "F10");
  EXPECT_EQ(apt.field11, "F11");
  EXPECT_EQ(ReadVorDescription(kDescription).field11, "F11");
  DescriptionValues ndb = ReadNdbDescription(kDescription);
  EXPECT_EQ(ndb.field10, "F10");
  EXPECT_EQ(ndb.field11, "");
  DescriptionValues intersection = ReadIntDescription(kDescription);
  EXPECT_EQ(intersection.label, "LBL");
  EXPECT_EQ(intersection.pais, "P");
  EXPECT_EQ(intersection.nombre1, "");
  EXPECT_EQ(intersection.measure, "");
}

// The label is all that stands in front of the kind's first mark, "|"
// included; the values are the fields behind that mark.
TEST(ReadDescription, TakesTheLabelInFrontOfTheKindsMark) {
  const struct {
    Kind kind;
    const char* description;
    const char* label;
    const char* pais;
    const char* nombre1;
    const char* measure;
    const char* field11;
  } kCases[] = {
      {Kind::kApt, "LBL|A*|P|N1|N2|M|F10|F11|", "LBL", "P", "N1", "M", "F11"},
      {Kind::kApt, "Madrid|Barajas T4|A*|ESPANA|MADRID|BARAJAS|1998|||",
       "Madrid|Barajas T4", "ESPANA", "MADRID", "1998", ""},
      {Kind::kApt, "a|b|c|d|A*|||||||", "a|b|c|d", "", "", "", ""},
      {Kind::kApt, "|A*|P|N1|N2|M|F10|F11|", "", "P", "N1", "M", "F11"},
      {Kind::kApt, "||A*|P|N1|N2|M|F10|F11|", "|", "P", "N1", "M", "F11"},
      // The first mark of the kind counts; other kinds' marks are text.
      {Kind::kVor, "x|A*|y|V*|P|N1|N2|M|F10|F11|V*|", "x|A*|y", "P", "N1", "M",
       "F11"},
      {Kind::kInt, "L|A*|P|N1|I*|ES|", "L|A*|P|N1", "ES", "", "", ""},
      {Kind::kNdb, "a|b|N*|P|N1|N2|M|F10|F11|", "a|b", "P", "N1", "M", ""},
      // Without the kind's mark, by field number.
      {Kind::kApt, "LBL|K*|P|N1|N2|M|F10|F11", "LBL", "P", "N1", "M", "F11"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.description);
    DescriptionValues d = ReadDescription(c.kind, c.description);
    EXPECT_EQ(d.label, c.label);
    EXPECT_EQ(d.pais, c.pais);
    EXPECT_EQ(d.nombre1, c.nombre1);
    EXPECT_EQ(d.measure, c.measure);
    EXPECT_EQ(d.field11, c.field11);
    // A waypoint line cut in one pass reads the same.
    std::string line = std::string("-1,N,1,2,,0,1,4,0,65535,") + c.description +
                       ",0,0,0,-777,6,0,17,0,10.0,2,,,";
    WaypointLineCut cut = CutWaypointLine(line);
    if (cut.kind_marks & (1u << static_cast<int>(c.kind))) {
      DescriptionValues from_cut = ReadDescription(c.kind, cut);
      EXPECT_EQ(from_cut.label, c.label);
      EXPECT_EQ(from_cut.pais, c.pais);
      EXPECT_EQ(from_cut.nombre1, c.nombre1);
      EXPECT_EQ(from_cut.measure, c.measure);
      EXPECT_EQ(from_cut.field11, c.field11);
    }
  }
}

// Field 15 carries a plain decimal number; -777 is the file's "no
// altitude", and anything else is no altitude either.
TEST(PlainAltitude, TakesOnlyAPlainNumber) {
  const struct {
    const char* text;
    const char* want;  // nullptr: no altitude
  } kCases[] = {
      {"1998", "1998"},     {" 1998 ", "1998"},   {"-12.5", "-12.5"},
      {"+30", "+30"},       {"0", "0"},           {"\t328\x1A", "328"},
      {"-777", nullptr},    {"-777.0", nullptr},  {"-0777", nullptr},
      {"777", "777"},       {"-777.5", "-777.5"}, {"*ALT*", nullptr},
      {"1998 ft", nullptr}, {"1,998", nullptr},   {"1998.", nullptr},
      {".5", nullptr},      {"", nullptr},        {"-", nullptr},
      {"1e3", nullptr},     {"1 998", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::optional<std::string_view> got = PlainAltitude(c.text);
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(HasCoordinatePair, TestsFieldsThreeAndFourWithinInclusiveLimits) {
  const struct {
    const char* line;
    bool want;
  } kCases[] = {
      {"-1,A,40.5,-3.7,", true},
      {"-1,A,89.9,179.9", true},
      // The limits are places: the poles and the antimeridian. The
      // magnitude is the leading integer, so 90.5 passes the scan too.
      {"-1,A,90,0", true},
      {"-1,A,-90,0", true},
      {"-1,A,90.5,0", true},
      {"-1,A,-90.5,0", true},
      {"-1,A,0,-180", true},
      {"-1,A,0,180", true},
      {"-1,E180,1.000000,180.000000,,0,1,3,0,65535,e,0,0,0,0,6,0,17", true},
      {"-1,A,91,0", false},
      {"-1,A,-91,0", false},
      {"-1,A,0,181", false},
      {"-1,A,0,-181", false},
      {"-1,A,,3", false},
      {"-1,A,3,", false},
      {"-1,A,3", false},
      {"a,b,c,d", true},
      {"-1,A, 95,0", false},
      {"-1,A,-2147483648,0", false},
      {"-1,A,$FFFFFFA7,0", true},
      {"ADD|APT|LEMD|ES|N 40~28.300|W003~33.650", false},
      {"OziExplorer Waypoint File Version 1.1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HasCoordinatePair(c.line), c.want);
  }
}

// A waypoint line is the same whichever way it is built: one resize, into
// a buffer of its computed length, or text by text with the commas looked
// for, as long as its texts hold none.
TEST(AppendWaypointLine, BuildsTheSameLineEveryWay) {
  const std::string kLong(150, 'L');
  WaypointParts apt;
  apt.name = "LEMD";
  apt.latitude = "40.471667";
  apt.longitude = "-3.560833";
  apt.kind = Kind::kApt;
  apt.label = "MADRID";
  apt.values = {"ES", "MADRID", "BARAJAS", "1998", "", ""};
  apt.value_count = 6;
  apt.altitude = "1998";
  WaypointParts intersection = apt;
  intersection.kind = Kind::kInt;
  intersection.label = kLong;  // shortened
  intersection.values = {"ES"};
  intersection.value_count = 1;
  intersection.altitude = kNoAltitude;
  WaypointParts kindless = apt;
  kindless.kind.reset();
  kindless.altitude = kNoAltitude;
  WaypointParts empty;
  empty.kind = Kind::kNdb;
  empty.value_count = 5;

  EXPECT_EQ(
      [&] {
        std::string out;
        AppendWaypointLine(apt, out);
        return out;
      }(),
      "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ES|MADRID|"
      "BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,");
  for (const WaypointParts& parts : {apt, intersection, kindless, empty}) {
    std::string by_texts = "x";
    AppendWaypointLine(parts, by_texts, TextCommas::kMaybe);
    std::string at_once = "x";
    AppendWaypointLine(parts, at_once, TextCommas::kNone);
    WaypointLineShape shape = ShapeWaypointLine(parts);
    std::string put(shape.length, '\0');
    PutWaypointLine(parts, shape, put.data());
    SCOPED_TRACE(by_texts);
    EXPECT_EQ(at_once, by_texts);
    EXPECT_EQ("x" + put, by_texts);
    if (parts.kind) {
      EXPECT_EQ(Fields(by_texts.substr(1), ',').at(15), parts.altitude);
    }
  }
}

}  // namespace corvane
