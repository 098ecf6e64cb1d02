#include "general/direction.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "general/channels.h"
#include "general/records.h"
#include "general/waypoints.h"

namespace corvane {

namespace {

// Reads the rest of the input to its end: the scan reads the whole input,
// whatever it has found.
void ReadRestOfInput() {
  while (!ReadNextBlock().empty()) {
  }
}

// True when the rest of the input holds the marker of a convertible
// record, read to its end in blocks. A marker holds no line end, so it lies
// in one line wherever it is found; one that two blocks share is found in
// the seam, the last bytes of the one and the first of the other.
bool RestHoldsConvertibleRecord() {
  constexpr std::size_t kSeamSide = kRecordMarkerLength - 1;
  std::string tail;  // the last bytes read, at most kSeamSide of them
  std::string seam;
  for (std::string_view block = ReadNextBlock(); !block.empty();
       block = ReadNextBlock()) {
    seam.assign(tail);
    seam.append(block.substr(0, kSeamSide));
    if (IsConvertibleRecord(seam) || IsConvertibleRecord(block)) {
      ReadRestOfInput();
      return true;
    }
    tail.append(block.substr(block.size() - std::min(block.size(), kSeamSide)));
    tail.erase(0, tail.size() - std::min(tail.size(), kSeamSide));
  }
  return false;
}

// True when a line of the rest of the input holds a coordinate pair. A
// pair needs a comma, and record files hold few, so only the lines that
// hold one are read; the rest of the input is then read to its end.
bool RestHoldsCoordinatePair() {
  for (;;) {
    LineRead read = ReadNextLineHolding(',');
    if (read.at_end) return false;
    if (HasCoordinatePair(read.line)) {
      ReadRestOfInput();
      return true;
    }
  }
}

}  // namespace

Direction ScanDirection(std::string_view input) {
  ScanNotes notes;
  return ScanDirection(input, notes);
}

Direction ScanDirection(std::string_view input, ScanNotes& notes) {
  // Markers, commas and the numbers of a coordinate pair are ASCII, and a
  // UTF-8 character becomes one byte that is none of them: the scan reads
  // the bytes as they are while the channel finds out how the converter is
  // to read them.
  OpenInput(input, TextReading::kUndecided);
  Direction direction = ScanOpenInput(notes);
  CloseInput();
  return direction;
}

Direction ScanOpenInput() {
  ScanNotes notes;
  return ScanOpenInput(notes);
}

Direction ScanOpenInput(ScanNotes& notes) {
  bool records = false;
  bool coordinates = false;
  for (;;) {
    LineRead read = ReadNextLine();
    // A flag once set stays set, so its test is skipped from then on; the
    // whole input is still read.
    if (!records && IsConvertibleRecord(read.line)) records = true;
    if (!coordinates && HasCoordinatePair(read.line)) coordinates = true;
    // Until a flag is set, every line passes here: an input of neither
    // format is thus known to hold FRQ or RWY records, or not.
    if (!notes.side_file_records && !records && !coordinates &&
        (RecordMarkers(read.line) & kSideFileBits) != 0) {
      notes.side_file_records = true;
    }
    if (read.at_end) break;
    if (coordinates) {
      // Only a record marker can change the outcome now; it is looked for
      // in the rest of the input as a whole, without cutting it into lines.
      if (RestHoldsConvertibleRecord()) records = true;
      break;
    }
    if (records) {
      // Likewise only a coordinate pair can change it now, and only a line
      // that holds a comma can hold one.
      if (RestHoldsCoordinatePair()) coordinates = true;
      break;
    }
  }
  if (records && coordinates) return Direction::Ambiguous;
  if (coordinates) return Direction::WaypointsToRecords;
  if (records) return Direction::RecordsToWaypoints;
  return Direction::NoConversion;
}

FirstLinesOfEachKind FindFirstLinesOfEachKind(std::string_view input) {
  FirstLinesOfEachKind first;
  OpenInput(input, TextReading::kUndecided);
  for (std::uint64_t line_number = 1;; ++line_number) {
    LineRead read = ReadNextLine();
    if (first.record == 0 && IsConvertibleRecord(read.line)) {
      first.record = line_number;
    }
    if (first.waypoint == 0 && HasCoordinatePair(read.line)) {
      first.waypoint = line_number;
    }
    if (read.at_end || (first.record != 0 && first.waypoint != 0)) break;
  }
  CloseInput();
  return first;
}

}  // namespace corvane
