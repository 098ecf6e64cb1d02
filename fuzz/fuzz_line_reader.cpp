// Reads any bytes through the input channel, from memory in reads of sizes
// that the fuzzer chooses, file-like and device-like, and checks every line
// and the end flag against a plain split of the same bytes; then reads the
// lines that hold a chosen byte and checks those.
//
// The first byte chooses a run of filler bytes put in front of the rest, so
// that line ends, Ctrl-Z and long lines also meet the edge of the channel's
// read buffer; the second the byte looked for; then comes the read plan
// (tests/memory_source.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "general/channels.h"
#include "tests/memory_source.h"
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

// Reads the input line by line from `source` and checks the lines against
// `want` and the bytes they hold against `expected`.
void CheckLines(InputSource& source, const std::vector<Line>& want,
                std::string_view expected) {
  static std::string joined;
  ResetChannels();
  OpenInputFrom(source);
  joined.clear();
  for (std::size_t i = 0;; ++i) {
    FUZZ_CHECK(i < want.size());
    LineRead read = ReadNextLine();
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
  FUZZ_CHECK(joined == expected);
}

// Reads the lines that hold `c` from `source` and checks them against
// those of `want`.
void CheckLinesHolding(char c, InputSource& source,
                       const std::vector<Line>& want) {
  ResetChannels();
  OpenInputFrom(source);
  for (const Line& line : want) {
    if (line.text.find(c) == std::string_view::npos) continue;
    LineRead read = ReadNextLineHolding(c);
    FUZZ_CHECK(!read.at_end);
    FUZZ_CHECK(read.line == line.text);
  }
  LineRead read = ReadNextLineHolding(c);
  FUZZ_CHECK(read.at_end && read.line.empty());
  FUZZ_CHECK(ReadNextLine().at_end);
  CloseInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  // Kept from input to input: big buffers are costly to map afresh.
  static std::string bytes;
  static std::string expected;
  static std::vector<Line> want;
  static constexpr char kLookedFor[] = {',', '|', 'a', '\x1A'};
  PutFiller(data[0], bytes);
  const char looked_for = kLookedFor[data[1] & 3];
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  ReadPlan plan = TakeReadPlan(rest);
  bytes.append(rest);

  ReferenceLines(bytes, want);
  // The lines hold every byte of the input but its CRs and LFs: a Ctrl-Z
  // that does not end the input is kept.
  std::string_view kept = std::string_view(bytes).substr(0, InputEndOf(bytes));
  expected.clear();
  for (char c : kept) {
    if (c != '\r' && c != '\n') expected += c;
  }

  // Whatever the sizes of the reads, and whether or not the position can
  // be put back, the lines are the same.
  for (SourceMode mode : {SourceMode::kFileLike, SourceMode::kDeviceLike}) {
    MemorySource source(bytes, mode, plan.read_sizes);
    CheckLines(source, want, expected);
  }
  MemorySource source(bytes, plan.mode, plan.read_sizes);
  CheckLinesHolding(looked_for, source, want);
  return 0;
}

}  // namespace corvane
