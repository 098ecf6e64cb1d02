// Checks the field and folding primitives on any line: FieldAt and Fields
// agree, TrimBlanks cuts only blanks, FoldName and UpperAscii keep the
// length and are stable, the marker tests agree with RecordMarkers, and the
// one-pass cuts of record and waypoint lines agree with the separate
// functions.
//
// The first byte chooses the separator: "|", "," or the byte itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/forms.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

char SeparatorOf(std::uint8_t choice) {
  if (choice < 0x60) return '|';
  if (choice < 0xC0) return ',';
  return static_cast<char>(choice);
}

bool IsInside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() &&
          part.data() + part.size() <= whole.data() + whole.size());
}

void CheckFields(std::string_view line, char separator) {
  Fields fields(line, separator);
  std::string joined;
  for (int n = -1; n <= Fields::kMaxFields + 1; ++n) {
    std::string_view by_scan = FieldAt(line, separator, n);
    FUZZ_CHECK(IsInside(by_scan, line));
    FUZZ_CHECK(by_scan.find(separator) == std::string_view::npos);
    if (n < 1) FUZZ_CHECK(by_scan.empty());
    if (n <= Fields::kMaxFields) {
      FUZZ_CHECK(fields.at(n) == by_scan);
      FUZZ_CHECK(IsInside(fields.at(n), line));
    } else {
      FUZZ_CHECK(fields.at(n).empty());
    }
  }
  // Fewer fields wanted: those kept are the same.
  int wanted = 1 + static_cast<int>(line.size() % Fields::kMaxFields);
  Fields first(line, separator, wanted);
  for (int n = 0; n <= Fields::kMaxFields + 1; ++n) {
    FUZZ_CHECK(first.at(n) ==
               (n <= wanted ? fields.at(n) : std::string_view()));
  }
  // Fields joined back with the separator give the line, when it has
  // fewer separators than fields are kept.
  std::size_t separators = 0;
  for (char c : line) separators += c == separator;
  if (separators < Fields::kMaxFields) {
    for (int n = 1; n <= static_cast<int>(separators) + 1; ++n) {
      if (n > 1) joined += separator;
      joined += fields.at(n);
    }
    FUZZ_CHECK(joined == line);
  }
}

void CheckTrim(std::string_view text) {
  std::string_view trimmed = TrimBlanks(text);
  FUZZ_CHECK(IsInside(trimmed, text));
  if (trimmed.empty()) {
    for (char c : text) FUZZ_CHECK(IsBlank(c));
    return;
  }
  FUZZ_CHECK(!IsBlank(trimmed.front()) && !IsBlank(trimmed.back()));
  std::size_t before = static_cast<std::size_t>(trimmed.data() - text.data());
  for (std::size_t i = 0; i < before; ++i) FUZZ_CHECK(IsBlank(text[i]));
  for (std::size_t i = before + trimmed.size(); i < text.size(); ++i) {
    FUZZ_CHECK(IsBlank(text[i]));
  }
  FUZZ_CHECK(TrimBlanks(trimmed) == trimmed);
}

void CheckFolding(std::string_view text) {
  std::string upper = UpperAscii(text);
  std::string folded = FoldName(text);
  FUZZ_CHECK(upper.size() == text.size());
  FUZZ_CHECK(folded.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char want_upper =
        c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : text[i];
    FUZZ_CHECK(upper[i] == want_upper);
    FUZZ_CHECK(folded[i] == FoldByte(text[i]));
    unsigned char f = static_cast<unsigned char>(folded[i]);
    FUZZ_CHECK(!(f >= 'a' && f <= 'z'));
  }
  FUZZ_CHECK(UpperAscii(upper) == upper);
  FUZZ_CHECK(FoldName(folded) == folded);
  FUZZ_CHECK(FoldName(upper) == folded);
  FUZZ_CHECK(UpperAscii(folded) == folded);
}

void CheckMarkers(std::string_view line) {
  unsigned bits = RecordMarkers(line);
  const struct {
    unsigned bit;
    std::string_view marker;
    bool (*test)(std::string_view);
  } kMarkers[] = {
      {kAptBit, "ADD|APT|", IsAptRecord}, {kVorBit, "ADD|VOR|", IsVorRecord},
      {kNdbBit, "ADD|NDB|", IsNdbRecord}, {kIntBit, "ADD|INT|", IsIntRecord},
      {kFrqBit, "ADD|FRQ|", IsFrqRecord}, {kRwyBit, "ADD|RWY|", IsRwyRecord},
  };
  for (const auto& m : kMarkers) {
    bool found = line.find(m.marker) != std::string_view::npos;
    FUZZ_CHECK(((bits & m.bit) != 0) == found);
    FUZZ_CHECK(m.test(line) == found);
  }
  FUZZ_CHECK(IsConvertibleRecord(line) == ((bits & kConvertibleBits) != 0));
  FUZZ_CHECK((bits & ~(kConvertibleBits | kSideFileBits)) == 0);
  const struct {
    std::string_view mark;
    bool (*test)(std::string_view);
  } kMarks[] = {
      {"|A*|", HasAptKindMark},
      {"|V*|", HasVorKindMark},
      {"|N*|", HasNdbKindMark},
      {"|I*|", HasIntKindMark},
  };
  for (const auto& m : kMarks) {
    FUZZ_CHECK(m.test(line) == (line.find(m.mark) != std::string_view::npos));
  }
}

// The one-pass cuts of a record line and of a waypoint line give what the
// separate functions give.
void CheckCuts(std::string_view line) {
  auto same_fields = [](const Fields& a, const Fields& b) {
    for (int n = -1; n <= Fields::kMaxFields + 1; ++n) {
      FUZZ_CHECK(a.at(n) == b.at(n));
      FUZZ_CHECK(a.at(n).empty() || a.at(n).data() == b.at(n).data());
    }
  };
  RecordLineCut record = CutRecordLine(line);
  same_fields(record.fields, Fields(RecordFieldText(line), '|'));
  FUZZ_CHECK(record.markers == RecordMarkers(line));
  FUZZ_CHECK(record.trailer_mark == line.find("//|"));
  FUZZ_CHECK(record.has_comma == (line.find(',') != std::string_view::npos));
  WaypointLineCut waypoint = CutWaypointLine(line);
  Fields fields(line, ',', 11);
  FUZZ_CHECK(waypoint.name == fields.at(2));
  FUZZ_CHECK(waypoint.latitude == fields.at(3));
  FUZZ_CHECK(waypoint.longitude == fields.at(4));
  FUZZ_CHECK(waypoint.description == fields.at(11));
  FUZZ_CHECK(waypoint.description.empty() ||
             waypoint.description.data() == fields.at(11).data());
  same_fields(waypoint.description_fields, Fields(fields.at(11), '|', 8));
  FUZZ_CHECK(waypoint.kind_marks == KindMarks(fields.at(11)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  // A copy of its own, so that a read past the end is caught.
  const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckFields(line, SeparatorOf(data[0]));
  CheckTrim(line);
  CheckFolding(line);
  CheckMarkers(line);
  CheckCuts(line);
  return 0;
}

}  // namespace corvane
