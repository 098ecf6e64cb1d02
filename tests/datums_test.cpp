#include "general/datums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "general/coords.h"

namespace corvane {

namespace {

// The datum table itself, so that a property can go through every datum
// and every spelling.
struct DatumSpelling {
  std::string_view name;
  int datum;
};
#include "general/datum_table.inc"

TEST(FindDatum, NamesADatumByAnyOfItsSpellings) {
  const struct {
    std::string text;
    const char* want;  // nullptr: no datum
  } kCases[] = {
      // A datum's own name, as the table spells it and in another case.
      {"European 1950", "European 1950"},
      {"EUROPEAN 1950", "European 1950"},
      {"european 1950 (spain and portugal)",
       "European 1950 (Spain and Portugal)"},
      {"Pulkovo 1942", "Pulkovo 1942"},
      {"S-42(Pulkovo1942)", "S-42(Pulkovo1942)"},
      // Another spelling names the datum it stands for.
      {"Ord Srvy Grt Britn", "OSGB36"},
      {"ORD SRVY GRT BRITN", "OSGB36"},
      {"NAD27 CONUS", "N. America 1927 mean"},
      {"nad27 conus", "N. America 1927 mean"},
      {"WGS 84", "WGS 84"},
      {"WGS84", "WGS 84"},
      {"wgs-84", "WGS 84"},
      // The short names that people and programs write.
      {"Tokyo", "Tokyo mean"},
      {"ED50", "European 1950"},
      {"ed 50", "European 1950"},
      {"ED-50", "European 1950"},
      {"NAD27", "N. America 1927 mean"},
      {"NAD 27", "N. America 1927 mean"},
      {"nad-27", "N. America 1927 mean"},
      {"ETRS89", "ETRS89"},
      {"ETRS 89", "ETRS89"},
      {"etrs-89", "ETRS89"},
      {"ED5O", nullptr},
      // Bytes 0x00..0x20 around the name are no part of it; a CR is one.
      {"  European 1950\t\r", "European 1950"},
      {std::string("\0\x01WGS 84\x1F ", 10), "WGS 84"},
      // Inside the name every byte counts; 0xA0 is no blank.
      {"European  1950", nullptr},
      {"European_1950", nullptr},
      {"WGS 84\xA0", nullptr},
      {"European 1950x", nullptr},
      // Case is folded for ASCII letters only.
      {"\xC9uropean 1950", nullptr},
      {"Madrid 1870", nullptr},
      {"Reserved 2", nullptr},
      {"", nullptr},
      {" \t\r\n", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const Datum* datum = FindDatum(c.text);
    if (c.want == nullptr) {
      EXPECT_EQ(datum, nullptr) << datum->name;
    } else {
      ASSERT_NE(datum, nullptr);
      EXPECT_EQ(datum->name, c.want);
    }
  }
}

TEST(FindDatum, FindsEveryDatumAndSpellingOfTheTable) {
  for (const Datum& datum : kDatums) {
    const Datum* found = FindDatum(datum.name);
    ASSERT_NE(found, nullptr) << datum.name;
    EXPECT_EQ(found->name, datum.name);
  }
  for (const DatumSpelling& spelling : kSpellings) {
    const Datum* found = FindDatum(spelling.name);
    ASSERT_NE(found, nullptr) << spelling.name;
    EXPECT_EQ(found->name, kDatums[spelling.datum].name);
  }
}

TEST(FindDatum, GivesEachDatumItsOwnEllipsoidAndShift) {
  const Datum* datum = FindDatum("Ord Srvy Grt Britn");
  ASSERT_NE(datum, nullptr);
  EXPECT_EQ(datum->semi_major_axis, 6377563.396);  // Airy 1830
  EXPECT_EQ(datum->inverse_flattening, 299.3249646);
  EXPECT_EQ(datum->dx, 375);
  EXPECT_EQ(datum->dy, -111);
  EXPECT_EQ(datum->dz, 431);
  datum = FindDatum("Sweden");  // a shift in decimetres
  ASSERT_NE(datum, nullptr);
  EXPECT_EQ(datum->dx, 424.3);
  EXPECT_EQ(datum->dy, -80.5);
  EXPECT_EQ(datum->dz, 613.1);
}

TEST(ShiftToWgs84, MovesOnlyFromAnotherEllipsoidOrPlace) {
  const struct {
    const char* name;
    bool moves;
  } kCases[] = {
      {"WGS 84", false},          {"WGS-84", false},
      {"Ghana", false},  // WGS 84's ellipsoid, no shift
      {"European 1950", true},    {"WGS 72", true},  // a shift of 5 m up
      {"North America 83", true},  // GRS80: the flattening differs
      {"ETRS89", true},            // the same
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Datum* datum = FindDatum(c.name);
    ASSERT_NE(datum, nullptr);
    EXPECT_EQ(ShiftToWgs84(datum).moves, c.moves);
  }
  EXPECT_FALSE(ShiftToWgs84(nullptr).moves);
}

// Positions in a datum and the same positions in WGS 84. The WGS 84 values
// were computed once, independently of this code, by a short Python script
// of the standard Molodensky formulas as TR 8350.2 writes them (in
// arc-seconds, with the datum's values read straight from the datum data
// file); the script is tests/datums_reference.py. GPSBabel 1.8 reads the
// same positions within 1e-6 degrees, except in "European 1950 (Spain and
// Portugal)", for which it uses other shifts.
TEST(MoveToWgs84, GivesTheWgs84Position) {
  const struct {
    const char* datum;
    double latitude;
    double longitude;
    double want_latitude;
    double want_longitude;
  } kCases[] = {
      {"European 1950", 40.471667, -3.560833, 40.470505495, -3.562026507},
      {"European 1950", 48.8583, 2.2945, 48.857390239, 2.293240302},
      {"European 1950", 37.9715, 23.7257, 37.970505478, 23.725098192},
      {"European 1950 (Spain and Portugal)", 38.7813, -9.1359, 38.780026266,
       -9.137269216},
      {"European 1950 (Spain and Portugal)", 41.2974, 2.0833, 41.296294703,
       2.082059837},
      {"Ord Srvy Grt Britn", 51.4775, -0.461389, 51.477955005, -0.462943338},
      {"Ord Srvy Grt Britn", 55.95, -3.3725, 55.949985490, -3.373920707},
      {"Pulkovo 1942", 55.972642, 37.414589, 55.972609491, 37.412662830},
      {"Pulkovo 1942", 59.800292, 30.262503, 59.800204850, 30.260251446},
      {"NAD27 CONUS", 40.639751, -73.778925, 40.639751208, -73.778487456},
      {"NAD27 CONUS", 33.942536, -118.408075, 33.942557033, -118.408974483},
      // South and west, south and east.
      {"S. Am. 1969 mean", -23.435556, -46.473056, -23.436035325,
       -46.473453679},
      {"Australia Geo 1984", -33.946111, 151.177222, -33.944517168,
       151.178375735},
      // A point moved past the antimeridian comes round the other side:
      // European 1950 moves points east along it, Tokyo west.
      {"European 1950", 40, 179.999795, 39.997858582, -179.999080845},
      {"European 1950", -33.5, -179.9999, -33.499711946, -179.998866928},
      {"Tokyo mean", 35, 179.9999, 35.004804024, 179.994630345},
      {"Tokyo mean", 35, -179.999, 35.004804071, 179.995730318},
      // Within a millionth of a degree of a pole the longitude stays; a
      // latitude moved past a pole stays at it.
      {"European 1950", 89.999999, 10, 90.000000000, 10.000000000},
      {"European 1950", 89.9999999, -170.5, 89.999089860, -170.500000000},
      {"European 1950", -89.999999, 45, -90.000000000, 45.000000000},
      {"Tokyo mean", -89.999999, -180, -89.998852867, -180.000000000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.datum) + " " + std::to_string(c.latitude) + " " +
                 std::to_string(c.longitude));
    const DatumShift shift = ShiftToWgs84(FindDatum(c.datum));
    std::optional<GeoPosition> moved =
        MoveToWgs84(shift, {c.latitude, c.longitude});
    ASSERT_TRUE(moved.has_value());
    // The two computations agree far within the 1e-5 degrees (about 1 m)
    // that matter here.
    EXPECT_NEAR(moved->latitude, c.want_latitude, 1e-8);
    EXPECT_NEAR(moved->longitude, c.want_longitude, 1e-8);
    // Every moved point stays on the grid.
    EXPECT_LE(std::fabs(moved->latitude), 90);
    EXPECT_LE(std::fabs(moved->longitude), 180);
  }
}

TEST(MoveToWgs84, LeavesWhatIsNoPlaceOnEarthAlone) {
  const DatumShift shift = ShiftToWgs84(FindDatum("European 1950"));
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double latitude;
    double longitude;
    bool moved;
  } kCases[] = {
      {89.999999, 0, true},  {-89.999999, 359.9, true},
      {89.9999999, 0, true}, {-89.9999999, 180, true},
      {0, -360, true},       {0, 360, true},
      {90, 0, false},        {-90, 0, false},
      {95, 10, false},       {40, 360.5, false},
      {40, -1000, false},    {kNan, 0, false},
      {0, kNan, false},      {kInf, 0, false},
      {0, -kInf, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.latitude) + " " +
                 std::to_string(c.longitude));
    std::optional<GeoPosition> moved =
        MoveToWgs84(shift, {c.latitude, c.longitude});
    EXPECT_EQ(moved.has_value(), c.moved);
    if (moved) {
      EXPECT_TRUE(std::isfinite(moved->latitude));
      EXPECT_TRUE(std::isfinite(moved->longitude));
      EXPECT_NEAR(moved->latitude, c.latitude, 0.01);
    }
  }
}

