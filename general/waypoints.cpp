#include "general/waypoints.h"

#include <bit>
#include <cstring>
#include <span>

#include "general/bytesearch.h"
#include "general/channels.h"
#include "general/fields.h"
#include "general/numbers.h"

namespace corvane {

namespace {

// The kind mark of `kind` in a description: "|A*|", "|V*|", "|N*|", "|I*|".
std::string_view KindMark(Kind kind) { return WaypointRowOf(kind).mark; }

// AppendWaypointText, or a plain append when `commas` says that `text`
// holds none.
void AppendText(std::string_view text, TextCommas commas, std::string& out) {
  if (commas == TextCommas::kNone) {
    out += text;
  } else {
    AppendWaypointText(text, out);
  }
}

// The fixed texts around the values at the start and the end of a waypoint
// line.
constexpr std::string_view kWaypointLineStart = "-1,";
constexpr std::string_view kWaypointEndBefore = ",0,0,0,";
constexpr std::string_view kWaypointEndAfter = ",6,0,17,0,10.0,2,,,";

// A description as it is written: its label, shortened from its end while
// the whole would pass kMaxDescription, and the whole length.
struct DescriptionShape {
  std::string_view label;
  std::size_t length;
};

// The first `room` bytes of `label`, less the blanks at their end, which a
// reader of the label would trim off. Kept out of line: few labels are cut.
[[gnu::noinline]] std::string_view CutLabel(std::string_view label,
                                            std::size_t room) {
  return TrimEndBlanks(label.substr(0, room));
}

DescriptionShape ShapeDescription(Kind kind, std::string_view label,
                                  std::span<const std::string_view> values) {
  std::size_t marked = KindMark(kind).size();
  for (std::string_view value : values) marked += value.size() + 1;
  if (label.size() + marked > kMaxDescription) {
    label = CutLabel(label,
                     marked < kMaxDescription ? kMaxDescription - marked : 0);
  }
  return {label, label.size() + marked};
}

// Writes the description of `shape` at `p`, for texts that hold no ",";
// returns the byte after it.
char* PutDescription(Kind kind, const DescriptionShape& shape,
                     std::span<const std::string_view> values, char* p) {
  p = CopyText(shape.label, p);
  std::memcpy(p, KindMark(kind).data(), kKindMarkSize);
  p += kKindMarkSize;
  // Values that follow each other in the record line with one "|" between
  // are copied in one run.
  for (std::size_t first = 0; first < values.size();) {
    std::size_t last = first;
    while (last + 1 < values.size() &&
           FollowsWithBar(values[last], values[last + 1])) {
      ++last;
    }
    p = CopyText(Span(values[first], values[last]), p);
    *p++ = '|';
    first = last + 1;
  }
  return p;
}

}  // namespace

std::optional<std::string_view> PlainAltitude(std::string_view text) {
  text = TrimBlanks(text);
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  const std::size_t integer_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  std::string_view integer = text.substr(integer_start, i - integer_start);
  if (integer.empty()) return std::nullopt;
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction_start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    fraction = text.substr(fraction_start, i - fraction_start);
    if (fraction.empty()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // -777, however written ("-0777", "-777.00"), means no altitude.
  while (integer.size() > 1 && integer[0] == '0') integer.remove_prefix(1);
  if (negative && integer == "777" &&
      fraction.find_first_not_of('0') == std::string_view::npos) {
    return std::nullopt;
  }
  return text;
}

void WriteWaypointHeader() {
  for (std::string_view line : kWaypointHeader) {
    WriteLine(Channel::kOutput, line);
  }
}

namespace {

// Fields 5 to 10 of a waypoint line of `kind`, with the commas around them:
// ",,0,1,4,0,65535," for APT.
std::string_view KindBlock(Kind kind) { return WaypointRowOf(kind).block; }

}  // namespace

unsigned KindMarks(std::string_view description) {
  // Every mark is "|", a letter, "*" and "|": the pairs of a "*" and the
  // "|" after it are found a block at a time, and only those are looked at.
  // The letter picks its bit from a table.
  unsigned bits = 0;
  ForEachPair(description, '*', 1, '|', [&](std::size_t star) {
    if (star >= 2 && description[star - 2] == '|') {
      bits |= KindMarkBit(description[star - 1]);
    }
    return true;
  });
  return bits;
}

void MarkWithKindLetter(std::string_view description, Kind kind,
                        std::string& out) {
  // Behind the letter, its star and seven empty values.
  constexpr std::string_view kTail = "*|||||||";
  out.assign(description);
  out += '|';
  out += KindLetter(kind);
  out += kTail;
}

std::string_view AltitudeField(std::string_view line,
                               std::string_view description) {
  if (description.data() == nullptr) return {};
  const std::size_t end =
      static_cast<std::size_t>(description.data() - line.data()) +
      description.size();
  if (end >= line.size()) return {};
  return FieldAt(line.substr(end + 1), ',', 4);
}

void AppendWaypointText(std::string_view text, std::string& out) {
  std::size_t start = out.size();
  out += text;
  // Commas are rare in these texts: a search, which looks at many bytes at
  // once, usually settles the whole text.
  for (std::size_t comma = text.find(','); comma != std::string_view::npos;
       comma = text.find(',', comma + 1)) {
    out[start + comma] = kCommaStandIn;
  }
}

void AppendDescription(Kind kind, std::string_view label,
                       std::span<const std::string_view> values,
                       std::string& out, TextCommas commas) {
  DescriptionShape shape = ShapeDescription(kind, label, values);
  if (commas == TextCommas::kNone) {
    // The whole description in one resize of `out` and inline copies.
    std::size_t start = out.size();
    out.resize(start + shape.length);
    PutDescription(kind, shape, values, out.data() + start);
    return;
  }
  AppendText(shape.label, commas, out);
  out += KindMark(kind);
  for (std::string_view value : values) {
    AppendText(value, commas, out);
    out += '|';
  }
}

WaypointLineShape ShapeWaypointLine(const WaypointParts& parts) {
  WaypointLineShape shape;
  shape.length = kWaypointLineStart.size() + parts.name.size() + 1 +
                 parts.latitude.size() + 1 + parts.longitude.size() +
                 kWaypointEndBefore.size() + parts.altitude.size() +
                 kWaypointEndAfter.size();
  if (parts.kind) {
    DescriptionShape description =
        ShapeDescription(*parts.kind, parts.label, parts.Values());
    shape.label = description.label;
    shape.description_length = description.length;
    shape.length += KindBlock(*parts.kind).size() + description.length;
  }
  return shape;
}

void PutWaypointLine(const WaypointParts& parts, const WaypointLineShape& shape,
                     char* p) {
  p = CopyText(kWaypointLineStart, p);
  p = CopyText(parts.name, p);
  *p++ = ',';
  p = CopyText(parts.latitude, p);
  *p++ = ',';
  p = CopyText(parts.longitude, p);
  if (parts.kind) {
    p = CopyText(KindBlock(*parts.kind), p);
    p = PutDescription(*parts.kind,
                       DescriptionShape{shape.label, shape.description_length},
                       parts.Values(), p);
  }
  p = CopyText(kWaypointEndBefore, p);
  p = CopyText(parts.altitude, p);
  CopyText(kWaypointEndAfter, p);
}

void AppendWaypointLine(const WaypointParts& parts, std::string& out,
                        TextCommas commas) {
  if (commas == TextCommas::kNone) {
    // One resize of `out` and inline copies, rather than one append, with
    // its capacity check, per text.
    std::size_t start = out.size();
    WaypointLineShape shape = ShapeWaypointLine(parts);
    out.resize(start + shape.length);
    PutWaypointLine(parts, shape, out.data() + start);
    return;
  }
  out += kWaypointLineStart;
  AppendText(parts.name, commas, out);
  out += ',';
  out += parts.latitude;
  out += ',';
  out += parts.longitude;
  if (parts.kind) {
    out += KindBlock(*parts.kind);
    AppendDescription(*parts.kind, parts.label, parts.Values(), out, commas);
  }
  out += kWaypointEndBefore;
  AppendText(parts.altitude, commas, out);
  out += kWaypointEndAfter;
}

WaypointLineCut CutWaypointLine(std::string_view line) {
  constexpr std::size_t kFirstCommas = 4;  // the commas around fields 2 to 4
  constexpr std::size_t kLastComma = 11;   // the comma after the description
  constexpr std::size_t kDescriptionFields = 8;
  WaypointLineCut cut;
  const char* const data = line.data();
  const std::size_t size = line.size();
  auto commas_of = [line](std::size_t w) {
    return WordMasks<1>(line, w, {','})[0];
  };
  // Where the first four commas stand, how many commas the line holds up
  // to the eleventh, and where the description, between the tenth and the
  // eleventh, starts and ends.
  std::size_t first_commas[kFirstCommas];
  std::size_t commas = 0;
  std::size_t from = std::string_view::npos;
  std::size_t to = size;
  std::uint64_t word_commas = size > 0 ? commas_of(0) : 0;
  // The usual line holds its first ten commas in its first word: these are
  // taken in a row, without a loop whose end varies from line to line, and
  // only the eleventh may lie further on. Any other line is cut from its
  // start again, a comma at a time.
  std::uint64_t rest = word_commas;
  for (std::size_t k = 0; k < kFirstCommas; ++k) {
    first_commas[k] = LowestBit(rest);
    rest &= rest - 1;
  }
  for (std::size_t k = kFirstCommas; k < kLastComma - 2; ++k) {
    rest &= rest - 1;
  }
  if (rest != 0) {
    from = LowestBit(rest) + 1;
    rest &= rest - 1;
    commas = kLastComma - 1;
    for (std::size_t w = 0;;) {
      if (rest != 0) {
        to = w * kWordSize + LowestBit(rest);
        commas = kLastComma;
        break;
      }
      if (++w * kWordSize >= size) break;
      rest = commas_of(w);
    }
  } else {
    for (std::size_t w = 0;;) {
      for (; word_commas != 0 && commas < kLastComma;
           word_commas &= word_commas - 1, ++commas) {
        std::size_t at = w * kWordSize + LowestBit(word_commas);
        if (commas < kFirstCommas) first_commas[commas] = at;
        if (commas == kLastComma - 2) from = at + 1;
        if (commas == kLastComma - 1) to = at;
      }
      if (commas == kLastComma || ++w * kWordSize >= size) break;
      word_commas = commas_of(w);
    }
  }
  // Field n runs from the comma before it to the comma after it, or the
  // end of the line; past those it is empty.
  auto field = [&](std::size_t n) -> std::string_view {
    if (n > commas + 1) return {};
    std::size_t start = first_commas[n - 2] + 1;
    std::size_t end = n <= commas ? first_commas[n - 1] : size;
    return line.substr(start, end - start);
  };
  cut.name = field(2);
  cut.latitude = field(3);
  cut.longitude = field(4);
  if (from == std::string_view::npos) return cut;

  // The words that hold the description: the bars of its first fields, and
  // its marks, "|", a letter, "*" and "|", each found from its star, which
  // is rare elsewhere.
  cut.description = line.substr(from, to - from);
  Fields& d = cut.description_fields;
  d.Reset(cut.description);
  std::size_t bars = 0;
  for (std::size_t w = from / kWordSize; w * kWordSize < to; ++w) {
    auto [word_bars, word_stars] = WordMasks<2>(line, w, {'|', '*'});
    const std::size_t base = w * kWordSize;
    std::uint64_t inside = ~std::uint64_t{0};
    if (from > base) inside &= ~std::uint64_t{0} << (from - base);
    if (to < base + kWordSize) inside &= (std::uint64_t{1} << (to - base)) - 1;
    for (std::uint64_t bits = word_bars & inside;
         bits != 0 && bars < kDescriptionFields; bits &= bits - 1) {
      d.SeparatorAt(++bars, base + LowestBit(bits) - from);
    }
    for (std::uint64_t bits = word_stars & inside; bits != 0;
         bits &= bits - 1) {
      std::size_t star = base + LowestBit(bits);
      if (star >= from + 2 && star + 1 < to && data[star + 1] == '|' &&
          data[star - 2] == '|') {
        if (unsigned bit = KindMarkBit(data[star - 1])) {
          // Stars are taken in order: the first mark of a kind stays.
          std::size_t& at =
              cut.kind_mark_at[static_cast<std::size_t>(std::countr_zero(bit))];
          if (at == std::string_view::npos) at = star - 2 - from;
          cut.kind_marks |= bit;
        }
      }
    }
  }
  // The last field ends with the description, when fewer than eight are
  // cut: the start past it is put in either way, without a branch, and
  // counted only then.
  d.SeparatorAt(bars + 1, to - from);
  d.SetCount(static_cast<int>(bars + (bars < kDescriptionFields)));
  return cut;
}

DescriptionValues ReadDescription(Kind kind, std::string_view description) {
  const std::size_t mark = description.find(KindMark(kind));
  if (mark == std::string_view::npos) {
    Fields fields(description, '|', 8);
    return ReadMarkedValues(kind, fields.at(1), fields, 3);
  }
  constexpr int kValueFields = 6;
  Fields values(description.substr(mark + KindMark(kind).size()), '|',
                kValueFields);
  return ReadMarkedValues(kind, description.substr(0, mark), values, 1);
}

namespace {

// False for an empty text; otherwise true when LeadingMagnitude(`text`)
// (general/numbers.h) is at most `limit`: a point on the antimeridian or
// at a pole is a place.
bool WithinLimit(std::string_view text, std::uint64_t limit) {
  return !text.empty() && LeadingMagnitude(text) <= limit;
}

}  // namespace

bool HasCoordinatePair(std::string_view line) {
  // Only fields 3 and 4 count: the line is cut no further than their end.
  // Past the last field a field is empty, which no limit passes.
  std::size_t start = 0;
  for (int field = 1; field < 3; ++field) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
  std::size_t comma = line.find(',', start);
  if (comma == std::string_view::npos) return false;
  std::string_view latitude = line.substr(start, comma - start);
  std::string_view longitude = FieldAt(line.substr(comma + 1), ',', 1);
  return WithinLimit(latitude, 90) && WithinLimit(longitude, 180);
}

}  // namespace corvane
