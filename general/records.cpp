#include "general/records.h"

#include "general/channels.h"
#include "general/fields.h"

std::optional<Kind> KindNamed(std::string_view field) {
  if (field == "APT") return Kind::kApt;
  if (field == "VOR") return Kind::kVor;
  if (field == "NDB") return Kind::kNdb;
  if (field == "INT") return Kind::kInt;
  return std::nullopt;
}

void AppendRecordLine(const RecordValues& v, std::string& out) {
  auto field = [&out](std::string_view value) {
    out += '|';
    out += value;
  };
  auto optional_field = [&field](std::string_view value) {
    if (!value.empty()) field(value);
  };
  std::string_view label_default = v.nombre1;
  switch (v.kind) {
    case Kind::kApt:
    case Kind::kVor:
    case Kind::kNdb:
      out += v.kind == Kind::kApt   ? "ADD|APT"
             : v.kind == Kind::kVor ? "ADD|VOR"
                                    : "ADD|NDB";
      field(v.ident);
      field(v.pais);
      field(v.nombre1);
      field(v.nombre2);
      field(v.latitude);
      field(v.longitude);
      field(v.measure);
      optional_field(v.field10);
      if (v.kind != Kind::kNdb) optional_field(v.field11);
      break;
    case Kind::kInt:
      out += "ADD|INT";
      field(v.ident);
      field(v.pais);
      field(v.latitude);
      field(v.longitude);
      label_default = v.ident;
      break;
  }
  if (v.label != label_default) {
    out += kTrailer;
    out += v.label;
  }
}

std::string_view RecordLabel(std::string_view line, std::string_view fallback) {
  std::size_t mark = line.find(kTrailerMark);
  if (mark == std::string_view::npos) return fallback;
  return TrimBlanks(line.substr(mark + kTrailerMark.size()));
}

void WriteRecordFileStart() {
  std::string banner_line = "// ";
  banner_line += kBanner;
  WriteLine(Channel::kOutput, banner_line);
  WriteLine(Channel::kOutput, "");
}
