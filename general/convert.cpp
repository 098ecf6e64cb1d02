#include "general/convert.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "general/channels.h"
#include "general/coords.h"
#include "general/datums.h"
#include "general/fields.h"
#include "general/numbers.h"
#include "general/records.h"
#include "general/waypoints.h"

namespace corvane {

namespace {

// Appended to a plain waypoint's description behind "|" and the kind
// letter: the star and seven empty values.
constexpr std::string_view kLetterMarkTail = "*|||||||";

constexpr std::string_view kMarkingLetters = "ANVI";

// The parts of the waypoint line of record `line`, cut into `cut`: the
// coordinates are written into the two rooms. Nothing when they are not
// readable: such a record gives no waypoint.
std::optional<WaypointParts> PartsOf(std::string_view line,
                                     const RecordLineCut& cut,
                                     CoordinateText& latitude_room,
                                     CoordinateText& longitude_room) {
  const Fields& f = cut.fields;
  // Built in the optional that is returned, so that the parts are never
  // copied.
  std::optional<WaypointParts> read(std::in_place);
  WaypointParts& parts = *read;
  parts.kind = KindNamed(f.at(2));
  bool is_int = parts.kind == Kind::kInt;
  parts.name = f.at(3);
  parts.latitude = ReadableDmmToLat(f.at(is_int ? 5 : 7), latitude_room);
  parts.longitude = ReadableDmmToLon(f.at(is_int ? 6 : 8), longitude_room);
  if (parts.latitude.empty() || parts.longitude.empty()) {
    read.reset();
    return read;
  }
  if (parts.kind) {
    SetDescriptionParts(*parts.kind, line, cut, parts);
  }
  // Field 15 holds an airport's ALT when that is a number a map program
  // reads as an altitude; the description keeps ALT as it is.
  parts.altitude = kNoAltitude;
  if (parts.kind == Kind::kApt) {
    parts.altitude = PlainAltitude(f.at(9)).value_or(kNoAltitude);
  }
  return read;
}

// Every text of the waypoint line is a part of the record line: whether
// the line, which rarely holds a comma, has one settles them all.
TextCommas CommasOf(const RecordLineCut& cut) {
  return cut.has_comma ? TextCommas::kMaybe : TextCommas::kNone;
}

// The kind whose record a description with the kind marks `marks` yields:
// the last of the APT, VOR, NDB and INT marks that it holds.
std::optional<Kind> MarkedKind(unsigned marks) {
  if (marks & kIntBit) return Kind::kInt;
  if (marks & kNdbBit) return Kind::kNdb;
  if (marks & kVorBit) return Kind::kVor;
  if (marks & kAptBit) return Kind::kApt;
  return std::nullopt;
}

// Field 15 of waypoint `line`, whose description (field 11) is
// `description`; empty when the line ends before it.
std::string_view AltitudeField(std::string_view line,
                               std::string_view description) {
  if (description.data() == nullptr) return {};
  const std::size_t end =
      static_cast<std::size_t>(description.data() - line.data()) +
      description.size();
  if (end >= line.size()) return {};
  return FieldAt(line.substr(end + 1), ',', 4);
}

bool EndsInBlank(std::string_view text) {
  return !text.empty() && IsBlank(text.back());
}

// The text in front of a record's trailer ends in no blank, or the next
// reading would take the blanks off: the last value written (ALT or FRECU,
// then field 10 and field 11, each only when not empty) loses the blanks
// at its end now, and one of the two optional values left empty is not
// written, so that the value in front of it is the last.
void TrimBlanksBeforeTrailer(std::string_view& measure,
                             std::string_view& field10,
                             std::string_view& field11) {
  auto trim_end = [](std::string_view& text) {
    text = TrimEndBlanks(text);
    return !text.empty();
  };
  if (trim_end(field11) || trim_end(field10)) return;
  trim_end(measure);
}

std::size_t IdentLength(Kind kind) {
  switch (kind) {
    case Kind::kApt:
      return 4;
    case Kind::kVor:
    case Kind::kNdb:
      return 3;
    case Kind::kInt:
      return 5;
  }
  return 0;
}

// Writes record-file `line` unchanged to the side file, created at the
// first line that goes there.
void WriteSideFileLine(std::string_view line) {
  if (!SideFileCreated()) CreateSideFile(kSideFileName);
  WriteLine(Channel::kSideFile, line);
}

}  // namespace

void SetDescriptionParts(Kind kind, std::string_view line,
                         const RecordLineCut& cut, WaypointParts& parts) {
  const Fields& f = cut.fields;
  switch (kind) {
    case Kind::kApt:
    case Kind::kVor:
      parts.label = RecordLabel(line, cut.trailer_mark, f.at(5));
      parts.values = {f.at(4), f.at(5), f.at(6), f.at(9), f.at(10), f.at(11)};
      parts.value_count = 6;
      return;
    case Kind::kNdb:
      parts.label = RecordLabel(line, cut.trailer_mark, f.at(5));
      parts.values = {f.at(4), f.at(5), f.at(6), f.at(9), f.at(10)};
      parts.value_count = 5;
      return;
    case Kind::kInt:
      parts.label = RecordLabel(line, cut.trailer_mark, f.at(3));
      parts.values = {f.at(4)};
      parts.value_count = 1;
      return;
  }
}

void RecordToWaypointLine(std::string_view line, std::string& out) {
  out.clear();
  RecordLineCut cut = CutRecordLine(line);
  if (!(cut.markers & kConvertibleBits)) return;
  CoordinateText latitude_room;
  CoordinateText longitude_room;
  std::optional<WaypointParts> parts =
      PartsOf(line, cut, latitude_room, longitude_room);
  if (!parts) return;
  AppendWaypointLine(*parts, out, CommasOf(cut));
}

void ConvertRecords(std::string_view input, std::string_view output,
                    TextReading reading) {
  OpenInput(input, reading);
  CreateOutput(output);
  WriteWaypointHeader();
  std::string waypoint;
  for (;;) {
    LineRead read = ReadNextLine();
    RecordLineCut cut = CutRecordLine(read.line);
    if (cut.markers & kSideFileBits) WriteSideFileLine(read.line);
    if (cut.markers & kConvertibleBits) {
      CoordinateText latitude_room;
      CoordinateText longitude_room;
      std::optional<WaypointParts> parts =
          PartsOf(read.line, cut, latitude_room, longitude_room);
      if (!parts) {
        // A record whose coordinates are not readable has no waypoint form
        // either: it is set aside with the FRQ and RWY lines, once.
        if (!(cut.markers & kSideFileBits)) WriteSideFileLine(read.line);
      } else {
        // The waypoint line, as RecordToWaypointLine builds it, goes
        // straight into the output buffer when it holds no comma and fits
        // there.
        TextCommas commas = CommasOf(cut);
        WaypointLineShape shape;
        char* room = nullptr;
        if (commas == TextCommas::kNone) {
          shape = ShapeWaypointLine(*parts);
          room = OutputLineRoom(shape.length);
        }
        if (room != nullptr) {
          PutWaypointLine(*parts, shape, room);
        } else {
          waypoint.clear();
          AppendWaypointLine(*parts, waypoint, commas);
          WriteLine(Channel::kOutput, waypoint);
        }
      }
    }
    if (read.at_end) break;
  }
  CloseChannels();
}

char KindLetterOf(std::string_view kind_source) {
  if (kind_source.empty()) return '\0';
  return UpperAscii(kind_source.substr(0, 1))[0];
}

namespace {

// The datum of the waypoint file being converted, which its second line
// names, and room for the texts of the last point moved from it to WGS 84.
struct FileDatum {
  DatumShift shift;
  CoordinateText latitude;
  CoordinateText longitude;
};

// A waypoint's latitude and longitude texts.
struct CoordinateTexts {
  std::string_view latitude;
  std::string_view longitude;
};

// The texts `latitude` and `longitude` of a point in `datum`, in WGS 84:
// as they stand (not even read) when the datum moves nothing or is null;
// otherwise their values moved and written with six decimals, as a waypoint
// file writes them, into `datum`'s rooms.
CoordinateTexts InWgs84(std::string_view latitude, std::string_view longitude,
                        FileDatum* datum) {
  if (datum == nullptr || !datum->shift.moves) return {latitude, longitude};
  std::optional<GeoPosition> moved = MoveToWgs84(
      datum->shift, {ParseNumber(latitude), ParseNumber(longitude)});
  if (!moved) return {latitude, longitude};
  return {FormatSixDecimals(moved->latitude, datum->latitude),
          FormatSixDecimals(moved->longitude, datum->longitude)};
}

// Calls `take(values)` with the record values of waypoint `line` when it
// gives a record, as WaypointToRecordLine reads them; the values are valid
// during the call only. The coordinates are taken in `datum` (WGS 84 when
// null). A description that the kind letter marks is built in
// `marked_description`, which a pass reuses from line to line, so that it
// allocates nothing per line.
template <typename Take>
void ReadWaypointLine(std::string_view line, char kind_letter,
                      std::string& marked_description, Take take,
                      FileDatum* datum = nullptr) {
  // Fields 2, 3, 4 and 11 are all that a waypoint line gives.
  WaypointLineCut cut = CutWaypointLine(line);
  std::string_view name = cut.name;
  std::string_view description = cut.description;
  std::optional<Kind> kind = MarkedKind(cut.kind_marks);
  bool letter_marked = false;

  if (!kind && kind_letter != '\0' &&
      kMarkingLetters.find(kind_letter) != std::string_view::npos &&
      !name.empty() && HasCoordinatePair(line)) {
    marked_description.assign(description);
    marked_description += '|';
    marked_description += kind_letter;
    marked_description += kLetterMarkTail;
    description = marked_description;
    kind = MarkedKind(KindMarks(description));
    letter_marked = true;
  }
  if (!kind) return;

  DescriptionValues d = letter_marked ? ReadDescription(*kind, description)
                                      : ReadDescription(*kind, cut);
  // Which values are empty varies from line to line: the text is picked
  // with a mask rather than a branch.
  auto value = [](std::string_view text, std::string_view placeholder) {
    const std::uintptr_t empty = -std::uintptr_t{text.empty()};
    auto pick = [empty](auto when_empty, auto otherwise) {
      return (static_cast<std::uintptr_t>(when_empty) & empty) |
             (static_cast<std::uintptr_t>(otherwise) & ~empty);
    };
    return std::string_view(
        reinterpret_cast<const char*>(
            pick(reinterpret_cast<std::uintptr_t>(placeholder.data()),
                 reinterpret_cast<std::uintptr_t>(text.data()))),
        pick(placeholder.size(), text.size()));
  };

  CoordinateText latitude_room;
  CoordinateText longitude_room;
  RecordValues r;
  r.kind = *kind;
  // The ident and the names are folded as the record line is written.
  r.fold_names = true;
  r.ident = TrimBlanks(name.substr(0, IdentLength(*kind)));
  r.pais = value(d.pais, kPaisPlaceholder);
  r.nombre1 = value(d.nombre1, kNombre1Placeholder);
  r.nombre2 = value(d.nombre2, kNombre2Placeholder);
  CoordinateTexts at = InWgs84(cut.latitude, cut.longitude, datum);
  r.latitude = LatToDmm(at.latitude, latitude_room);
  r.longitude = LonToDmm(at.longitude, longitude_room);
  r.label = d.label;
  if (*kind != Kind::kInt &&
      (EndsInBlank(d.measure) || EndsInBlank(d.field10) ||
       EndsInBlank(d.field11)) &&
      HasTrailer(r)) {
    TrimBlanksBeforeTrailer(d.measure, d.field10, d.field11);
  }
  // An airport without ALT takes the waypoint's own altitude, field 15,
  // when that states one.
  if (*kind == Kind::kApt && d.measure.empty()) {
    d.measure =
        PlainAltitude(AltitudeField(line, cut.description)).value_or("");
  }
  r.measure = value(d.measure,
                    *kind == Kind::kApt ? kAltPlaceholder : kFrecuPlaceholder);
  r.field10 = d.field10;
  r.field11 = d.field11;
  take(r);
}

}  // namespace

void WaypointToRecordLine(std::string_view line, char kind_letter,
                          std::string& out) {
  out.clear();
  std::string marked_description;
  ReadWaypointLine(line, kind_letter, marked_description,
                   [&out](const RecordValues& r) { AppendRecordLine(r, out); });
}

void ConvertWaypoints(std::string_view input, std::string_view output,
                      std::string_view kind_source, TextReading reading) {
  const char kind_letter = KindLetterOf(kind_source);
  OpenInput(input, reading);
  CreateOutput(output);
  WriteRecordFileStart();
  std::string record;
  // Every line that gives a record is written, as WaypointToRecordLine
  // builds it, straight into the output buffer when it fits there.
  auto write = [&record](const RecordValues& r) {
    if (char* room = OutputRoom(RecordLineBound(r))) {
      EndOutputLine(PutRecordLine(r, room));
      return;
    }
    record.clear();
    AppendRecordLine(r, record);
    WriteLine(Channel::kOutput, record);
  };
  // The second line names the datum of the points that follow it.
  FileDatum datum;
  std::string marked_description;
  for (std::uint64_t line_number = 1;; ++line_number) {
    LineRead read = ReadNextLine();
    if (line_number == 2) datum.shift = ShiftToWgs84(FindDatum(read.line));
    ReadWaypointLine(read.line, kind_letter, marked_description, write, &datum);
    if (read.at_end) break;
  }
  CloseChannels();
}

}  // namespace corvane
