// general/waypoints.h: the waypoint file (OziExplorer, version 1.1): its
// four header lines, the 24-field waypoint line, the kind marks and the
// description sub-record that carries a record's values behind one, the
// kind-letter marking of plain waypoints, field 15, and the test for a
// coordinate pair in fields 3 and 4.
#ifndef GENERAL_WAYPOINTS_H_
#define GENERAL_WAYPOINTS_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "general/fields.h"
#include "general/kind.h"

namespace corvane {

// The four header lines; the credit on line 1 holds no ",".
inline constexpr std::string_view kWaypointHeader[] = {
    "OziExplorer Waypoint File Version 1.1 generado por corvane 1.1A",
    "WGS 84",
    "Reserved 2",
    "garmin",
};

// What the waypoint file knows of each kind: its kind mark ("|A*|" in a
// description, the kind letter of kKindNames between "|" and "*|"), its
// kind block (fields 5 to 10 with the
// commas around them), and how many of a record's values its description
// carries behind the mark, in this order: PAIS, NOMBRE1, NOMBRE2, the
// measure (ALT or FRECU), field 10, field 11.
struct WaypointKindRow {
  Kind kind;
  std::string_view mark;
  std::string_view block;
  std::size_t value_count;
  // Whether the measure is an altitude, which field 15 holds as well: an
  // airport's ALT.
  bool measure_is_altitude;
};

inline constexpr std::array<WaypointKindRow, kKindCount> kWaypointKinds = {{
    {Kind::kApt, "|A*|", ",,0,1,4,0,65535,", 6, true},
    {Kind::kVor, "|V*|", ",,109,1,4,65535,8388608,", 6, false},
    {Kind::kNdb, "|N*|", ",,108,1,4,255,16776960,", 5, false},
    {Kind::kInt, "|I*|", ",,70,1,4,65535,8388736,", 1, false},
}};
static_assert(IsInKindOrder(kWaypointKinds), "a per-kind table lacks a row");

// Every kind mark has this many bytes: "|", the letter, "*", "|".
inline constexpr std::size_t kKindMarkSize = 4;

// (A table that lacks a row fails its own assertion above alone.)
static_assert(
    !IsInKindOrder(kWaypointKinds) ||
        [] {
          for (const WaypointKindRow& row : kWaypointKinds) {
            if (row.mark.size() != kKindMarkSize || row.mark[0] != '|' ||
                row.mark[1] != KindLetter(row.kind) ||
                row.mark.substr(2) != "*|") {
              return false;
            }
          }
          return true;
        }(),
    "a kind mark is \"|\", the kind's letter, \"*|\"");

// The row of `kind`.
inline const WaypointKindRow& WaypointRowOf(Kind kind) {
  return kWaypointKinds[KindIndex(kind)];
}

// Returns the kind bit (KindBit) of the letter of a kind mark ('A', 'V',
// 'N', 'I'); 0 for any other byte.
inline unsigned KindMarkBit(char letter) {
  static constexpr auto kMarkBits = [] {
    std::array<unsigned char, 256> bits{};
    for (const WaypointKindRow& row : kWaypointKinds) {
      bits[static_cast<unsigned char>(KindLetter(row.kind))] =
          static_cast<unsigned char>(KindBit(row.kind));
    }
    return bits;
  }();
  return kMarkBits[static_cast<unsigned char>(letter)];
}

// Returns the bits (KindBit) of every kind mark that occurs anywhere in
// `description`; 0 when there is none.
unsigned KindMarks(std::string_view description);

// The kind whose record a description with the kind marks `marks` yields:
// the last kind in the order of Kind whose mark it holds; nothing without
// a mark.
inline std::optional<Kind> MarkedKind(unsigned marks) {
  if (marks == 0) return std::nullopt;
  return static_cast<Kind>(std::bit_width(marks & kKindBits) - 1);
}

// The kind that the kind letter `letter` (already upper-cased) marks plain
// waypoints with: the kind whose mark has that letter; nothing for any
// other byte, '\0' included.
inline std::optional<Kind> KindOfLetter(char letter) {
  return MarkedKind(KindMarkBit(letter));
}

// Writes `description` marked with the kind letter of `kind` into `out`,
// replacing what it held: "|", the letter, "*" and an empty value for each
// of the seven fields a description carries behind its mark. The former
// description becomes the label when it holds no "|".
void MarkWithKindLetter(std::string_view description, Kind kind,
                        std::string& out);

// Field 15 for a waypoint without altitude.
inline constexpr std::string_view kNoAltitude = "-777";

// The altitude that `text` states, as field 15 holds it: `text` without
// blanks at its ends when that is a plain decimal number (an optional sign,
// digits, optionally "." and digits) whose value is not -777, the file's
// "no altitude"; nothing for any other text (a placeholder, a unit, words).
std::optional<std::string_view> PlainAltitude(std::string_view text);

// Stands for a "," inside a text field of a waypoint line.
inline constexpr char kCommaStandIn = '\xD1';

// A description stays within this many characters while its marked part
// does; only the label is shortened.
inline constexpr std::size_t kMaxDescription = 100;

// Writes the four header lines to the output channel.
void WriteWaypointHeader();

// Appends `text` as it goes into a text field of a waypoint line: every ","
// written as kCommaStandIn, so that the line keeps its fields.
void AppendWaypointText(std::string_view text, std::string& out);

// Whether the texts handed to the functions below may hold a ",". kNone
// promises that none does: they are then appended as they are, without
// looking for commas. With kNone and a text that holds one, the line keeps
// that "," and so gains a field.
enum class TextCommas { kMaybe, kNone };

// Appends a description: `label`, shortened from its end while the whole
// would pass kMaxDescription, then the kind mark and each of `values`
// followed by "|". Texts are written as AppendWaypointText writes them.
void AppendDescription(Kind kind, std::string_view label,
                       std::span<const std::string_view> values,
                       std::string& out,
                       TextCommas commas = TextCommas::kMaybe);

// The texts of one waypoint line of a record, in order.
struct WaypointParts {
  std::string_view name;
  // Decimal degrees, as they are written.
  std::string_view latitude;
  std::string_view longitude;
  // Without a kind, the line has no kind block and no description.
  std::optional<Kind> kind;
  // The description's label, before shortening, and its values.
  std::string_view label;
  std::array<std::string_view, 6> values;
  std::size_t value_count = 0;
  // Field 15.
  std::string_view altitude;

