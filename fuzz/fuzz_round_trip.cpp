// Fuzz target: record and waypoint lines made of the fuzzer's bytes settle
// after their first round trips: one more trip changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/round_trips.h"

namespace corvane {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const char kLetters[] = {'\0', 'A', 'V', 'N', 'I'};
  const char letter = kLetters[data[0] % 5];
  const bool is_record = data[0] & 0x80;
  // Every choice takes the next byte, and 0 once they are used up.
  std::size_t next = 1;
  LineMaker maker([&] {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = n << 8 | (next < size ? data[next++] : 0);
    return n;
  });
  const std::string line = is_record ? maker.Record() : maker.Waypoint();
  FUZZ_CHECK(HasSettled(RoundTrips(line, is_record, letter)));
  return 0;
}

}  // namespace corvane
