// Converts any record-file line to its waypoint line and checks the shape
// of the result: 24 comma fields for a line of one of the four kinds, 17
// for a line that holds a convertible marker but names no kind in field 2,
// nothing for a line without a convertible marker or whose coordinates
// (fields 5 and 6 of an INT record, else 7 and 8) are not readable.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "general/convert.h"
#include "general/fields.h"
#include "general/records.h"
#include "tests/forms.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

std::size_t CommaFields(std::string_view line) {
  std::size_t count = 1;
  for (char c : line) count += c == ',';
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::string waypoint = RecordToWaypointLine(line);

  // The line goes to the side file when it is an FRQ or RWY record, when
  // it is a record whose coordinates are not readable, and when it begins
  // as a record without a marker.
  WaypointOfRecord parts;
  const bool to_side_file = ReadRecordLine(line, parts).to_side_file;
  const unsigned markers = RecordMarkers(line);
  if (markers == 0) FUZZ_CHECK(to_side_file == BeginsAsRecord(line));
  if (markers & kSideFileBits) FUZZ_CHECK(to_side_file);

  if (!(markers & kConvertibleBits)) {
    FUZZ_CHECK(waypoint.empty());
    return 0;
  }
  // The kind is field 2 of the text in front of the trailer.
  const std::string_view fields = RecordFieldText(line);
  const std::optional<Kind> kind = KindNamed(FieldAt(fields, '|', 2));
  const bool is_int = kind == Kind::kInt;
  if (!IsPlainReadableDmm(FieldAt(fields, '|', is_int ? 5 : 7), false) ||
      !IsPlainReadableDmm(FieldAt(fields, '|', is_int ? 6 : 8), true)) {
    FUZZ_CHECK(waypoint.empty());
    FUZZ_CHECK(to_side_file);
    return 0;
  }
  FUZZ_CHECK(to_side_file == ((markers & kSideFileBits) != 0));
  const bool has_kind = kind.has_value();
  FUZZ_CHECK(CommaFields(waypoint) == (has_kind ? 24u : 17u));
  FUZZ_CHECK(waypoint.compare(0, 3, "-1,") == 0);
  if (has_kind) {
    // The description carries the kind mark, so the way back gives a
    // record.
    const std::string record = WaypointToRecordLine(waypoint, '\0');
    FUZZ_CHECK(record.compare(0, 4, "ADD|") == 0);
  }
  return 0;
}

}  // namespace corvane
