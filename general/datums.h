// general/datums.h: the geodetic datums that a waypoint file may name, and
// the move of a position from one of them to WGS 84 (the standard Molodensky
// transformation, as DMA/NIMA TR 8350.2 publishes it). Pure functions of
// names and numbers: nothing here reads a file or knows its format.
#ifndef GENERAL_DATUMS_H_
#define GENERAL_DATUMS_H_

#include <optional>
#include <string_view>

namespace corvane {

// A datum: its name as the table spells it, its ellipsoid (semi-major axis
// in metres, inverse flattening) and its three-parameter shift to WGS 84
// (metres, added to the datum's geocentric coordinates).
struct Datum {
  std::string_view name;
  double semi_major_axis;
  double inverse_flattening;
  double dx;
  double dy;
  double dz;
};

// Returns the datum that `text`, trimmed of bytes 0x00..0x20 at both ends,
// names: its own name or another spelling of it, compared without regard to
// ASCII case ("wgs84" names "WGS 84"). Returns nullptr for any other text,
// an empty one included.
const Datum* FindDatum(std::string_view text);

// The move from one datum to WGS 84, worked out once per datum: the datum's
// ellipsoid and the differences to WGS 84's.
struct DatumShift {
  // False when positions need no move: no datum, WGS 84 itself, or a datum
  // of WGS 84's ellipsoid with no shift.
  bool moves = false;
  double a = 0;         // semi-major axis, m
  double e2 = 0;        // first eccentricity squared
  double b_over_a = 1;  // 1 - flattening
  double da = 0;        // WGS 84's semi-major axis minus the datum's, m
  double df = 0;        // WGS 84's flattening minus the datum's
  double dx = 0;
  double dy = 0;
  double dz = 0;
};

// The move from `datum` to WGS 84; nullptr gives the shift that moves
// nothing.
DatumShift ShiftToWgs84(const Datum* datum);

// A position in decimal degrees: latitude north, longitude east.
struct GeoPosition {
  double latitude;
  double longitude;
};

// Returns `position`, taken at height 0 on the datum of `shift`, in WGS 84,
// always within -90..90 and -180..180: a latitude moved past a pole is held
// there, a longitude moved past -180 or 180 comes round the other side, and
// within a millionth of a degree of a pole the longitude is not moved.
// Returns nothing when the position stays as it is: the shift moves
// nothing, or it is no place on the Earth (a latitude not strictly between
// -90 and 90, a longitude beyond -360..360, NaN).
std::optional<GeoPosition> MoveToWgs84(const DatumShift& shift,
                                       GeoPosition position);

}  // namespace corvane

#endif  // GENERAL_DATUMS_H_
