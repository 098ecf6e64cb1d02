// tests/forms.h: the program's functions in the forms that tests, fuzz
// targets and benchmarks read best: returning a string where the program
// writes into the caller's room, one function per kind where it takes the
// kind, a test where it takes bits. Each is a line or two over the public
// function that the program itself calls, so what they check is that.
#ifndef TESTS_FORMS_H_
#define TESTS_FORMS_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "general/convert.h"
#include "general/coords.h"
#include "general/datums.h"
#include "general/fields.h"
#include "general/kind.h"
#include "general/numbers.h"
#include "general/records.h"
#include "general/waypoints.h"

namespace corvane {

// records.h: whether each record marker occurs anywhere in `line`, as
// RecordMarkers finds them.
inline bool IsAptRecord(std::string_view line) {
  return RecordMarkers(line) & kAptBit;
}
inline bool IsVorRecord(std::string_view line) {
  return RecordMarkers(line) & kVorBit;
}
inline bool IsNdbRecord(std::string_view line) {
  return RecordMarkers(line) & kNdbBit;
}
inline bool IsIntRecord(std::string_view line) {
  return RecordMarkers(line) & kIntBit;
}
inline bool IsFrqRecord(std::string_view line) {
  return RecordMarkers(line) & kFrqBit;
}
inline bool IsRwyRecord(std::string_view line) {
  return RecordMarkers(line) & kRwyBit;
}

// waypoints.h: whether each kind mark occurs anywhere in `description`, as
// KindMarks finds them.
inline bool HasAptKindMark(std::string_view description) {
  return KindMarks(description) & kAptBit;
}
inline bool HasVorKindMark(std::string_view description) {
  return KindMarks(description) & kVorBit;
}
inline bool HasNdbKindMark(std::string_view description) {
  return KindMarks(description) & kNdbBit;
}
inline bool HasIntKindMark(std::string_view description) {
  return KindMarks(description) & kIntBit;
}

// fields.h: `text` folded, as PutFoldedName writes it.
inline std::string FoldName(std::string_view text) {
  std::string result(text.size(), '\0');
  PutFoldedName(text, result.data());
  return result;
}

// numbers.h: AppendFixed into a string of its own.
inline std::string FormatFixed(double value, int decimals) {
  std::string out;
  AppendFixed(value, decimals, out);
  return out;
}

// coords.h: the four conversions into a string of their own, and whether
// the readable conversions read a text.
inline std::string LatToDmm(std::string_view degrees) {
  CoordinateText room;
  return std::string(LatToDmm(degrees, room));
}
inline std::string LonToDmm(std::string_view degrees) {
  CoordinateText room;
  return std::string(LonToDmm(degrees, room));
}
inline std::string DmmToLat(std::string_view dmm) {
  CoordinateText room;
  return std::string(DmmToLat(dmm, room));
}
inline std::string DmmToLon(std::string_view dmm) {
  CoordinateText room;
  return std::string(DmmToLon(dmm, room));
}
inline bool IsReadableLat(std::string_view dmm) {
  CoordinateText room;
  return !ReadableDmmToLat(dmm, room).empty();
}
inline bool IsReadableLon(std::string_view dmm) {
  CoordinateText room;
  return !ReadableDmmToLon(dmm, room).empty();
}

// records.h: the label of a record line, its first "//|" looked for here.
inline std::string_view RecordLabel(std::string_view line,
                                    std::string_view fallback) {
  return RecordLabel(line, line.find(kTrailerMark), fallback);
}

// waypoints.h: a description of values listed in place.
inline void AppendDescription(Kind kind, std::string_view label,
                              std::initializer_list<std::string_view> values,
                              std::string& out,
                              TextCommas commas = TextCommas::kMaybe) {
  AppendDescription(kind, label, std::span(values.begin(), values.size()), out,
                    commas);
}

// The values of a description of each kind.
inline DescriptionValues ReadAptDescription(std::string_view description) {
  return ReadDescription(Kind::kApt, description);
}
inline DescriptionValues ReadVorDescription(std::string_view description) {
  return ReadDescription(Kind::kVor, description);
}
inline DescriptionValues ReadNdbDescription(std::string_view description) {
  return ReadDescription(Kind::kNdb, description);
}
inline DescriptionValues ReadIntDescription(std::string_view description) {
  return ReadDescription(Kind::kInt, description);
}

// convert.h: the line conversions of the passes into a string of their
// own. A record line gives its waypoint line, as ConvertRecords writes it;
// a waypoint line its record line, as ConvertWaypoints writes it, in a file
// whose datum line is `datum` (WGS 84 when empty); the empty text when the
// line gives none.
inline std::string RecordToWaypointLine(std::string_view line) {
  WaypointOfRecord waypoint;
  std::string out;
  if (ReadRecordLine(line, waypoint).to_waypoint) {
    AppendWaypointLine(waypoint.parts, out, waypoint.commas);
  }
  return out;
}
inline std::string WaypointToRecordLine(std::string_view line, char kind_letter,
                                        std::string_view datum = {}) {
  WaypointFileState file;
  file.kind_letter = kind_letter;
  file.datum = ShiftToWgs84(FindDatum(datum));
  RecordOfWaypoint record;
  std::string out;
  if (ReadWaypointLine(line, file, record)) {
    AppendRecordLine(record.values, out);
  }
  return out;
}

// The description of a record line as a record of each kind: the label,
// the kind mark and the kind's record fields, each followed by "|".
inline std::string BuildDescription(Kind kind, std::string_view line) {
  const RecordLineCut cut = CutRecordLine(line);
  WaypointParts parts;
  SetDescriptionParts(ReadRecordValues(kind, line, cut), parts);
  std::string out;
  AppendDescription(kind, parts.label, parts.Values(), out);
  return out;
}
inline std::string BuildAptDescription(std::string_view line) {
  return BuildDescription(Kind::kApt, line);
}
inline std::string BuildVorDescription(std::string_view line) {
  return BuildDescription(Kind::kVor, line);
}
inline std::string BuildNdbDescription(std::string_view line) {
  return BuildDescription(Kind::kNdb, line);
}
inline std::string BuildIntDescription(std::string_view line) {
  return BuildDescription(Kind::kInt, line);
}

}  // namespace corvane

#endif  // TESTS_FORMS_H_
