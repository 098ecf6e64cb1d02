// Reads any bytes as an input file through the input channel and checks
// every line and the end flag against a plain split of the same bytes.
//
// The first byte chooses a run of filler bytes put in front of the rest, so
// that line ends, Ctrl-Z and long lines also meet the edge of the channel's
// read buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"
#include "general/channels.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

constexpr std::size_t kBufferEdge = kChannelBufferSize;

struct Line {
  std::string_view text;
  bool at_end;
};

// The lines the channel must give for `bytes`: cut where the input ends,
// split at each CR with the LF right after it and at each other LF, then
// the empty end line. Views into `bytes`, kept in `lines`.
void ReferenceLines(std::string_view bytes, std::vector<Line>& lines) {
  bytes = bytes.substr(0, InputEndOf(bytes));
  lines.clear();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({bytes.substr(pos), false});
      break;
    }
    lines.push_back({bytes.substr(pos, end - pos), false});
    pos = end + 1;
    if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  lines.push_back({{}, true});
}

// Puts in `bytes` the filler in front of the fuzzed bytes: none for most
// inputs, else a run of "a" that ends within 128 bytes of the buffer edge,
// its last few bytes CR, LF, Ctrl-Z or NUL as the choice says.
void PutFiller(std::uint8_t choice, std::string& bytes) {
  bytes.clear();
  if (choice < 0xE0) return;
  static constexpr char kTails[] = {'\x1A', '\r', '\n', '\0'};
  std::size_t length = kBufferEdge - 128 + (choice & 0x1F) * 8;
  std::size_t tail = choice & 0x07;
  bytes.append(length - tail, 'a');
  bytes.append(tail, kTails[(choice >> 3) & 3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  // Kept from input to input: big buffers are costly to map afresh.
  static std::string bytes;
  static std::string joined;
  static std::string expected;
  static std::vector<Line> want;
  PutFiller(data[0], bytes);
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string name = MemoryFileOf(bytes);

  ReferenceLines(bytes, want);
  ResetChannels();
  OpenInput(name);
  joined.clear();
  for (std::size_t i = 0;; ++i) {
    FUZZ_CHECK(i < want.size());
    LineRead read = ReadNextLine();
    FUZZ_CHECK(read.line.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(read.at_end == want[i].at_end);
    FUZZ_CHECK(read.line == want[i].text);
    joined += read.line;
    if (read.at_end) break;
  }
  // The end stays the end.
  for (int again = 0; again < 2; ++again) {
    LineRead read = ReadNextLine();
    FUZZ_CHECK(read.at_end && read.line.empty());
  }
  CloseInput();

  // The lines hold every byte of the input but its CRs and LFs: a Ctrl-Z
  // that does not end the input is kept.
  std::string_view kept = std::string_view(bytes).substr(0, InputEndOf(bytes));
  expected.clear();
  for (char c : kept) {
    if (c != '\r' && c != '\n') expected += c;
  }
  FUZZ_CHECK(joined == expected);
  return 0;
}

}  // namespace corvane
