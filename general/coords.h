// general/coords.h: coordinates between decimal-degree text ("-3.699983")
// and DMM text ("N 40~25.080", "W003~41.999"), on the number rules of
// general/numbers. Nothing here fails: odd text gives a defined result.
#ifndef GENERAL_COORDS_H_
#define GENERAL_COORDS_H_

#include <string>
#include <string_view>

namespace corvane {

// Room for the result of a coordinate conversion: the usual short text is
// written into `text`, any other into `spill`.
struct CoordinateText {
  char text[40];
  std::string spill;
};

// Each conversion below writes its text into `room` and returns a view of
// it, valid while the room is neither changed nor reused.

// Decimal-degree text to latitude DMM text: "40.418000" gives "N 40~25.080",
// "-3" gives "S 02~60.000" (minutes are never carried into the degrees).
std::string_view LatToDmm(std::string_view degrees, CoordinateText& room);

// Decimal-degree text to longitude DMM text: "-3.699983" gives "W003~41.999".
std::string_view LonToDmm(std::string_view degrees, CoordinateText& room);

// Latitude DMM text to decimal degrees with six decimals, minutes / 60 +
// degrees. Text that begins with the written form ("N 40~25.080...", "N"
// or "S", a blank, two digits, "~", "MM.mmm") is read from fixed positions
// (degrees 3-4, minutes 6-11) and is negative when its first letter is
// "S": whatever follows the form is not read ("N 39~28.010 SALIDA" gives
// "39.466833"). Text typed by hand, which once trimmed of bytes
// 0x00..0x20 is exactly "N", "S", "n" or "s", any such bytes, one or two
// degree digits, the parting, one or two minute digits and optionally "."
// or "," and digits, is read as meant: "s 5~25,08" gives "-5.418000", "n
// 40 28,3" "40.471667". The parting is one or more such bytes, or "~" or a
// degree sign (0xB0 or 0xBA, or either in UTF-8: 0xC2 0xB0, 0xC2 0xBA)
// with any number of them before and after it. Any other text is read from
// the fixed positions, an "S" anywhere making it negative: "N 4" gives
// "4.000000".
std::string_view DmmToLat(std::string_view dmm, CoordinateText& room);

// Longitude DMM text to decimal degrees with six decimals, as DmmToLat:
// the written form is "E" or "W", three digits, "~", "MM.mmm" (degrees
// 2-4, minutes 6-11, negative when it begins with "W"); typed by hand, the
// letter is "E", "W", "e" or "w" and the degrees one to three digits
// (" W3~41.999 " and "W 003 33.650" give "-3.699983" and "-3.560833").
std::string_view DmmToLon(std::string_view dmm, CoordinateText& room);

// DmmToLat of latitude DMM text that it reads as meant, the empty text for
// any other (a conversion is never empty). Read as meant is text that
// begins with the written form or is typed by hand, as DmmToLat says, and
// whose minutes are at most 60 and value at most 90 degrees either way
// ("N 89~60.000" and "N 5 ~ 25.080" are, "N 90~00.001", "N 40~61.000" and
// "N 5~25.080!" are not). Written text followed by the other hemisphere's
// letter alone ("N 40~25.080S", "S 40~25.080 n") says both and is not
// read. The empty text, that of a missing field, is not.
std::string_view ReadableDmmToLat(std::string_view dmm, CoordinateText& room);

// The same for longitude DMM text and DmmToLon, at most 180 degrees.
std::string_view ReadableDmmToLon(std::string_view dmm, CoordinateText& room);

// How the latitude or longitude field of a waypoint line reads.
enum class WaypointDegreesReading {
  kRead,        // a value within the limits
  kEmpty,       // the field is empty or blank
  kUnreadable,  // in no form below
  kOutOfRange,  // a value beyond 90 (latitude) or 180 (longitude) degrees
};

// A waypoint coordinate as it reads, and, when read, decimal-degree text
// that LatToDmm, LonToDmm and ParseNumber read as the value meant.
struct WaypointDegrees {
  WaypointDegreesReading reading = WaypointDegreesReading::kEmpty;
  std::string_view text;
};

// Reads the latitude field of a waypoint line as a person means it; blanks
// (bytes 0x00..0x20) at both ends are left aside. A plain decimal number
// (an optional sign, digits with an optional point, an optional exponent,
// as ParseNumber reads them whole) is given back as it stands, so that
// what programs write converts as it always did. A hemisphere letter in
// either case ("N", "S") may stand before or after the number, with or
// without blanks; "S" negates, and a sign that contradicts the letter, or
// a letter of the other axis, makes the text unreadable. Degrees and
// minutes, or degrees, minutes and seconds, are parted by blanks or by the
// degree sign (0xB0 or 0xBA) after the degrees, "'" after the minutes and
// '"' after the seconds; whole degrees, whole minutes when seconds follow,
// and minutes and seconds below 60 ("40 30.0", "-3 15.0", "40°30.0'N",
// "3°15'00\"W"). Any other text is unreadable: hexadecimal, words, a
// number followed by other text ("12.5x"). The limits are inclusive: 90
// and -90 are read, 90.000001 is out of range. Text written for a value
// that is not the field itself goes into `room`.
WaypointDegrees ReadWaypointLatitude(std::string_view field,
                                     CoordinateText& room);

// The same for the longitude field: "E" and "W" ("W" negates), 180
// degrees either way.
WaypointDegrees ReadWaypointLongitude(std::string_view field,
                                      CoordinateText& room);

// `value` with six decimals, as AppendFixed(value, 6, ...) writes it.
std::string_view FormatSixDecimals(double value, CoordinateText& room);

}  // namespace corvane

#endif  // GENERAL_COORDS_H_
