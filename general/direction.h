// general/direction.h: the direction scan: which of the two conversions
// an input calls for, found by reading it once, with each format's own
// test of a line (a record marker, a coordinate pair).
#ifndef GENERAL_DIRECTION_H_
#define GENERAL_DIRECTION_H_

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

}  // namespace corvane

#endif  // GENERAL_DIRECTION_H_
