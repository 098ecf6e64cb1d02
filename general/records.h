// general/records.h: the record file: its record markers, record lines of
// the four convertible kinds
// ("ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998"), read
// and written, their trailer ("  //|" and a label) and the first lines of
// a written file.
#ifndef GENERAL_RECORDS_H_
#define GENERAL_RECORDS_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "general/banner.h"
#include "general/fields.h"
#include "general/kind.h"

namespace corvane {

// What a record line's label follows, and what a reader looks for.
inline constexpr std::string_view kTrailer = "  //|";
inline constexpr std::string_view kTrailerMark = "//|";

// Written where a waypoint gives no value.
inline constexpr std::string_view kPaisPlaceholder = "*PAIS*";
inline constexpr std::string_view kNombre1Placeholder = "*NOMBRE1*";
inline constexpr std::string_view kNombre2Placeholder = "*NOMBRE2*";
inline constexpr std::string_view kAltPlaceholder = "*ALT*";
inline constexpr std::string_view kFrecuPlaceholder = "*FRECU*";

// What the record file knows of each convertible kind: its name in the
// record marker, the length of its ident, where its values stand among the
// fields of its line (counted from 1: "ADD" is field 1, the kind field 2),
// and the placeholder of its measure, ALT or FRECU.
struct RecordKindRow {
  Kind kind;
  std::string_view name;
  std::size_t ident_length;
  int latitude_field;
  int longitude_field;
  // APT, VOR and NDB carry NOMBRE1, NOMBRE2 and a measure behind their
  // coordinates; the label of a record without trailer is then NOMBRE1,
  // and the ident otherwise.
  bool has_names;
  bool has_field11;
  std::string_view measure_placeholder;
};

inline constexpr std::array<RecordKindRow, kKindCount> kRecordKinds = {{
    {Kind::kApt, "APT", 4, 7, 8, true, true, kAltPlaceholder},
    {Kind::kVor, "VOR", 3, 7, 8, true, true, kFrecuPlaceholder},
    {Kind::kNdb, "NDB", 3, 7, 8, true, false, kFrecuPlaceholder},
    {Kind::kInt, "INT", 5, 5, 6, false, false, {}},
}};
static_assert(IsInKindOrder(kRecordKinds), "a per-kind table lacks a row");
// (A table that lacks a row fails its own assertion above alone.)
static_assert(
    !IsInKindOrder(kRecordKinds) ||
        [] {
          for (const RecordKindRow& row : kRecordKinds) {
            if (row.name.size() != 3) return false;
          }
          return true;
        }(),
    "a marker is \"ADD|\", three letters and \"|\"");

// The row of `kind`.
inline const RecordKindRow& RecordRowOf(Kind kind) {
  return kRecordKinds[KindIndex(kind)];
}

// The longest ident of any kind.
inline constexpr std::size_t kLongestIdent = [] {
  std::size_t longest = 0;
  for (const RecordKindRow& row : kRecordKinds) {
    longest = std::max(longest, row.ident_length);
  }
  return longest;
}();

// The kinds of record that have no waypoint form, as bits beside the
// convertible kinds' (KindBit): their lines go to the side file.
inline constexpr unsigned kFrqBit = 1u << kKindCount;
inline constexpr unsigned kRwyBit = kFrqBit << 1;
inline constexpr unsigned kConvertibleBits = kKindBits;
inline constexpr unsigned kSideFileBits = kFrqBit | kRwyBit;

// What every record marker begins with; the kind and a "|" follow it.
inline constexpr std::string_view kMarkerPrefix = "ADD|";

// The length of every record marker, "ADD|APT|" and the others.
inline constexpr std::size_t kRecordMarkerLength = 8;

// Returns the kind bit of a record marker for the four bytes that follow
// "ADD|" in it ("APT|", "VOR|", "NDB|", "INT|", "FRQ|", "RWY|"); 0 for any
// other text.
inline unsigned MarkerKindBit(std::string_view kind_and_bar) {
  static constexpr auto kMarkerBits = [] {
    auto code = [](std::string_view name) {
      return ByteCode(name) | std::uint32_t{'|'} << 24;
    };
    std::array<std::uint32_t, kKindCount + 2> codes{};
    std::array<unsigned, kKindCount + 2> bits{};
    for (const RecordKindRow& row : kRecordKinds) {
      codes[KindIndex(row.kind)] = code(row.name);
      bits[KindIndex(row.kind)] = KindBit(row.kind);
    }
    codes[kKindCount] = code("FRQ");
    bits[kKindCount] = kFrqBit;
    codes[kKindCount + 1] = code("RWY");
    bits[kKindCount + 1] = kRwyBit;
    // Twice as many slots as codes at least: with fewer, the search for
    // a multiplier that keeps them apart may not end while compiling.
    return CodeMap<std::bit_width(kKindCount + 2) + 1>(codes, bits);
  }();
  if (kind_and_bar.size() != 4) return 0;
  return kMarkerBits.Find(ByteCode(kind_and_bar));
}

// Returns the bits of every record marker ("ADD|APT|", "ADD|VOR|",
// "ADD|NDB|", "ADD|INT|", "ADD|FRQ|", "ADD|RWY|") found anywhere in `line`,
// compared byte for byte; 0 when there is none.
unsigned RecordMarkers(std::string_view line);

// True when `line` holds the marker of an APT, VOR, NDB or INT record; FRQ
// and RWY lines are not convertible.
bool IsConvertibleRecord(std::string_view line);

// Returns the kind named by `field` exactly ("APT", "VOR", "NDB", "INT"),
// case and blanks counting; nothing for any other text.
std::optional<Kind> KindNamed(std::string_view field);

// The values of one record line. `measure` is ALT for APT and FRECU for VOR
// and NDB; NDB has no `field11`, INT uses only `ident`, `pais`, the
// coordinates and the label. Coordinates are DMM text.
struct RecordValues {
  Kind kind;
  // When set, the ident, PAIS, NOMBRE1 and NOMBRE2 are written folded, as
  // PutFoldedName writes them, and the label is compared with them folded.
  bool fold_names = false;
  std::string_view ident;
  std::string_view pais;
  std::string_view nombre1;
  std::string_view nombre2;
  std::string_view latitude;
  std::string_view longitude;
  std::string_view measure;
  std::string_view field10;
  std::string_view field11;
  std::string_view label;
};

// True when the record line of `values` carries a trailer: when its label
// differs from NOMBRE1 (INT: from the ident), both without blanks at their
// ends, NOMBRE1 or the ident folded when the names are.
bool HasTrailer(const RecordValues& values);

// Appends the record line of `values` to `out`: the kind's fields in
// order, each optional field only when it is not empty, and, when
// HasTrailer, the trailer with the label without blanks at its ends. The
// text in front of a trailer ends in no blank: a reader could not tell the
// last field's blanks from the trailer's.
void AppendRecordLine(const RecordValues& values, std::string& out);

// The most bytes that the record line of `values` can take: every value
// with its separator, and the trailer.
std::size_t RecordLineBound(const RecordValues& values);

// Writes the record line of `values` at `to`, which has room for
// RecordLineBound(values) bytes, as AppendRecordLine appends it; returns
// the byte after it.
char* PutRecordLine(const RecordValues& values, char* to);

// A record line cut at "|", with what else converting it asks of the line,
// all from one pass: the record markers, as RecordMarkers gives them, where
// the first "//|" stands (npos when none does), and whether a "," stands
// anywhere. The fields are those of the text in front of the first "//|",
// less the blanks at that text's end: the trailer and its label are no
// part of them. The markers and the comma are looked for in the whole line.
struct RecordLineCut {
  Fields fields;
  unsigned markers = 0;
  std::size_t trailer_mark = std::string_view::npos;
  bool has_comma = false;
};

RecordLineCut CutRecordLine(std::string_view line);

// True when `line`, blanks (bytes 0 to 32) at its start left aside, begins
// with "ADD" in any letter case, any blanks and "|": a line meant as a
// record, whatever its kind, which a record marker may not find
// ("add|INT|", "ADD |INT|", "ADD|XYZ|").
bool BeginsAsRecord(std::string_view line);

// Returns the label of a record line whose first "//|" stands at `mark`:
// the text behind it, trimmed, or `fallback` when the line has no "//|"
// (`mark` is npos).
std::string_view RecordLabel(std::string_view line, std::size_t mark,
                             std::string_view fallback);

// The kind that field 2 of a cut record line names, as KindNamed reads it;
// nothing when it names none (the line's marker may stand further on).
inline std::optional<Kind> KindOfRecord(const RecordLineCut& cut) {
  return KindNamed(cut.fields.at(2));
}

// Reads the values of record `line`, cut into `cut`, by name, as the
// writers above write them: views into the line, each field as it stands.
// With a kind, the fields of its layout (an INT has no NOMBRE1, NOMBRE2,
// measure or fields 10 and 11) and the label: the trailer's, trimmed, or
// NOMBRE1 (INT: the ident) when the line has none. Without a kind only the
// ident and the coordinates are read, from the places where APT, VOR and
// NDB lines hold them, and `kind` in the values means nothing. Inline: it
// runs for every record that converts.
inline RecordValues ReadRecordValues(std::optional<Kind> kind,
                                     std::string_view line,
                                     const RecordLineCut& cut) {
  const Fields& f = cut.fields;
  RecordValues v;
  v.kind = kind.value_or(Kind::kApt);
  const RecordKindRow& row = RecordRowOf(v.kind);
  v.ident = f.at(3);
  v.latitude = f.at(row.latitude_field);
  v.longitude = f.at(row.longitude_field);
  if (!kind) return v;
  v.pais = f.at(4);
  if (row.has_names) {
    v.nombre1 = f.at(5);
    v.nombre2 = f.at(6);
    v.measure = f.at(9);
    v.field10 = f.at(10);
    if (row.has_field11) v.field11 = f.at(11);
  }
  v.label =
      RecordLabel(line, cut.trailer_mark, row.has_names ? v.nombre1 : v.ident);
  return v;
}

// Writes the first two lines of a record file to the output channel: "// "
// and the banner, then an empty line.
void WriteRecordFileStart();

}  // namespace corvane

#endif  // GENERAL_RECORDS_H_
