// general/report.h: what a run has to tell its user besides its files:
// the counts that the passes keep of what they did not convert as written,
// the copies kept of the files they replaced, and the lines on standard
// error that say so. A clean run has nothing to say.
#ifndef GENERAL_REPORT_H_
#define GENERAL_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "general/io_error.h"

namespace corvane {

// How many line numbers of each kind of set-aside line the report names.
inline constexpr std::size_t kReportedLineNumbers = 5;

// Lines of one kind that the run set aside: how many, and the numbers of
// the first few (counted from 1).
struct SetAsideLines {
  std::uint64_t count = 0;
  std::uint64_t first[kReportedLineNumbers] = {};

  // Counts the line numbered `line_number`.
  void Add(std::uint64_t line_number) {
    if (count < kReportedLineNumbers) first[count] = line_number;
    ++count;
  }
};

// The run state that the passes fill in: one increment in a path that the
// line takes anyway.
struct ConversionReport {
  // A pass ran (a file was written).
  bool converted = false;
  // The points that the output holds: waypoints or records.
  std::uint64_t points = 0;
  // Records to waypoints: records set aside because their coordinates
  // cannot be read, and lines that begin as a record but hold no known
  // marker. FRQ and RWY lines are no news and are not counted.
  SetAsideLines unreadable_records;
  SetAsideLines unknown_markers;
  // Records to waypoints: record lines, converted or set aside, whose first
  // bytes but blanks are "//": a record marker counts anywhere in a line,
  // so a line commented out is still a record, and the user is told.
  SetAsideLines commented_records;
  // Waypoints to records: waypoints (lines with a coordinate pair, or with
  // a name when a kind letter would have marked them) that gave no record.
  std::uint64_t waypoints_without_name = 0;
  std::uint64_t waypoints_without_kind = 0;
  std::uint64_t waypoints_with_unknown_letter = 0;
  char unknown_letter = '\0';
  // The unknown kind letter as given, when it is more than one byte: a
  // UTF-8 character is quoted whole. Empty otherwise.
  std::string unknown_letter_text;
  // Waypoints to records: waypoints, marked or not, whose coordinates
  // cannot be read or lie beyond 90 or 180 degrees, and so gave no record.
  SetAsideLines waypoints_unreadable;
  SetAsideLines waypoints_out_of_range;
  // The datum line, when it names no datum that is known (taken as WGS 84);
  // empty otherwise.
  std::string unknown_datum;
  // Characters of a UTF-8 or UTF-16 input that Windows-1252 lacks, read
  // as "?", and whether the input was UTF-16.
  std::uint64_t unmapped_characters = 0;
  bool read_as_utf16 = false;
  // Copies kept of files that the run replaced ("NAME.bak").
  std::vector<std::string> kept_copies;
  // The side file of an earlier run, renamed to this name; empty when none.
  std::string retired_side_file;
  // The copies above that replaced an older copy holding other lines.
  std::vector<std::string> replaced_copies;
};

// The report's lines, without line ends, in Windows-1252: none for a run
// with nothing to say.
std::vector<std::string> ReportLines(const ConversionReport& report);

// The line that says why the usage screen stands in for a conversion:
// the input named cannot be read, or the arguments themselves cannot run
// (a single input without an output, a kind letter in the output's place).
enum class UsageReason {
  kMissingInput,
  kInputIsFolder,
  kInputUnreadable,
  kMissingOutput,
  kKindLetterSecond,
};
std::string UsageReasonLine(UsageReason reason, std::string_view input);

// The line for an input that holds both formats: the numbers of the first
// line with a record marker and of the first with a coordinate pair.
std::string BothFormatsLine(std::string_view input, std::uint64_t record_line,
                            std::uint64_t waypoint_line);

// The line for an input that holds neither format: no file is written.
std::string NothingToConvertLine(std::string_view input);

// The line that names the file of a fatal failure and its cause in words,
// beside the fatal report: "Resto.TXT esta abierto por otro programa",
// "Disco lleno al escribir x.wpt", "No existe la carpeta de nodir/x.wpt",
// "No se puede crear Resto.TXT en la carpeta de trabajo: permiso denegado".
std::string FailureLine(const IoError& error);

// The line for an input that holds FRQ or RWY records and nothing else
// to convert: no file is written, and the line says why.
std::string OnlySideFileRecordsLine(std::string_view input);

}  // namespace corvane

#endif  // GENERAL_REPORT_H_
