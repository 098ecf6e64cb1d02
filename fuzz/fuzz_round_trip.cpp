// Fuzz target: record and waypoint lines made of the fuzzer's bytes settle
// after their first round trips: one more trip changes nothing, a first
// waypoint line being read in any of a few datums.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/round_trips.h"

namespace corvane {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  const char kLetters[] = {'\0', 'A', 'V', 'N', 'I'};
  const char letter = kLetters[data[0] % 5];
  const bool is_record = data[0] & 0x80;
  const std::string_view kDatums[] = {"", "European 1950", "Tokyo", "NAD27",
                                      "WGS 72"};
  const std::string_view datum = kDatums[data[1] % std::size(kDatums)];
  // Every choice takes the next byte, and 0 once they are used up.
  std::size_t next = 2;
  LineMaker maker([&] {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = n << 8 | (next < size ? data[next++] : 0);
    return n;
  });
  const std::string line = is_record ? maker.Record() : maker.Waypoint();
  FUZZ_CHECK(HasSettled(RoundTrips(line, is_record, letter, 8, datum)));
  return 0;
}

}  // namespace corvane
