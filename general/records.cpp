#include "general/records.h"

#include <cstdint>
#include <cstring>

#include "general/bytesearch.h"
#include "general/channels.h"
#include "general/fields.h"

namespace corvane {

std::optional<Kind> KindNamed(std::string_view field) {
  // Each kind's number, one past its place in Kind; 0 for any other name.
  static constexpr CodeMap<2> kKinds(
      std::array{ByteCode("APT"), ByteCode("VOR"), ByteCode("NDB"),
                 ByteCode("INT")},
      std::array<unsigned, 4>{1 + static_cast<unsigned>(Kind::kApt),
                              1 + static_cast<unsigned>(Kind::kVor),
                              1 + static_cast<unsigned>(Kind::kNdb),
                              1 + static_cast<unsigned>(Kind::kInt)});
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
      TrimBlanks(v.kind == Kind::kInt ? v.ident : v.nombre1);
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
  bool is_int = v.kind == Kind::kInt;
  // The marker of each kind, in the order of Kind, picked without a branch.
  static constexpr char kMarkers[][8] = {"ADD|APT", "ADD|VOR", "ADD|NDB",
                                         "ADD|INT"};
  std::memcpy(p, kMarkers[static_cast<int>(v.kind)], 7);
  p += 7;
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
  if (is_int) {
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
  if (!is_int) {
    bool has_field10 = !v.field10.empty();
    bool has_field11 = v.kind != Kind::kNdb && !v.field11.empty();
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