// Whatever the datum, a point within range, moved to WGS 84 and written
// as a waypoint file writes it, gives a record whose coordinates read
// back: along the antimeridian and near both poles, where a move crosses
// the grid's edges, and at some places between.
TEST(MoveToWgs84, GivesRecordsThatReadBackFromEveryDatum) {
  std::vector<double> latitudes = {
      -90,   -89.9999999, -89.999999, -89.9999,  -89.99,     -60.5,      0,
      45.25, 89.99,       89.9999,    89.999999, 89.9999995, 89.9999999, 90};
  std::vector<double> longitudes = {
      -180, -179.999999, -179.9999,  -179.998, -0.000001,  0,
      90.5, 179.998,     179.999795, 179.9999, 179.999999, 180};
  // And points drawn at random from the bands along the edges.
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
  };
  for (int i = 0; i < 40; ++i) {
    latitudes.push_back(std::round((89.99 + 0.01 * next()) * 1e6) / 1e6);
    latitudes.push_back(-std::round((89.99 + 0.01 * next()) * 1e6) / 1e6);
    longitudes.push_back(std::round((179.99 + 0.01 * next()) * 1e6) / 1e6);
    longitudes.push_back(-std::round((179.99 + 0.01 * next()) * 1e6) / 1e6);
  }
  int checked = 0;
  for (const Datum& datum : kDatums) {
    const DatumShift shift = ShiftToWgs84(&datum);
    for (double latitude : latitudes) {
      for (double longitude : longitudes) {
        CoordinateText lat_text;
        CoordinateText lon_text;
        std::string_view lat = FormatSixDecimals(latitude, lat_text);
        std::string_view lon = FormatSixDecimals(longitude, lon_text);
        if (std::optional<GeoPosition> moved =
                MoveToWgs84(shift, {latitude, longitude})) {
          lat = FormatSixDecimals(moved->latitude, lat_text);
          lon = FormatSixDecimals(moved->longitude, lon_text);
        }
        CoordinateText lat_dmm;
        CoordinateText lon_dmm;
        CoordinateText back;
        std::string_view lat_record = LatToDmm(lat, lat_dmm);
        std::string_view lon_record = LonToDmm(lon, lon_dmm);
        ASSERT_FALSE(ReadableDmmToLat(lat_record, back).empty())
            << datum.name << " " << latitude << " " << longitude << ": "
            << lat_record;
        ASSERT_FALSE(ReadableDmmToLon(lon_record, back).empty())
            << datum.name << " " << latitude << " " << longitude << ": "
            << lon_record;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100000);
}

TEST(MoveToWgs84, LeavesPositionsInWgs84Alone) {
  for (const Datum* datum : {static_cast<const Datum*>(nullptr),
                             FindDatum("WGS 84"), FindDatum("Ghana")}) {
    EXPECT_FALSE(MoveToWgs84(ShiftToWgs84(datum), {40.5, -3.5}).has_value());
  }
}

}  // namespace

}  // namespace corvane
