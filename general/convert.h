// general/convert.h: the two conversion passes, record file to waypoint
// file and back, and the per-line functions they are made of.
#ifndef GENERAL_CONVERT_H_
#define GENERAL_CONVERT_H_

#include <string>
#include <string_view>

#include "general/channels.h"
#include "general/kind.h"
#include "general/records.h"
#include "general/waypoints.h"

namespace corvane {

// Converts the record file `input` into the waypoint file `output`; FRQ
// and RWY lines, and records whose coordinates are not readable
// (ReadableDmmToLat, ReadableDmmToLon), go unchanged to the side file, in
// input order, created at the first one. The input is read as `reading`
// says; what is written is Windows-1252 either way.
void ConvertRecords(std::string_view input, std::string_view output,
                    TextReading reading);

// Converts the waypoint file `input` into the record file `output`.
// `kind_source` is the third argument (" " when absent); its first letter,
// upper-cased, marks plain waypoints when it is A, V, N or I. The input is
// read as `reading` says.
void ConvertWaypoints(std::string_view input, std::string_view output,
                      std::string_view kind_source, TextReading reading);

// Builds in `out` (cleared first) the waypoint line of one record-file
// line, or leaves `out` empty when the line holds no record marker of the
// four convertible kinds or its coordinates are not readable.
void RecordToWaypointLine(std::string_view line, std::string& out);

// Sets the description's label and values in `parts` for a record of
// `kind`, `line` cut into `cut` by CutRecordLine: the label behind the
// first "//|" (else NOMBRE1, for INT the ident), and the kind's record
// fields, which AppendDescription writes behind the kind mark.
void SetDescriptionParts(Kind kind, std::string_view line,
                         const RecordLineCut& cut, WaypointParts& parts);

// The kind letter of a third argument: its first byte, a..z upper-cased;
// '\0' for an empty text.
char KindLetterOf(std::string_view kind_source);

// Builds in `out` (cleared first) the record line of one waypoint-file
// line, or leaves it empty when the line yields no record. `kind_letter`
// marks a plain waypoint when it is one of "ANVI".
void WaypointToRecordLine(std::string_view line, char kind_letter,
                          std::string& out);

}  // namespace corvane

#endif  // GENERAL_CONVERT_H_
