#include "general/report.h"

#include <string>

namespace corvane {

namespace {

// "1 waypoint", "3 waypoints": `count` and the noun, plural with "s" or
// `plural_ending`.
std::string Counted(std::uint64_t count, std::string_view singular,
                    std::string_view plural_ending = "s") {
  std::string text = std::to_string(count);
  text += ' ';
  text += singular;
  if (count != 1) text += plural_ending;
  return text;
}

// " (linea 4)", " (lineas 4, 9, 12, ...)": the first numbers of `lines`.
std::string LineNumbers(const SetAsideLines& lines) {
  std::string text = lines.count == 1 ? " (linea " : " (lineas ";
  const std::uint64_t shown =
      lines.count < kReportedLineNumbers ? lines.count : kReportedLineNumbers;
  for (std::uint64_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(lines.first[i]);
  }
  if (lines.count > shown) text += ", ...";
  text += ')';
  return text;
}

// The most characters of a text from a file or an argument that a report
// line quotes; a longer one is cut there and "..." follows.
constexpr std::size_t kLongestQuote = 40;

// `text` in double quotes, printable and short: each control byte is "?",
// and only its first kLongestQuote characters are shown.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size() && i < kLongestQuote; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    quoted += byte < 0x20 || byte == 0x7F ? '?' : text[i];
  }
  if (text.size() > kLongestQuote) quoted += "...";
  quoted += '"';
  return quoted;
}

}  // namespace

std::vector<std::string> ReportLines(const ConversionReport& r) {
  std::vector<std::string> lines;
  if (r.unreadable_records.count > 0) {
    lines.push_back(Counted(r.unreadable_records.count, "registro") +
                    " con coordenadas ilegibles, en Resto.TXT" +
                    LineNumbers(r.unreadable_records));
  }
  if (r.unknown_markers.count > 0) {
    lines.push_back(Counted(r.unknown_markers.count, "linea") +
                    " como registro sin marcador conocido, en Resto.TXT" +
                    LineNumbers(r.unknown_markers));
  }
  if (r.commented_records.count > 0) {
    const bool one = r.commented_records.count == 1;
    lines.push_back(Counted(r.commented_records.count, "registro") +
                    (one ? " en linea" : " en lineas") +
                    " de comentario (//), convertido" + (one ? "" : "s") +
                    " igualmente" + LineNumbers(r.commented_records));
  }
  if (r.waypoints_without_name > 0) {
    lines.push_back(Counted(r.waypoints_without_name, "waypoint") +
                    " sin nombre, sin registro");
  }
  if (r.waypoints_without_kind > 0) {
    lines.push_back(Counted(r.waypoints_without_kind, "waypoint") +
                    " sin marca de tipo, sin registro: falta la letra de "
                    "tipo (A, V, N o I)");
  }
  if (r.waypoints_with_unknown_letter > 0) {
    lines.push_back(Counted(r.waypoints_with_unknown_letter, "waypoint") +
                    " sin marca de tipo, sin registro: letra de tipo " +
                    Quoted(r.unknown_letter_text.empty()
                               ? std::string_view(&r.unknown_letter, 1)
                               : std::string_view(r.unknown_letter_text)) +
                    " desconocida (vale A, V, N o I)");
  }
  if (r.waypoints_out_of_range > 0) {
    lines.push_back(Counted(r.waypoints_out_of_range, "waypoint") +
                    " con coordenadas fuera de rango, sin registro");
  }
  if (r.converted && r.points == 0) {
    lines.push_back("Ningun punto convertido");
  }
  if (!r.unknown_datum.empty()) {
    lines.push_back("Datum desconocido " + Quoted(r.unknown_datum) +
                    ", tomado como WGS 84");
  }
  if (r.unmapped_characters > 0) {
    lines.push_back(Counted(r.unmapped_characters, "caracter", "es") +
                    " UTF-8 sin forma en Windows-1252, cambiado" +
                    (r.unmapped_characters == 1 ? "" : "s") + " por \"?\"");
  }
  for (const std::string& copy : r.kept_copies) {
    lines.push_back("Copia guardada: " + copy);
  }
  if (!r.retired_side_file.empty()) {
    lines.push_back("Resto.TXT anterior guardado como " + r.retired_side_file);
  }
  return lines;
}

std::string UsageReasonLine(UsageReason reason, std::string_view input) {
  switch (reason) {
    case UsageReason::kMissingInput:
      return "No existe el fichero de entrada: " + std::string(input);
    case UsageReason::kInputIsFolder:
      return "La entrada es una carpeta: " + std::string(input);
    case UsageReason::kInputUnreadable:
      break;
  }
  return "No se puede leer el fichero de entrada: " + std::string(input);
}

std::string BothFormatsLine(std::string_view input, std::uint64_t record_line,
                            std::uint64_t waypoint_line) {
  return std::string(input) + " tiene los dos formatos: registro en la linea " +
         std::to_string(record_line) + ", waypoint en la linea " +
         std::to_string(waypoint_line);
}

std::string NothingToConvertLine(std::string_view input) {
  return "Nada que convertir en " + std::string(input) +
         ": ni registros ni waypoints";
}

std::string OnlySideFileRecordsLine(std::string_view input) {
  return "Nada que convertir en " + std::string(input) +
         ": solo registros FRQ o RWY, que no tienen forma de waypoint";
}

}  // namespace corvane
