#include "general/convert.h"

#include <array>
#include <optional>

#include "general/channels.h"
#include "general/coords.h"
#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"

namespace {

// Appended to a plain waypoint's description behind "|" and the kind
// letter: the star and seven empty values.
constexpr std::string_view kLetterMarkTail = "*|||||||";

constexpr std::string_view kMarkingLetters = "ANVI";

void AppendRecordDescription(Kind kind, const Fields& f, std::string_view line,
                             std::string& out) {
  switch (kind) {
    case Kind::kApt:
    case Kind::kVor:
      AppendDescription(kind, RecordLabel(line, f.at(5)),
                        {f.at(4), f.at(5), f.at(6), f.at(9), f.at(10), f.at(11)},
                        out);
      return;
    case Kind::kNdb:
      AppendDescription(kind, RecordLabel(line, f.at(5)),
                        {f.at(4), f.at(5), f.at(6), f.at(9), f.at(10)}, out);
      return;
    case Kind::kInt:
      AppendDescription(kind, RecordLabel(line, f.at(3)), {f.at(4)}, out);
      return;
  }
}

std::string BuildDescription(Kind kind, std::string_view line) {
  std::string out;
  AppendRecordDescription(kind, Fields(line, '|'), line, out);
  return out;
}

void AppendWaypointFor(std::string_view line, unsigned markers,
                       std::string& out) {
  out.clear();
  if (!(markers & kConvertibleBits)) return;
  Fields f(line, '|');
  std::optional<Kind> kind = KindNamed(f.at(2));
  bool is_int = kind == Kind::kInt;
  AppendWaypointStart(f.at(3), f.at(is_int ? 5 : 7), f.at(is_int ? 6 : 8), out);
  if (kind) {
    out += KindBlock(*kind);
    AppendRecordDescription(*kind, f, line, out);
  }
  AppendWaypointEnd(kind == Kind::kApt ? f.at(9) : kNoAltitude, out);
}

// The kind whose record a description yields: the last of the APT, VOR,
// NDB and INT marks that it holds.
std::optional<Kind> MarkedKind(std::string_view description) {
  // One pass over the stars, which every mark holds as its third byte and
  // a description holds few of, rather than one search per mark.
  unsigned marks = 0;
  for (std::size_t star = description.find('*'); star != std::string_view::npos;
       star = description.find('*', star + 1)) {
    if (star < 2) continue;
    std::string_view mark = description.substr(star - 2, kIntKindMark.size());
    if (mark == kIntKindMark) marks |= kIntBit;
    if (mark == kNdbKindMark) marks |= kNdbBit;
    if (mark == kVorKindMark) marks |= kVorBit;
    if (mark == kAptKindMark) marks |= kAptBit;
  }
  if (marks & kIntBit) return Kind::kInt;
  if (marks & kNdbBit) return Kind::kNdb;
  if (marks & kVorBit) return Kind::kVor;
  if (marks & kAptBit) return Kind::kApt;
  return std::nullopt;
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

// FoldByte of every byte, looked up inline rather than called per byte.
const std::array<char, 256> kFolded = [] {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = FoldByte(static_cast<char>(i));
  return table;
}();

// Folds `text` onto the end of `buffer`; returns where it starts.
std::size_t AppendFolded(std::string_view text, std::string& buffer) {
  std::size_t start = buffer.size();
  buffer += text;
  char* const end = buffer.data() + buffer.size();
  for (char* p = buffer.data() + start; p != end; ++p) {
    *p = kFolded[static_cast<unsigned char>(*p)];
  }
  return start;
}

}  // namespace

void RecordToWaypointLine(std::string_view line, std::string& out) {
  AppendWaypointFor(line, RecordMarkers(line), out);
}

std::string RecordToWaypointLine(std::string_view line) {
  std::string out;
  RecordToWaypointLine(line, out);
  return out;
}

std::string BuildAptDescription(std::string_view line) {
  return BuildDescription(Kind::kApt, line);
}
std::string BuildVorDescription(std::string_view line) {
  return BuildDescription(Kind::kVor, line);
}
std::string BuildNdbDescription(std::string_view line) {
  return BuildDescription(Kind::kNdb, line);
}
std::string BuildIntDescription(std::string_view line) {
  return BuildDescription(Kind::kInt, line);
}

void ConvertRecords(std::string_view input, std::string_view output) {
  OpenInput(input);
  WriteWaypointHeader(output);
  std::string waypoint;
  for (;;) {
    LineRead read = ReadNextLine();
    unsigned markers = RecordMarkers(read.line);
    if (markers & kSideFileBits) {
      if (!SideFileCreated()) CreateSideFile(kSideFileName);
      WriteLine(Channel::kSideFile, read.line);
    }
    AppendWaypointFor(read.line, markers, waypoint);
    if (!waypoint.empty()) WriteLine(Channel::kOutput, waypoint);
    if (read.at_end) break;
  }
  CloseChannels();
}

char KindLetterOf(std::string_view kind_source) {
  if (kind_source.empty()) return '\0';
  return UpperAscii(kind_source.substr(0, 1))[0];
}

void WaypointToRecordLine(std::string_view line, char kind_letter,
                          std::string& out) {
  // Reused from line to line, so that a pass allocates nothing per line.
  static std::string marked_description;
  static std::string folded;
  static std::string latitude;
  static std::string longitude;

  out.clear();
  Fields f(line, ',');
  std::string_view name = f.at(2);
  std::string_view description = f.at(11);
  std::optional<Kind> kind = MarkedKind(description);

  if (!kind && kind_letter != '\0' &&
      kMarkingLetters.find(kind_letter) != std::string_view::npos &&
      !name.empty() && HasCoordinatePair(line)) {
    marked_description.assign(description);
    marked_description += '|';
    marked_description += kind_letter;
    marked_description += kLetterMarkTail;
    description = marked_description;
    kind = MarkedKind(description);
  }
  if (!kind) return;

  DescriptionValues d = ReadDescription(*kind, description);
  folded.clear();
  std::size_t ident_at = AppendFolded(name.substr(0, IdentLength(*kind)), folded);
  std::size_t pais_at = AppendFolded(d.pais, folded);
  std::size_t nombre1_at = AppendFolded(d.nombre1, folded);
  std::size_t nombre2_at = AppendFolded(d.nombre2, folded);
  std::string_view all = folded;
  auto value = [](std::string_view text, std::string_view placeholder) {
    return text.empty() ? placeholder : text;
  };

  latitude.clear();
  longitude.clear();
  AppendLatToDmm(f.at(3), latitude);
  AppendLonToDmm(f.at(4), longitude);
  RecordValues r;
  r.kind = *kind;
  r.ident = TrimBlanks(all.substr(ident_at, pais_at - ident_at));
  r.pais = value(all.substr(pais_at, nombre1_at - pais_at), kPaisPlaceholder);
  r.nombre1 =
      value(all.substr(nombre1_at, nombre2_at - nombre1_at), kNombre1Placeholder);
  r.nombre2 = value(all.substr(nombre2_at), kNombre2Placeholder);
  r.latitude = latitude;
  r.longitude = longitude;
  r.measure = value(d.measure, *kind == Kind::kApt ? kAltPlaceholder
                                                   : kFrecuPlaceholder);
  r.field10 = d.field10;
  r.field11 = d.field11;
  r.label = d.label;
  AppendRecordLine(r, out);
}

std::string WaypointToRecordLine(std::string_view line, char kind_letter) {
  std::string out;
  WaypointToRecordLine(line, kind_letter, out);
  return out;
}

void ConvertWaypoints(std::string_view input, std::string_view output,
                      std::string_view kind_source) {
  const char kind_letter = KindLetterOf(kind_source);
  OpenInput(input);
  CreateOutput(output);
  WriteRecordFileStart();
  std::string record;
  for (;;) {
    LineRead read = ReadNextLine();
    WaypointToRecordLine(read.line, kind_letter, record);
    if (record.find("ADD|") != std::string::npos) {
      WriteLine(Channel::kOutput, record);
    }
    if (read.at_end) break;
  }
  CloseChannels();
}
