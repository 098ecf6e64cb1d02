#include "general/datums.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "general/fields.h"

namespace corvane {

namespace {

// Another spelling of a datum: the name and the datum's index in kDatums.
struct DatumSpelling {
  std::string_view name;
  int datum;
};

#include "general/datum_table.inc"

constexpr double kWgs84SemiMajorAxis = 6378137.0;
constexpr double kWgs84InverseFlattening = 298.257223563;

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The latitude from which a point counts as at a pole: a millionth of a
// degree, the last decimal of a waypoint file, from it.
constexpr double kNearPole = 89.999999;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

const Datum* FindDatum(std::string_view text) {
  std::string_view name = TrimBlanks(text);
  if (name.empty()) return nullptr;
  for (const Datum& datum : kDatums) {
    if (SameNameIgnoringCase(name, datum.name)) return &datum;
  }
  for (const DatumSpelling& spelling : kSpellings) {
    if (SameNameIgnoringCase(name, spelling.name)) {
      return &kDatums[spelling.datum];
    }
  }
  return nullptr;
}

DatumShift ShiftToWgs84(const Datum* datum) {
  DatumShift shift;
  if (datum == nullptr) return shift;
  if (datum->semi_major_axis == kWgs84SemiMajorAxis &&
      datum->inverse_flattening == kWgs84InverseFlattening && datum->dx == 0 &&
      datum->dy == 0 && datum->dz == 0) {
    return shift;
  }
  const double f = 1 / datum->inverse_flattening;
  shift.moves = true;
  shift.a = datum->semi_major_axis;
  shift.e2 = 2 * f - f * f;
  shift.b_over_a = 1 - f;
  shift.da = kWgs84SemiMajorAxis - datum->semi_major_axis;
  shift.df = 1 / kWgs84InverseFlattening - f;
  shift.dx = datum->dx;
  shift.dy = datum->dy;
  shift.dz = datum->dz;
  return shift;
}

std::optional<GeoPosition> MoveToWgs84(const DatumShift& shift,
                                       GeoPosition position) {
  if (!shift.moves) return std::nullopt;
  // Written so that NaN fails too. At a pole the longitude, and with it
  // the east-west move, has no meaning.
  if (!(std::fabs(position.latitude) < 90 &&
        std::fabs(position.longitude) <= 360)) {
    return std::nullopt;
  }
  const double phi = position.latitude * kRadiansPerDegree;
  const double lambda = position.longitude * kRadiansPerDegree;
  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  const double sin_lambda = std::sin(lambda);
  const double cos_lambda = std::cos(lambda);

  // The radii of curvature in the prime vertical (rn) and in the meridian
  // (rm); (1 - e2 sin^2)^(3/2) as w * sqrt(w) rather than pow.
  const double w = 1 - shift.e2 * sin_phi * sin_phi;
  const double root_w = std::sqrt(w);
  const double rn = shift.a / root_w;
  const double rm = shift.a * (1 - shift.e2) / (w * root_w);

  // The standard Molodensky formulas at height 0, in radians.
  const double d_phi =
      (-shift.dx * sin_phi * cos_lambda - shift.dy * sin_phi * sin_lambda +
       shift.dz * cos_phi +
       shift.da * (rn * shift.e2 * sin_phi * cos_phi) / shift.a +
       shift.df * (rm / shift.b_over_a + rn * shift.b_over_a) * sin_phi *
           cos_phi) /
      rm;
  const double d_lambda =
      (-shift.dx * sin_lambda + shift.dy * cos_lambda) / (rn * cos_phi);

  GeoPosition moved{position.latitude + d_phi * kDegreesPerRadian,
                    position.longitude + d_lambda * kDegreesPerRadian};
  // Within a millionth of a degree of a pole the east-west move divides by
  // a cosine of almost nothing: the longitude stays as it was.
  if (std::fabs(position.latitude) >= kNearPole) {
    moved.longitude = position.longitude;
  }
  // A point moved past a pole is held at the pole, and one moved past the
  // antimeridian comes round to the other side (180.0019 is -179.9981), so
  // that the moved point is always one that a record can hold.
  moved.latitude = std::clamp(moved.latitude, -90.0, 90.0);
  if (std::fabs(moved.longitude) > 180) {
    moved.longitude = std::remainder(moved.longitude, 360.0);
  }
  return moved;
}

}  // namespace corvane
