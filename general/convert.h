// general/convert.h: the two conversion passes, record file to waypoint
// file and back, and the per-line readings they are made of, where the two
// formats meet.
#ifndef GENERAL_CONVERT_H_
#define GENERAL_CONVERT_H_

#include <string>
#include <string_view>

#include "general/channels.h"
#include "general/coords.h"
#include "general/datums.h"
#include "general/kind.h"
#include "general/records.h"
#include "general/report.h"
#include "general/waypoints.h"

namespace corvane {

// Converts the record file `input` into the waypoint file `output`; FRQ
// and RWY lines, records whose coordinates are not readable
// (ReadableDmmToLat, ReadableDmmToLon), and lines without a record marker
// that begin as a record (BeginsAsRecord) go unchanged to the side file, in
// input order, created at the first one. The input is read as `reading`
// says; what is written is Windows-1252 either way.
// Returns what the run has to report (general/report.h); a side file of
// an earlier run is retired when no line goes to the side file
// (CloseChannels).
ConversionReport ConvertRecords(std::string_view input, std::string_view output,
                                TextReading reading);

// Converts the waypoint file `input` into the record file `output`.
// `kind_source` is the third argument (" " when absent); its first letter,
// upper-cased, marks plain waypoints when it is A, V, N or I. The input is
// read as `reading` says.
// Returns what the run has to report.
ConversionReport ConvertWaypoints(std::string_view input,
                                  std::string_view output,
                                  std::string_view kind_source,
                                  TextReading reading);

// The waypoint that a record gives, as ConvertRecords writes it: the parts
// of its line, whether its texts may hold a ",", and the rooms that its
// coordinates are written into. The parts point into the record line and
// the rooms: a WaypointOfRecord is neither copied nor moved.
struct WaypointOfRecord {
  WaypointParts parts;
  TextCommas commas = TextCommas::kMaybe;
  CoordinateText latitude_room;
  CoordinateText longitude_room;
};

// Why a line of a record file goes to the side file.
enum class SetAsideFor {
  kNothing,        // it does not go there
  kFrqOrRwy,       // an FRQ or RWY record: its place
  kUnreadable,     // a record whose coordinates are not readable
  kUnknownMarker,  // a line that begins as a record, no known marker
};

// Where a line of a record file goes.
struct RecordLineGoes {
  bool to_waypoint = false;
  bool to_side_file = false;
  SetAsideFor why = SetAsideFor::kNothing;
};

// Reads record-file `line`, as ConvertRecords does: whether it gives a
// waypoint, whose parts are put in `waypoint`, and whether it goes to the
// side file (an FRQ or RWY record, a record whose coordinates are not
// readable, a line that begins as a record without a known marker).
RecordLineGoes ReadRecordLine(std::string_view line,
                              WaypointOfRecord& waypoint);

// Sets the description's label and values in `parts` for the record values
// `values`: its label, and the values that the kind's description carries
// behind its kind mark.
void SetDescriptionParts(const RecordValues& values, WaypointParts& parts);

// What a pass over a waypoint file keeps from line to line: the kind
// letter, the file's datum (none: WGS 84) and room for the texts of a
// point moved from it, and the scratch text of a description that the kind
// letter marks, reused so that a line allocates nothing.
struct WaypointFileState {
  char kind_letter = '\0';
  DatumShift datum;
  CoordinateText moved_latitude;
  CoordinateText moved_longitude;
  std::string marked_description;
  // Room for the decimal-degree texts of coordinates typed by hand
  // (ReadWaypointLatitude, ReadWaypointLongitude).
  CoordinateText read_latitude;
  CoordinateText read_longitude;
};

// The record that a waypoint gives, as ConvertWaypoints writes it: its
// values, and the rooms they point into beside the waypoint line and the
// file state. A RecordOfWaypoint is neither copied nor moved.
struct RecordOfWaypoint {
  RecordValues values;
  CoordinateText latitude_room;
  CoordinateText longitude_room;
  // The ident, built here when the name holds a "|".
  char ident_room[kLongestIdent];
};

// Reads waypoint-file `line`, as ConvertWaypoints does, in the file state
// `file`: true when it gives a record, whose values are put in `record`.
// Only a waypoint whose latitude and longitude read within their limits
// (ReadWaypointLatitude, ReadWaypointLongitude) gives one, marked or not.
// The kind letter marks a plain waypoint with a name and such coordinates
// when it is one of "ANVI"; the coordinates are moved from the file's
// datum to WGS 84.
bool ReadWaypointLine(std::string_view line, WaypointFileState& file,
                      RecordOfWaypoint& record);

// Why a waypoint-file line gives no record, as ReadWaypointLine reads it:
// kNotAWaypoint for a line that is no waypoint: one without a kind mark
// or a coordinate pair that has no name or no coordinate fields (a header
// line, an empty line, a name alone). A waypoint is first judged by its
// coordinates, missing ones unreadable, then by its name and kind.
enum class NoRecordFor {
  kNotAWaypoint,
  kNoName,         // a coordinate pair, no name
  kNoKindLetter,   // no kind mark, no kind letter given
  kUnknownLetter,  // no kind mark, a kind letter that names no kind
  kUnreadable,     // a coordinate in no form read, or one missing
  kOutOfRange,     // a coordinate beyond 90 or 180 degrees
};

// The reason why waypoint-file `line`, which ReadWaypointLine found giving
// no record, gives none in the file state `file`. Only for such lines.
NoRecordFor WhyNoRecord(std::string_view line, const WaypointFileState& file);

// The kind letter of a third argument: its first byte, a..z upper-cased;
// '\0' for an empty text.
char KindLetterOf(std::string_view kind_source);

}  // namespace corvane

#endif  // GENERAL_CONVERT_H_
