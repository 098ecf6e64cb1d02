#include "general/records.h"

#include <cstdint>
#include <cstring>

#include "general/bytesearch.h"
#include "general/channels.h"
#include "general/fields.h"

namespace corvane {

namespace {

// The start of the first group of blocks from `i` on where a marker may
// start. A marker's "ADD|" starts where a byte has two "D" after it; in a
// long text without markers, such as a waypoint file, that is rare (about
// one line in two hundred). A function of this file, so that the build can
// tell at compile time that it is there.
std::size_t SkipMarkerlessGroups(std::string_view text, std::size_t i) {
  return SkipGroupsWithoutTwo<'D'>(text, i);
}

// Returns the bits of the record markers in `line`, stopping at the first
// marker whose bit is in `wanted`. The middle bytes are compared only where
// an "A" has a "|" three bytes on, which is rare outside a marker. With
// kSparse, for long texts with few markers, the groups of blocks where no
// marker starts are passed over first.
template <bool kSparse = false>
unsigned MarkersUntil(std::string_view line, unsigned wanted) {
  unsigned bits = 0;
  constexpr GroupSkip kSkip = kSparse ? SkipMarkerlessGroups : nullptr;
  ForEachPair<kSkip>(line, 'A', 3, '|', [&](std::size_t at) {
    if (line.substr(at, 4) == kMarkerPrefix) {
      bits |= MarkerKindBit(line.substr(at + 4, 4));
    }
    return (bits & wanted) == 0;
  });
  return bits;
}

}  // namespace

unsigned RecordMarkers(std::string_view line) { return MarkersUntil(line, 0); }

bool IsConvertibleRecord(std::string_view line) {
  return MarkersUntil<true>(line, kConvertibleBits) & kConvertibleBits;
}

std::optional<Kind> KindNamed(std::string_view field) {
  // Each kind's number, one past its place in Kind; 0 for any other name.
  static constexpr auto kKinds = [] {
    std::array<std::uint32_t, kKindCount> names{};
    std::array<unsigned, kKindCount> numbers{};
    for (const RecordKindRow& row : kRecordKinds) {
      names[KindIndex(row.kind)] = ByteCode(row.name);
      numbers[KindIndex(row.kind)] = 1 + static_cast<unsigned>(row.kind);
    }
    return CodeMap<2>(names, numbers);
  }();
  if (field.size() != 3) return std::nullopt;
  const unsigned number = kKinds.Find(ByteCode(field));
  if (number == 0) return std::nullopt;
  return static_cast<Kind>(number - 1);
}

RecordLineCut CutRecordLine(std::string_view line) {
  RecordLineCut cut;
  Fields& f = cut.fields;
  f.Reset(line);
  std::size_t count = 0;
  const std::size_t size = line.size();
  std::uint64_t commas = 0;
  // The "D" and "/" masks of the word before, for the bytes in front of
  // the first bars of a word.
  std::uint64_t last_ds = 0;
  std::uint64_t last_slashes = 0;
  for (std::size_t w = 0; w * kWordSize < size; ++w) {
    auto [bars, word_commas, ds, slashes] =
        WordMasks<4>(line, w, {'|', ',', 'D', '/'});
    commas |= word_commas;
    // A marker is "ADD|", the kind and "|": only the bars with a "D" before
    // them are looked at further. The mark of the trailer, "//|", is a bar
    // with two "/" before it.
    std::uint64_t d_before = ds << 1 | last_ds >> 63;
    std::uint64_t slash_before = slashes << 1 | last_slashes >> 63;
    std::uint64_t slash_two_before = slashes << 2 | last_slashes >> 62;
    last_ds = ds;
    last_slashes = slashes;
    for (std::uint64_t bits = bars & d_before; bits != 0; bits &= bits - 1) {
      std::size_t bar = w * kWordSize + LowestBit(bits);
      if (bar >= 3 && bar + 5 <= size &&
          line.substr(bar - 3, 4) == kMarkerPrefix) {
        cut.markers |= MarkerKindBit(line.substr(bar + 1, 4));
      }
    }
    std::uint64_t trailer = bars & slash_before & slash_two_before;
    if (trailer != 0 && cut.trailer_mark == std::string_view::npos) {
      cut.trailer_mark = w * kWordSize + LowestBit(trailer) - 2;
    }
    for (; bars != 0 && count < Fields::kMaxFields; bars &= bars - 1) {
      f.SeparatorAt(++count, w * kWordSize + LowestBit(bars));
    }
  }
  // The last field ends with the line, as if a separator followed it.
  if (count < Fields::kMaxFields) f.SeparatorAt(++count, size);
  f.SetCount(static_cast<int>(count));
  cut.has_comma = commas != 0;
  if (cut.trailer_mark != std::string_view::npos) {
    std::size_t end = cut.trailer_mark;
    while (end > 0 && IsBlank(line[end - 1])) --end;
    f.CutAt(end);
  }
  return cut;
}

bool HasTrailer(const RecordValues& v) {
  const std::string_view label = TrimBlanks(v.label);
  const std::string_view name =
      TrimBlanks(RecordRowOf(v.kind).has_names ? v.nombre1 : v.ident);
  if (!v.fold_names) return label != name;
  if (label.size() != name.size()) return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (label[i] != FoldByte(name[i])) return true;
  }
  return false;
}

