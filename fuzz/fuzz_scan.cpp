// Scans any bytes as an input, from memory in reads of sizes that the
// fuzzer chooses, file-like and device-like, and checks the direction found
// against a plain reading of the same bytes line by line.
//
// The first byte chooses a first line, a record or a coordinate pair, so
// that the rest is read the quick way, and a run of filler bytes after it,
// so that markers, commas and line ends also meet the edge of the channel's
// read buffer; then comes the read plan (tests/memory_source.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "general/channels.h"
#include "general/direction.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/memory_source.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

// The direction that reading `bytes` line by line gives: cut where the
// input ends, split at each CR with the LF right after it and at each
// other LF.
Direction ReferenceDirection(std::string_view bytes) {
  bytes = bytes.substr(0, InputEndOf(bytes));
  bool records = false;
  bool coordinates = false;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    std::string_view line = bytes.substr(pos, end - pos);
    records = records || IsConvertibleRecord(line);
    coordinates = coordinates || HasCoordinatePair(line);
    if (end == std::string_view::npos) break;
    pos = end + 1;
    if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  if (records && coordinates) return Direction::Ambiguous;
  if (coordinates) return Direction::WaypointsToRecords;
  if (records) return Direction::RecordsToWaypoints;
  return Direction::NoConversion;
}

// Puts in `bytes` what goes in front of the fuzzed bytes, by `choice`.
void PutStart(std::uint8_t choice, std::string& bytes) {
  static constexpr std::string_view kFirstLines[] = {
      "", "ADD|APT|LEMD|ES\r\n", "-1,X,40.5,-3.7,\r\n", "ADD|VOR|\r"};
  bytes.assign(kFirstLines[choice & 3]);
  if ((choice & 4) == 0) return;
  // Filler that ends within 124 bytes either side of the buffer edge.
  std::size_t length = kChannelBufferSize - 124 + (choice >> 3) * 8;
  bytes.append(length - bytes.size(), 'a');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  static std::string bytes;
  PutStart(data[0], bytes);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  ReadPlan plan = TakeReadPlan(rest);
  bytes.append(rest);

  const Direction want = ReferenceDirection(bytes);
  for (SourceMode mode : {SourceMode::kFileLike, SourceMode::kDeviceLike}) {
    MemorySource source(bytes, mode, plan.read_sizes);
    ResetChannels();
    OpenInputFrom(source);
    FUZZ_CHECK(ScanOpenInput() == want);
    // The scan reads the whole input.
    FUZZ_CHECK(ReadNextBlock().empty());
    CloseInput();
  }
  return 0;
}

}  // namespace corvane
