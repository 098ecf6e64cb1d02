#include "general/convert.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "general/channels.h"
#include "general/coords.h"
#include "general/datums.h"
#include "general/fields.h"
#include "general/numbers.h"
#include "general/records.h"
#include "general/report.h"
#include "general/utf8.h"
#include "general/waypoints.h"

namespace corvane {

namespace {

// Every text of the waypoint line is a part of the record line: whether
// the line, which rarely holds a comma, has one settles them all.
TextCommas CommasOf(const RecordLineCut& cut) {
  return cut.has_comma ? TextCommas::kMaybe : TextCommas::kNone;
}

// Writes record-file `line` unchanged to the side file, created at the
// first line that goes there.
void WriteSideFileLine(std::string_view line) {
  if (!SideFileCreated()) CreateSideFile(kSideFileName);
  WriteLine(Channel::kSideFile, line);
}

}  // namespace

void SetDescriptionParts(const RecordValues& v, WaypointParts& parts) {
  parts.label = v.label;
  parts.values[0] = v.pais;
  parts.values[1] = v.nombre1;
  parts.values[2] = v.nombre2;
  parts.values[3] = v.measure;
  parts.values[4] = v.field10;
  parts.values[5] = v.field11;
  parts.value_count = WaypointRowOf(v.kind).value_count;
}

namespace {

// ReadRecordLine, inline in ConvertRecords, where it runs for every line.
[[gnu::always_inline]] inline RecordLineGoes ReadRecordLineInline(
    std::string_view line, WaypointOfRecord& waypoint) {
  RecordLineGoes goes;
  const RecordLineCut cut = CutRecordLine(line);
  goes.to_side_file = (cut.markers & kSideFileBits) != 0;
  if (goes.to_side_file) goes.why = SetAsideFor::kFrqOrRwy;
  // A line that begins as a record but has no marker that is known
  // (mistyped, or of another kind) is set aside too, for the user to
  // mend, rather than lost.
  if (cut.markers == 0) {
    goes.to_side_file = BeginsAsRecord(line);
    if (goes.to_side_file) goes.why = SetAsideFor::kUnknownMarker;
    return goes;
  }
  if (!(cut.markers & kConvertibleBits)) return goes;
  WaypointParts& parts = waypoint.parts;
  parts.kind = KindOfRecord(cut);
  const RecordValues v = ReadRecordValues(parts.kind, line, cut);
  parts.name = v.ident;
  parts.latitude = ReadableDmmToLat(v.latitude, waypoint.latitude_room);
  parts.longitude = ReadableDmmToLon(v.longitude, waypoint.longitude_room);
  if (parts.latitude.empty() || parts.longitude.empty()) {
    // A record whose coordinates are not readable has no waypoint form
    // either: it is set aside with the FRQ and RWY lines, once.
    if (!goes.to_side_file) goes.why = SetAsideFor::kUnreadable;
    goes.to_side_file = true;
    return goes;
  }
  // Field 15 holds an airport's ALT when that is a number a map program
  // reads as an altitude; the description keeps ALT as it is.
  parts.altitude = kNoAltitude;
  if (parts.kind) {
    SetDescriptionParts(v, parts);
    if (WaypointRowOf(*parts.kind).measure_is_altitude) {
      parts.altitude = PlainAltitude(v.measure).value_or(kNoAltitude);
    }
  }
  waypoint.commas = CommasOf(cut);
  goes.to_waypoint = true;
  return goes;
}

}  // namespace

RecordLineGoes ReadRecordLine(std::string_view line,
                              WaypointOfRecord& waypoint) {
  return ReadRecordLineInline(line, waypoint);
}

namespace {

// Counts the set-aside line numbered `line_number` in `report`, by why it
// went to the side file: an FRQ or RWY line is no news. Out of line: it
// runs only for the lines set aside.
[[gnu::noinline]] void CountSetAside(SetAsideFor why, std::uint64_t line_number,
                                     ConversionReport& report) {
  if (why == SetAsideFor::kUnreadable) {
    report.unreadable_records.Add(line_number);
  } else if (why == SetAsideFor::kUnknownMarker) {
    report.unknown_markers.Add(line_number);
  }
}

// True when the first bytes of `line` but blanks are "//": a record there
// looks commented out, yet its marker counts as anywhere else.
bool BeginsAsComment(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return line.substr(at).starts_with("//");
}

// What the report takes from the channels when a pass closes them.
void CloseAndReport(ConversionReport& report, bool retire_side_file,
                    TextReading reading) {
  report.converted = true;
  report.unmapped_characters = UnmappedCharacters();
  report.read_as_utf16 = reading == TextReading::kUtf16;
  ClosedOutputs closed = CloseChannels(retire_side_file);
  report.kept_copies = std::move(closed.kept_copies);
  report.retired_side_file = std::move(closed.retired_side_file);
  report.replaced_copies = std::move(closed.replaced_copies);
}

}  // namespace

ConversionReport ConvertRecords(std::string_view input, std::string_view output,
                                TextReading reading) {
  ConversionReport report;
  OpenInput(input, reading);
  CreateOutput(output);
  WriteWaypointHeader();
  std::string line;
  // The room of a line's waypoint, reused from line to line: every part
  // that a waypoint line is written from is set anew by each record.
  WaypointOfRecord waypoint;
  std::uint64_t points = 0;
  for (std::uint64_t line_number = 1;; ++line_number) {
    LineRead read = ReadNextLine();
    const RecordLineGoes goes = ReadRecordLineInline(read.line, waypoint);
    if (goes.to_side_file) {
      WriteSideFileLine(read.line);
      CountSetAside(goes.why, line_number, report);
    }
    if ((goes.to_side_file || goes.to_waypoint) && BeginsAsComment(read.line)) {
      report.commented_records.Add(line_number);
    }
    if (goes.to_waypoint) {
      ++points;
      // The waypoint line, as AppendWaypointLine builds it, goes straight
      // into the output buffer when it holds no comma and fits there.
      const WaypointParts& parts = waypoint.parts;
      WaypointLineShape shape;
      char* room = nullptr;
      if (waypoint.commas == TextCommas::kNone) {
        shape = ShapeWaypointLine(parts);
        room = OutputLineRoom(shape.length);
      }
      if (room != nullptr) {
        PutWaypointLine(parts, shape, room);
      } else {
        line.clear();
        AppendWaypointLine(parts, line, waypoint.commas);
        WriteLine(Channel::kOutput, line);
      }
    }
    if (read.at_end) break;
  }
  report.points = points;
  // A records run leaves no side file of an earlier run behind.
  CloseAndReport(report, true, reading);
  return report;
}

char KindLetterOf(std::string_view kind_source) {
  if (kind_source.empty()) return '\0';
  return UpperAscii(kind_source.substr(0, 1))[0];
}

namespace {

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

// The ident of a record of `kind` taken from waypoint name `name`: its
// first bytes, as many as the kind's ident holds, without blanks at their
// ends. A "|" would part the record's fields: the name's "|" bytes are left
// out before the ident is cut, the ident then being built in `room`.
[[gnu::always_inline]] inline std::string_view IdentOf(
    std::string_view name, Kind kind, char (&room)[kLongestIdent]) {
  const std::size_t length = RecordRowOf(kind).ident_length;
  const std::string_view head = name.substr(0, length);
  // A few bytes: looked at in a loop rather than by a call to a search.
  bool has_bar = false;
  for (char c : head) has_bar |= c == '|';
  if (!has_bar) return TrimBlanks(head);
  std::size_t n = 0;
  for (std::size_t i = 0; i < name.size() && n < length; ++i) {
    if (name[i] != '|') room[n++] = name[i];
  }
  return TrimBlanks(std::string_view(room, n));
}

// A waypoint's latitude and longitude texts.
struct CoordinateTexts {
  std::string_view latitude;
  std::string_view longitude;
};

// The texts `latitude` and `longitude` of a point in the datum of `file`,
// in WGS 84: as they stand (not even read) when the datum moves nothing;
// otherwise their values moved and written with six decimals, as a
// waypoint file writes them, into the file's rooms.
CoordinateTexts InWgs84(std::string_view latitude, std::string_view longitude,
                        WaypointFileState& file) {
  if (!file.datum.moves) return {latitude, longitude};
  std::optional<GeoPosition> moved =
      MoveToWgs84(file.datum, {ParseNumber(latitude), ParseNumber(longitude)});
  if (!moved) return {latitude, longitude};
  return {FormatSixDecimals(moved->latitude, file.moved_latitude),
          FormatSixDecimals(moved->longitude, file.moved_longitude)};
}

// ReadWaypointLine, inline in ConvertWaypoints, where it runs for every
// line.
[[gnu::always_inline]] inline bool ReadWaypointLineInline(
    std::string_view line, WaypointFileState& file, RecordOfWaypoint& record) {
  // Fields 2, 3, 4 and 11 are all that a waypoint line gives.
  WaypointLineCut cut = CutWaypointLine(line);
  std::string_view name = cut.name;
  std::string_view description = cut.description;
  std::optional<Kind> kind = MarkedKind(cut.kind_marks);
  bool letter_marked = false;
  // The coordinates as a person means them: a waypoint gives a record only
  // when both read within their limits.
  const WaypointDegrees latitude =
      ReadWaypointLatitude(cut.latitude, file.read_latitude);
  const WaypointDegrees longitude =
      ReadWaypointLongitude(cut.longitude, file.read_longitude);
  const bool coordinates_read =
      latitude.reading == WaypointDegreesReading::kRead &&
      longitude.reading == WaypointDegreesReading::kRead;

  if (!kind && !name.empty()) {
    if (std::optional<Kind> letter_kind = KindOfLetter(file.kind_letter);
        letter_kind && coordinates_read) {
      MarkWithKindLetter(description, *letter_kind, file.marked_description);
      description = file.marked_description;
      // The description may have held a mark's first bytes, which the new
      // mark completes: the marks are read again.
      kind = MarkedKind(KindMarks(description));
      letter_marked = true;
    }
  }
  if (!kind || !coordinates_read) return false;

  const RecordKindRow& record_row = RecordRowOf(*kind);
  const WaypointKindRow& waypoint_row = WaypointRowOf(*kind);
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

  RecordValues& r = record.values;
  r.kind = *kind;
  // The ident and the names are folded as the record line is written.
  r.fold_names = true;
  r.ident = IdentOf(name, *kind, record.ident_room);
  r.pais = value(d.pais, kPaisPlaceholder);
  r.nombre1 = value(d.nombre1, kNombre1Placeholder);
  r.nombre2 = value(d.nombre2, kNombre2Placeholder);
  CoordinateTexts at = InWgs84(latitude.text, longitude.text, file);
  r.latitude = LatToDmm(at.latitude, record.latitude_room);
  r.longitude = LonToDmm(at.longitude, record.longitude_room);
  r.label = d.label;
  if (record_row.has_names &&
      (EndsInBlank(d.measure) || EndsInBlank(d.field10) ||
       EndsInBlank(d.field11)) &&
      HasTrailer(r)) {
    TrimBlanksBeforeTrailer(d.measure, d.field10, d.field11);
  }
  // An airport without ALT takes the waypoint's own altitude, field 15,
  // when that states one.
  if (waypoint_row.measure_is_altitude && d.measure.empty()) {
    d.measure =
        PlainAltitude(AltitudeField(line, cut.description)).value_or("");
  }
  r.measure = value(d.measure, record_row.measure_placeholder);
  r.field10 = d.field10;
  r.field11 = d.field11;
  return true;
}

}  // namespace

bool ReadWaypointLine(std::string_view line, WaypointFileState& file,
                      RecordOfWaypoint& record) {
  return ReadWaypointLineInline(line, file, record);
}

namespace {

// How the coordinates of a waypoint line read together.
enum class PairReading { kRead, kNone, kUnreadable, kOutOfRange };

PairReading ReadPair(const WaypointLineCut& cut) {
  CoordinateText latitude_room;
  CoordinateText longitude_room;
  const WaypointDegreesReading latitude =
      ReadWaypointLatitude(cut.latitude, latitude_room).reading;
  const WaypointDegreesReading longitude =
      ReadWaypointLongitude(cut.longitude, longitude_room).reading;
  using enum WaypointDegreesReading;
  if (latitude == kEmpty && longitude == kEmpty) return PairReading::kNone;
  // One coordinate without the other is no position either.
  if (latitude == kUnreadable || longitude == kUnreadable ||
      latitude == kEmpty || longitude == kEmpty) {
    return PairReading::kUnreadable;
  }
  if (latitude == kOutOfRange || longitude == kOutOfRange) {
    return PairReading::kOutOfRange;
  }
  return PairReading::kRead;
}

}  // namespace

NoRecordFor WhyNoRecord(std::string_view line, const WaypointFileState& file) {
  const WaypointLineCut cut = CutWaypointLine(line);
  const PairReading pair = ReadPair(cut);
  const bool marked = cut.kind_marks != 0;
  // A line that is a waypoint: marked, with a coordinate pair, or with a
  // name and coordinate fields (some coordinate, or a field 4 at all, which
  // a waypoint whose coordinates are missing has).
  auto has_field_four = [line] {
    std::size_t comma = 0;
    for (int n = 0; n < 3; ++n, ++comma) {
      comma = line.find(',', comma);
      if (comma == std::string_view::npos) return false;
    }
    return true;
  };
  const bool waypoint =
      marked || HasCoordinatePair(line) ||
      (!cut.name.empty() && (pair != PairReading::kNone || has_field_four()));
  if (!waypoint) return NoRecordFor::kNotAWaypoint;
  if (pair == PairReading::kNone || pair == PairReading::kUnreadable) {
    return NoRecordFor::kUnreadable;
  }
  if (pair == PairReading::kOutOfRange) return NoRecordFor::kOutOfRange;
  if (cut.name.empty()) return NoRecordFor::kNoName;
  const bool letter_given = file.kind_letter != '\0' && file.kind_letter != ' ';
  return letter_given ? NoRecordFor::kUnknownLetter
                      : NoRecordFor::kNoKindLetter;
}

namespace {

// Counts in `report` why waypoint-file `line`, numbered `line_number`,
// gives no record. Out of line: it runs only for the lines that give none.
[[gnu::noinline]] void CountNoRecord(std::string_view line,
                                     std::uint64_t line_number,
                                     const WaypointFileState& file,
                                     ConversionReport& report) {
  switch (WhyNoRecord(line, file)) {
    case NoRecordFor::kNotAWaypoint:
      return;
    case NoRecordFor::kNoName:
      ++report.waypoints_without_name;
      return;
    case NoRecordFor::kNoKindLetter:
      ++report.waypoints_without_kind;
      return;
    case NoRecordFor::kUnknownLetter:
      ++report.waypoints_with_unknown_letter;
      report.unknown_letter = file.kind_letter;
      return;
    case NoRecordFor::kUnreadable:
      report.waypoints_unreadable.Add(line_number);
      return;
    case NoRecordFor::kOutOfRange:
      report.waypoints_out_of_range.Add(line_number);
      return;
  }
}

// The first character of `kind_source` when it is a UTF-8 character of
// two bytes or more, its bytes as given; empty otherwise.
std::string MultibyteLetterOf(std::string_view kind_source) {
  return std::string(kind_source.substr(0, MultibyteUtf8Length(kind_source)));
}

// The datum line `line` when it names a datum that is not known, taken
// as WGS 84; empty when it names a known one or nothing.
std::string UnknownDatumOf(std::string_view line, const Datum* datum) {
  if (datum != nullptr) return {};
  return std::string(TrimBlanks(line));
}

}  // namespace

ConversionReport ConvertWaypoints(std::string_view input,
                                  std::string_view output,
                                  std::string_view kind_source,
                                  TextReading reading) {
  ConversionReport report;
  WaypointFileState file;
  file.kind_letter = KindLetterOf(kind_source);
  OpenInput(input, reading);
  CreateOutput(output);
  WriteRecordFileStart();
  std::string line;
  // The room of a line's record, reused from line to line: every value that
  // a record line is written from is set anew by each waypoint.
  RecordOfWaypoint record;
  for (std::uint64_t line_number = 1;; ++line_number) {
    LineRead read = ReadNextLine();
    // The second line names the datum of the points that follow it.
    if (line_number == 2) {
      const Datum* datum = FindDatum(read.line);
      file.datum = ShiftToWgs84(datum);
      report.unknown_datum = UnknownDatumOf(read.line, datum);
    }
    if (!ReadWaypointLineInline(read.line, file, record)) {
      CountNoRecord(read.line, line_number, file, report);
    } else {
      ++report.points;
      // The record line, as AppendRecordLine builds it, goes straight into
      // the output buffer when it fits there.
      const RecordValues& r = record.values;
      if (char* room = OutputRoom(RecordLineBound(r))) {
        EndOutputLine(PutRecordLine(r, room));
      } else {
        line.clear();
        AppendRecordLine(r, line);
        WriteLine(Channel::kOutput, line);
      }
    }
    if (read.at_end) break;
  }
  if (report.waypoints_with_unknown_letter > 0) {
    report.unknown_letter_text = MultibyteLetterOf(kind_source);
  }
  CloseAndReport(report, false, reading);
  return report;
}

}  // namespace corvane