  std::span<const std::string_view> Values() const {
    return std::span(values.data(), value_count);
  }
};

// Appends the waypoint line of `parts`: "-1", the name, the latitude and
// the longitude; with a kind, its kind block and the description as
// AppendDescription writes it; then "0,0,0", the altitude and the fixed
// fields 16 to 24. The name, the description's texts and the altitude are
// written as AppendWaypointText writes them.
void AppendWaypointLine(const WaypointParts& parts, std::string& out,
                        TextCommas commas = TextCommas::kMaybe);

// What the waypoint line of some parts holds beyond them, for texts that
// hold no ",": its length, and the description's label as it is written
// (shortened) and the description's length.
struct WaypointLineShape {
  std::size_t length = 0;
  std::string_view label;
  std::size_t description_length = 0;
};

// The shape of the waypoint line of `parts`.
WaypointLineShape ShapeWaypointLine(const WaypointParts& parts);

// Writes the waypoint line of `parts`, whose shape is `shape`, at `to`:
// shape.length bytes, as AppendWaypointLine appends them with
// TextCommas::kNone.
void PutWaypointLine(const WaypointParts& parts, const WaypointLineShape& shape,
                     char* to);

// What converting a waypoint line asks of it, all from one pass that ends
// with its description: comma fields 2, 3, 4 and 11, as FieldAt gives
// them, the description cut at "|" up to its field 8, and its kind marks,
// as KindMarks gives them.
struct WaypointLineCut {
  std::string_view name;
  std::string_view latitude;
  std::string_view longitude;
  std::string_view description;
  Fields description_fields;
  unsigned kind_marks = 0;
  // Where the first kind mark of each kind stands in the description, in
  // the order of Kind; npos for a kind without a mark.
  std::array<std::size_t, kKindCount> kind_mark_at = [] {
    std::array<std::size_t, kKindCount> none;
    none.fill(std::string_view::npos);
    return none;
  }();
};

WaypointLineCut CutWaypointLine(std::string_view line);

// The values of a description of one kind: the label is the text in front
// of the kind's first mark, and the values are the fields (split at "|")
// that follow the mark, in order: PAIS, NOMBRE1, NOMBRE2, ALT or FRECU,
// field 10, field 11. A label that holds no "|" is description field 1,
// and the values are fields 3 to 8. Fields that the kind does not carry
// are empty. Views into the description.
struct DescriptionValues {
  std::string_view label;
  std::string_view pais;
  std::string_view nombre1;
  std::string_view nombre2;
  std::string_view measure;
  std::string_view field10;
  std::string_view field11;
};

// Reads the values of `kind` from `description`, unchanged. A description
// without the kind's mark is read by field: 1 label, 3 PAIS, 4 NOMBRE1,
// 5 NOMBRE2, 6 ALT or FRECU, 7 field 10, 8 field 11.
DescriptionValues ReadDescription(Kind kind, std::string_view description);

// Reads the values of `kind` from `values`, the fields behind the kind's
// mark (PAIS first), with `label` in front of the mark.
inline DescriptionValues ReadMarkedValues(Kind kind, std::string_view label,
                                          const Fields& values, int first) {
  const std::size_t count = WaypointRowOf(kind).value_count;
  DescriptionValues d;
  d.label = label;
  d.pais = values.at(first);
  if (count == 1) return d;
  d.nombre1 = values.at(first + 1);
  d.nombre2 = values.at(first + 2);
  d.measure = values.at(first + 3);
  d.field10 = values.at(first + 4);
  if (count > 5) d.field11 = values.at(first + 5);
  return d;
}

// The same, from a waypoint line cut by CutWaypointLine whose description
// holds the mark of `kind`. Inline: it runs for every line of a waypoint
// file, whose labels seldom hold a "|".
inline DescriptionValues ReadDescription(Kind kind,
                                         const WaypointLineCut& cut) {
  const Fields& fields = cut.description_fields;
  const std::size_t mark = cut.kind_mark_at[KindIndex(kind)];
  if (mark == fields.at(1).size()) {
    return ReadMarkedValues(kind, fields.at(1), fields, 3);
  }
  return ReadDescription(kind, cut.description);
}

// Field 15, the altitude, of waypoint `line`, whose description (field 11)
// is `description`, a view into it as CutWaypointLine gives it; empty when
// the line ends before it.
std::string_view AltitudeField(std::string_view line,
                               std::string_view description);

// True when comma fields 3 and 4 of `line` are coordinates of a latitude
// and a longitude: not empty, and a leading magnitude
// (LeadingMagnitude, general/numbers.h) of at most 90 and 180.
bool HasCoordinatePair(std::string_view line);

}  // namespace corvane

#endif  // GENERAL_WAYPOINTS_H_
