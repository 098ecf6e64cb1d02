// Reads bytes through the input channel as an input whose reading is
// undecided, from memory in reads of sizes that the fuzzer chooses,
// file-like and device-like, and checks the reading it finds and the lines
// read in that reading against plain rules (tests/plain_rules.h).
//
// The first byte chooses what the rest is: any bytes, or Windows-1252 text
// that goes in as its UTF-8 form; and whether the byte order mark goes in
// front. Then comes the read plan (tests/memory_source.h).
//
// Any bytes: the reading found is UTF-8 when they begin with the mark or
// are UTF-8 with a character of two bytes or more; in the UTF-8 reading,
// the lines are those of the bytes, without the mark, each read as UTF-8
// the plain way.
//
// Windows-1252 text: its UTF-8 form, mark or none, scans to the same
// direction and reads to the same lines as the text itself, so that it
// converts to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "fuzz/fuzz_check.h"
#include "general/channels.h"
#include "tests/memory_source.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The lines of the open input up to the end flag, joined, each followed by
// a LF (a byte no line holds), then the input closed.
void ReadLines(std::string& lines) {
  lines.clear();
  for (;;) {
    LineRead read = ReadNextLine();
    if (read.at_end) break;
    lines += read.line;
    lines += '\n';
  }
  FUZZ_CHECK(ReadNextLine().at_end);
  CloseInput();
}

// The lines of `bytes` that the channel must give, as ReadLines joins
// them: cut where the input ends, split at each CR with the LF right after
// it and at each other LF, each as it is or, with `utf8`, read as UTF-8
// the plain way.
std::string PlainLines(std::string_view bytes, bool utf8) {
  bytes = bytes.substr(0, InputEndOf(bytes));
  std::string lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    lines += utf8 ? PlainUtf8ToWindows1252(line) : std::string(line);
    lines += '\n';
    if (end == bytes.size()) break;
    pos = end + 1;
    if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

void CheckAnyBytes(std::string_view bytes, const ReadPlan& plan) {
  static std::string lines;
  const bool marked = bytes.starts_with(kMark);
  const std::string_view text = bytes.substr(0, InputEndOf(bytes));
  const TextReading want = marked || IsPlainMultibyteUtf8(text)
                               ? TextReading::kUtf8
                               : TextReading::kWindows1252;
  const std::string byte_lines = PlainLines(bytes, false);
  const std::string utf8_lines =
      PlainLines(marked ? bytes.substr(kMark.size()) : bytes, true);
  // An input that begins with the UTF-16 mark is read as UTF-16 text,
  // undecided or not: the lines are the same either way.
  const bool utf16 =
      bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  for (SourceMode mode : {SourceMode::kFileLike, SourceMode::kDeviceLike}) {
    MemorySource undecided(bytes, mode, plan.read_sizes);
    ResetChannels();
    OpenInputFrom(undecided, TextReading::kUndecided);
    ReadLines(lines);
    if (utf16) {
      static std::string utf16_lines;
      FUZZ_CHECK(InputReadingFound() == TextReading::kUtf16);
      MemorySource again(bytes, mode, plan.read_sizes);
      OpenInputFrom(again, TextReading::kUtf16);
      ReadLines(utf16_lines);
      FUZZ_CHECK(lines == utf16_lines);
      continue;
    }
    // Undecided, the lines are the bytes as they are.
    FUZZ_CHECK(lines == byte_lines);
    FUZZ_CHECK(InputReadingFound() == want);
    MemorySource utf8(bytes, mode, plan.read_sizes);
    OpenInputFrom(utf8, TextReading::kUtf8);
    ReadLines(lines);
    FUZZ_CHECK(lines == utf8_lines);
  }
}

void CheckWindows1252Text(std::string_view text, bool marked,
                          const ReadPlan& plan) {
  static std::string utf8;
  static std::string lines;
  static std::string want_lines;
  utf8.assign(marked ? kMark : "");
  utf8 += Windows1252ToUtf8(text);
  bool high = false;
  for (char c : text) high = high || static_cast<unsigned char>(c) >= 0x80;
  const TextReading want =
      marked || high ? TextReading::kUtf8 : TextReading::kWindows1252;

  MemorySource plain(text, plan.mode, plan.read_sizes);
  ResetChannels();
  OpenInputFrom(plain);
  const Direction want_direction = ScanOpenInput();
  CloseInput();
  MemorySource plain_again(text, plan.mode, plan.read_sizes);
  OpenInputFrom(plain_again);
  ReadLines(want_lines);

  MemorySource undecided(utf8, plan.mode, plan.read_sizes);
  OpenInputFrom(undecided, TextReading::kUndecided);
  FUZZ_CHECK(ScanOpenInput() == want_direction);
  CloseInput();
  FUZZ_CHECK(InputReadingFound() == want);
  MemorySource found(utf8, plan.mode, plan.read_sizes);
  OpenInputFrom(found, want);
  ReadLines(lines);
  FUZZ_CHECK(lines == want_lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  static std::string bytes;
  const std::uint8_t choice = data[0];
  const bool marked = (choice & 2) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  ReadPlan plan = TakeReadPlan(rest);
  if (choice & 1) {
    CheckWindows1252Text(rest, marked, plan);
    return 0;
  }
  bytes.assign(marked ? kMark : "");
  bytes.append(rest);
  CheckAnyBytes(bytes, plan);
  return 0;
}

}  // namespace corvane
