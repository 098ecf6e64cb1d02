/*
 * Builds the Spanish lines that a run prints on standard error besides its files. ReportLines
 * walks a ConversionReport in a fixed order and adds one line for each kind whose count or text is
 * set. The other public functions each return a single line: a usage reason, an input with both
 * formats, none or only side-file records, or an IO failure. The helpers Counted, LineNumbers and
 * Quoted supply a count with its noun, the first stored line numbers, and a bounded, printable
 * quote. FailureLine borrows UsageReasonLine for a missing input, and uses StepAndFile and
 * CauseWords for the general "No se puede" form.
 */
#include "general/report.h"

#include <algorithm>
#include <string>

#include "general/kind.h"

namespace corvane {

namespace {

// "1 waypoint", "3 waypoints": `count` and the noun, `plural` when it is
// not 1 (the singular with "s" when `plural` is empty).
std::string Counted(std::uint64_t count, std::string_view singular,
                    std::string_view plural = {}) {
  std::string text = std::to_string(count);
  text += ' ';
  // Only exactly 1 takes the singular, so 0 is plural: "0 waypoints".
  if (count == 1) {
    text += singular;
  } else if (plural.empty()) {
    // With no plural given, the singular gains an "s": "registro" becomes "registros".
    text += singular;
    text += 's';
  } else {
    text += plural;
  }
  return text;
}

// " (l\xEDnea 4)", " (l\xEDneas 4, 9, 12, ...)": the first numbers of
// `lines`. The report is Windows-1252 text, its accents as \x bytes.
std::string LineNumbers(const SetAsideLines& lines) {
  // The singular or plural word follows the full count, not how many numbers are shown.
  std::string text = lines.count == 1 ? " (l\xEDnea " : " (l\xEDneas ";
  // SetAsideLines::Add stores only the first kReportedLineNumbers numbers, so `shown` never reads
  // past them. With a count of 7, five numbers are printed and then ", ...".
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
  // The limit counts bytes, so kLongestQuote is 40 bytes rather than 40 letters.
  for (std::size_t i = 0; i < text.size() && i < kLongestQuote; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass through unchanged, so Windows-1252 accents stay as they are. Only C0
    // controls and 0x7F become "?".
    quoted += byte < 0x20 || byte == 0x7F ? '?' : text[i];
  }
  // A 45-byte text shows its first 40 bytes and then "...". A text of exactly 40 bytes gets no
  // "...".
  if (text.size() > kLongestQuote) quoted += "...";
  quoted += '"';
  return quoted;
}

}  // namespace

// The result is empty only when every count is zero, no datum or copy is named, and a converted
// run with no points is not the case.
std::vector<std::string> ReportLines(const ConversionReport& r) {
  std::vector<std::string> lines;
  if (r.unreadable_records.count > 0) {
    lines.push_back(Counted(r.unreadable_records.count, "registro") +
                    " con coordenadas ilegibles, en Resto.TXT" +
                    LineNumbers(r.unreadable_records));
  }
  if (r.unknown_markers.count > 0) {
    lines.push_back(Counted(r.unknown_markers.count, "l\xEDnea") +
                    " como registro sin marcador conocido, en Resto.TXT" +
                    LineNumbers(r.unknown_markers));
  }
  if (r.commented_records.count > 0) {
    // `one` makes the middle words and the "s" of "convertido" agree with the count.
    const bool one = r.commented_records.count == 1;
    lines.push_back(Counted(r.commented_records.count, "registro") +
                    (one ? " en l\xEDnea" : " en l\xEDneas") +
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
                    "tipo (" +
                    KindLetterList(", ", " o ") + ")");
  }
  if (r.waypoints_with_unknown_letter > 0) {
    lines.push_back(Counted(r.waypoints_with_unknown_letter, "waypoint") +
                    " sin marca de tipo, sin registro: letra de tipo " +
                    Quoted(r.unknown_letter_text.empty()
                               ? std::string_view(&r.unknown_letter, 1)
                               : std::string_view(r.unknown_letter_text)) +
                    " desconocida (vale " + KindLetterList(", ", " o ") + ")");
  }
  if (r.waypoints_unreadable.count > 0) {
    lines.push_back(Counted(r.waypoints_unreadable.count, "waypoint") +
                    " con coordenadas ilegibles, sin registro" +
                    LineNumbers(r.waypoints_unreadable));
  }
  if (r.waypoints_out_of_range.count > 0) {
    lines.push_back(Counted(r.waypoints_out_of_range.count, "waypoint") +
                    " con coordenadas fuera de rango, sin registro" +
                    LineNumbers(r.waypoints_out_of_range));
  }
  // The check needs `converted`, so a run that wrote no file never reports zero points.
  if (r.converted && r.points == 0) {
    lines.push_back("Ning\xFAn punto convertido");
  }
  if (!r.unknown_datum.empty()) {
    lines.push_back("Datum desconocido " + Quoted(r.unknown_datum) +
                    ", tomado como WGS 84");
  }
  if (r.unmapped_characters > 0) {
    lines.push_back(Counted(r.unmapped_characters,
                            "car\xE1"
                            "cter",
                            "caracteres") +
                    (r.read_as_utf16 ? " UTF-16" : " UTF-8") +
                    " sin forma en Windows-1252, cambiado" +
                    (r.unmapped_characters == 1 ? "" : "s") + " por \"?\"");
  }
  // A copy that replaced an older one says so.
  auto replaced = [&](const std::string& copy) -> std::string {
    // This is a linear search for an exact name. A name that is only in replaced_copies, and not
    // kept or retired, is never printed.
    return std::find(r.replaced_copies.begin(), r.replaced_copies.end(),
                     copy) == r.replaced_copies.end()
               ? ""
               : " (la copia anterior se ha sustituido)";
  };
  for (const std::string& copy : r.kept_copies) {
    lines.push_back("Copia guardada: " + copy + replaced(copy));
  }
  if (!r.retired_side_file.empty()) {
    lines.push_back("Resto.TXT anterior guardado como " + r.retired_side_file +
                    replaced(r.retired_side_file));
  }
  return lines;
}

std::string UsageReasonLine(UsageReason reason, std::string_view input) {
  // kInputUnreadable, and any value not listed, leaves the switch and takes the "cannot read" line
  // after it.
  switch (reason) {
    case UsageReason::kMissingInput:
      return "No existe el fichero de entrada: " + std::string(input);
    case UsageReason::kInputIsFolder:
      return "La entrada es una carpeta: " + std::string(input);
    case UsageReason::kInputUnreadable:
      break;
    case UsageReason::kMissingOutput:
      return "Falta el nombre del fichero de salida";
    case UsageReason::kKindLetterSecond:
      return "\xBFLa letra de tipo va en tercer lugar? corvane entrada "
             "salida [" +
             KindLetterList("|", "|") + "]";
  }
  return "No se puede leer el fichero de entrada: " + std::string(input);
}

std::string BothFormatsLine(std::string_view input, std::uint64_t record_line,
                            std::uint64_t waypoint_line) {
  return std::string(input) +
         " tiene los dos formatos: registro en la l\xEDnea " +
         std::to_string(record_line) + ", waypoint en la l\xEDnea " +
         std::to_string(waypoint_line);
}

std::string NothingToConvertLine(std::string_view input) {
  return "Nada que convertir en " + std::string(input) +
         ": ni registros ni waypoints";
}

namespace {

// True when `file` names no folder: it is in the working folder.
bool InWorkingFolder(std::string_view file) {
  // Any slash, backslash or colon counts as naming a folder. "x.wpt" is in the working folder,
  // while "nodir/x.wpt" and "C:x.wpt" are not.
  return file.find_first_of("/\\:") == std::string_view::npos;
}

// "leer X", "crear X", "escribir X", or the console stream.
std::string StepAndFile(const IoError& error) {
  switch (error.step) {
    case FailedStep::kRead:
      return "leer " + error.file;
    case FailedStep::kCreate:
      return "crear " + error.file;
    case FailedStep::kWriteStandardOutput:
      return "escribir en la salida est\xE1ndar";
    case FailedStep::kReadStandardInput:
      return "leer la entrada est\xE1ndar";
    // kWrite and kUnknown share the plain "escribir" wording, with the file added when there is
    // one.
    case FailedStep::kWrite:
    case FailedStep::kUnknown:
      break;
  }
  return error.file.empty() ? "escribir" : "escribir " + error.file;
}

// The cause after "No se puede ...: ".
std::string CauseWords(const IoError& error) {
  switch (error.cause) {
    case FailureCause::kPermissionDenied:
      return "permiso denegado";
    case FailureCause::kNoSuchFile:
      return "no existe";
    case FailureCause::kIsFolder:
      return "es una carpeta";
    case FailureCause::kInvalidName:
      return "el nombre no es v\xE1lido";
    // Any other cause, including those that FailureLine words itself for named files, falls to the
    // system error number. When that is 0, the IO code is used instead.
    default:
      break;
  }
  if (error.system_error != 0) {
    return "error " + std::to_string(error.system_error) + " del sistema";
  }
  return "error de entrada/salida " + std::to_string(error.code);
}

}  // namespace

std::string FailureLine(const IoError& error) {
  // A console-stream step never counts as named, even when `file` is set. This keeps file wording
  // such as "est\xE1 abierto por otro programa" for real files only.
  const bool named = !error.file.empty() &&
                     error.step != FailedStep::kWriteStandardOutput &&
                     error.step != FailedStep::kReadStandardInput;
  if (named) {
    switch (error.cause) {
      case FailureCause::kMissingInput:
        return UsageReasonLine(UsageReason::kMissingInput, error.file);
      case FailureCause::kNoSuchFolder:
        return "No existe la carpeta de " + error.file;
      case FailureCause::kHeldByAnotherProgram:
        return error.file + " est\xE1 abierto por otro programa";
      case FailureCause::kDiskFull:
        return "Disco lleno al escribir " + error.file;
      case FailureCause::kIsTheInput:
        return "No se puede escribir " + error.file +
               ": es la entrada; cambie el nombre de la entrada";
      case FailureCause::kIsTheOtherOutput:
        return "No se puede escribir " + error.file +
               ": es la salida; cambie el nombre de la salida";
      default:
        break;
    }
  } else if (error.cause == FailureCause::kDiskFull &&
             error.step == FailedStep::kWriteStandardOutput) {
    return "Disco lleno al escribir en la salida est\xE1ndar";
  }
  std::string line = "No se puede " + StepAndFile(error);
  // The working-folder phrase is added only for a create step that was denied on a bare file name,
  // where the folder is otherwise unnamed.
  if (named && error.step == FailedStep::kCreate &&
      error.cause == FailureCause::kPermissionDenied &&
      InWorkingFolder(error.file)) {
    line += " en la carpeta de trabajo";
  }
  return line + ": " + CauseWords(error);
}

std::string OnlySideFileRecordsLine(std::string_view input) {
  return "Nada que convertir en " + std::string(input) +
         ": solo registros FRQ o RWY, que no tienen forma de waypoint";
}

}  // namespace corvane
