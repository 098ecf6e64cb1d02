// general/direction.h: the direction scan: which of the two conversions
// an input calls for, found by reading it once, with each format's own
// test of a line (a record marker, a coordinate pair).
#ifndef GENERAL_DIRECTION_H_
#define GENERAL_DIRECTION_H_

#include <cstdint>
#include <string_view>

namespace corvane {

// What the scan finds: records, waypoints, both (the usage screen), or
// neither (nothing to convert).
enum class Direction {
  RecordsToWaypoints,
  WaypointsToRecords,
  Ambiguous,
  NoConversion,
};

// Reads the whole input through the input channel and returns the
// direction its lines call for; the channel finds out on the way how the
// input is to be read (InputReadingFound in general/channels.h).
Direction ScanDirection(std::string_view input);

// The same for the input channel already open, read to its end and left
// open.
Direction ScanOpenInput();

// What the scan notes besides the direction.
struct ScanNotes {
  // A line before the first that decided anything held an FRQ or RWY
  // marker: for an input of neither format, it holds such records only.
  bool side_file_records = false;
};

// ScanDirection and ScanOpenInput, noting in `notes` as they read.
Direction ScanDirection(std::string_view input, ScanNotes& notes);
Direction ScanOpenInput(ScanNotes& notes);

// The numbers (from 1) of the first line that holds a record marker and
// of the first that holds a coordinate pair, 0 for none.
struct FirstLinesOfEachKind {
  std::uint64_t record = 0;
  std::uint64_t waypoint = 0;
};

// Reads the input `input` line by line, as ScanDirection reads it, up to
// the first line of each kind, to say where an input of both formats
// holds them.
FirstLinesOfEachKind FindFirstLinesOfEachKind(std::string_view input);

}  // namespace corvane

#endif  // GENERAL_DIRECTION_H_
