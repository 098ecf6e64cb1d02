// general/records.h: the record file: record lines of the four convertible
// kinds ("ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998"),
// their trailer ("  //|" and a label) and the first lines of a written file.
#ifndef GENERAL_RECORDS_H_
#define GENERAL_RECORDS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "general/fields.h"
#include "general/kind.h"

namespace corvane {

// The program's one-line identification: first line of the usage screen
// and, behind "// ", of every record file written.
inline constexpr std::string_view kBanner =
    "corvane conversor de puntos aeronauticos version 1.1A 12/Dic/2003 "
    "contacto: corvane@example.org";

// What a record line's label follows, and what a reader looks for.
inline constexpr std::string_view kTrailer = "  //|";
inline constexpr std::string_view kTrailerMark = "//|";

// Written where a waypoint gives no value.
inline constexpr std::string_view kPaisPlaceholder = "*PAIS*";
inline constexpr std::string_view kNombre1Placeholder = "*NOMBRE1*";
inline constexpr std::string_view kNombre2Placeholder = "*NOMBRE2*";
inline constexpr std::string_view kAltPlaceholder = "*ALT*";
inline constexpr std::string_view kFrecuPlaceholder = "*FRECU*";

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

// Writes the first two lines of a record file to the output channel: "// "
// and the banner, then an empty line.
void WriteRecordFileStart();

}  // namespace corvane

#endif  // GENERAL_RECORDS_H_