std::size_t RecordLineBound(const RecordValues& v) {
  constexpr std::size_t kMarker = 7;  // "ADD|" and the kind
  constexpr std::size_t kValues = 9;  // each behind its "|"
  return kMarker + kValues + v.ident.size() + v.pais.size() + v.nombre1.size() +
         v.nombre2.size() + v.latitude.size() + v.longitude.size() +
         v.measure.size() + v.field10.size() + v.field11.size() +
         kTrailer.size() + v.label.size();
}

char* PutRecordLine(const RecordValues& v, char* p) {
  const RecordKindRow& row = RecordRowOf(v.kind);
  // "ADD|" and the kind's name, whose length is the same for every kind,
  // from a table of the markers: one copy, without a branch on the kind.
  static constexpr std::size_t kMarkerLength = 7;
  static constexpr auto kMarkers = [] {
    std::array<std::array<char, kMarkerLength>, kKindCount> markers{};
    for (const RecordKindRow& kind_row : kRecordKinds) {
      auto& marker = markers[KindIndex(kind_row.kind)];
      std::size_t at = 0;
      for (char c : kMarkerPrefix) marker[at++] = c;
      for (char c : kind_row.name) marker[at++] = c;
    }
    return markers;
  }();
  static_assert(kMarkerPrefix.size() + 3 == kMarkerLength);
  std::memcpy(p, kMarkers[KindIndex(v.kind)].data(), kMarkerLength);
  p += kMarkerLength;
  // The marker holds no blank: nothing in front of it is looked at.
  char* const marker_end = p;
  auto field = [&p](std::string_view value) {
    *p++ = '|';
    p = CopyText(value, p);
  };
  auto name = [&p, &v](std::string_view value) {
    *p++ = '|';
    p = v.fold_names ? PutFoldedName(value, p) : CopyText(value, p);
  };
  // NOMBRE1 (INT: the ident) as written, folded when the names are.
  std::string_view written_name(p + 1, v.ident.size());
  name(v.ident);
  if (!row.has_names) {
    name(v.pais);
  } else {
    written_name =
        std::string_view(p + 1 + v.pais.size() + 1, v.nombre1.size());
    if (FollowsWithBar(v.pais, v.nombre1) &&
        FollowsWithBar(v.nombre1, v.nombre2)) {
      name(Span(v.pais, v.nombre2));
    } else {
      name(v.pais);
      name(v.nombre1);
      name(v.nombre2);
    }
  }
  field(v.latitude);
  field(v.longitude);
  if (row.has_names) {
    bool has_field10 = !v.field10.empty();
    bool has_field11 = row.has_field11 && !v.field11.empty();
    if (has_field10 && has_field11 && FollowsWithBar(v.measure, v.field10) &&
        FollowsWithBar(v.field10, v.field11)) {
      field(Span(v.measure, v.field11));
    } else {
      field(v.measure);
      if (has_field10) field(v.field10);
      if (has_field11) field(v.field11);
    }
  }
  // The label is written without blanks at its ends, which a reader of the
  // trailer would take off. It is compared with the name just written, as
  // HasTrailer would compare it, without folding the name a second time;
  // most labels are the name as it stands.
  if (v.label == written_name) return p;
  const std::string_view label = TrimBlanks(v.label);
  if (label == TrimBlanks(written_name)) return p;
  // Blanks in front of the trailer would be taken for the trailer's own.
  while (p > marker_end && IsBlank(p[-1])) --p;
  p = CopyText(kTrailer, p);
  p = CopyText(label, p);
  return p;
}

void AppendRecordLine(const RecordValues& v, std::string& out) {
  // Room for the longest line first, then inline copies, rather than one
  // append, with its capacity check, per text; then the room left over is
  // given back.
  std::size_t start = out.size();
  out.resize(start + RecordLineBound(v));
  char* end = PutRecordLine(v, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

bool BeginsAsRecord(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  // "| 0x20" turns "A" and "D" into "a" and "d", and no other byte into
  // them.
  if (line.size() - at < 4 || (line[at] | 0x20) != 'a' ||
      (line[at + 1] | 0x20) != 'd' || (line[at + 2] | 0x20) != 'd') {
    return false;
  }
  at += 3;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at < line.size() && line[at] == '|';
}

std::string_view RecordLabel(std::string_view line, std::size_t mark,
                             std::string_view fallback) {
  if (mark == std::string_view::npos) return fallback;
  return TrimBlanks(line.substr(mark + kTrailerMark.size()));
}

void WriteRecordFileStart() {
  std::string banner_line = "// ";
  banner_line += kBanner;
  WriteLine(Channel::kOutput, banner_line);
  WriteLine(Channel::kOutput, "");
}

}  // namespace corvane
