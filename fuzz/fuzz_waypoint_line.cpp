// Converts any waypoint-file line to its record line and checks that the
// result is empty or a record of one of the four kinds, that a line whose
// description holds a kind mark gives one unless its coordinates do not
// read or lie beyond the limits, and that a line that gives none has a
// reason that agrees with its coordinates.
//
// The first byte chooses the kind letter: none, one of "ANVI", another
// letter or the byte itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "general/convert.h"
#include "general/coords.h"
#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/forms.h"

namespace corvane {

namespace {

char KindLetter(std::uint8_t choice) {
  static constexpr char kLetters[] = {'\0', 'A', 'N', 'V', 'I', 'X', ' '};
  return choice < 7 * 32 ? kLetters[choice % 7] : static_cast<char>(choice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const char letter = KindLetter(data[0]);
  const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string record = WaypointToRecordLine(line, letter);

  // Nothing of a line reaches the next: the file's state, its scratch
  // description among it, gives the same record a second time.
  WaypointFileState file;
  file.kind_letter = letter;
  for (int i = 0; i < 2; ++i) {
    RecordOfWaypoint again;
    std::string written;
    if (ReadWaypointLine(line, file, again)) {
      AppendRecordLine(again.values, written);
    }
    FUZZ_CHECK(written == record);
  }

  std::string_view description = FieldAt(line, ',', 11);
  bool marked = HasAptKindMark(description) || HasVorKindMark(description) ||
                HasNdbKindMark(description) || HasIntKindMark(description);
  if (record.empty()) {
    CoordinateText room;
    const WaypointDegreesReading latitude =
        ReadWaypointLatitude(FieldAt(line, ',', 3), room).reading;
    const WaypointDegreesReading longitude =
        ReadWaypointLongitude(FieldAt(line, ',', 4), room).reading;
    const bool both_read = latitude == WaypointDegreesReading::kRead &&
                           longitude == WaypointDegreesReading::kRead;
    const bool both_empty = latitude == WaypointDegreesReading::kEmpty &&
                            longitude == WaypointDegreesReading::kEmpty;
    switch (WhyNoRecord(line, file)) {
      case NoRecordFor::kNotAWaypoint:
        // Neither a mark nor a pair, and no name or no coordinate fields.
        FUZZ_CHECK(!marked && !HasCoordinatePair(line));
        FUZZ_CHECK(
            FieldAt(line, ',', 2).empty() ||
            (both_empty && std::count(line.begin(), line.end(), ',') < 3));
        break;
      case NoRecordFor::kNoName:
      case NoRecordFor::kNoKindLetter:
      case NoRecordFor::kUnknownLetter:
        // Coordinates that read within their limits: the reason lies
        // elsewhere.
        FUZZ_CHECK(!marked && both_read);
        break;
      case NoRecordFor::kUnreadable:
      case NoRecordFor::kOutOfRange:
        FUZZ_CHECK(!both_read);
        break;
    }
    return 0;
  }
  FUZZ_CHECK(record.compare(0, 4, "ADD|") == 0);
  FUZZ_CHECK(KindNamed(FieldAt(record, '|', 2)).has_value());
  return 0;
}

}  // namespace corvane
