#include "app/run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "general/banner.h"
#include "general/channels.h"
#include "general/convert.h"
#include "general/direction.h"
#include "general/io_error.h"
#include "general/kind.h"
#include "general/platform.h"
#include "general/report.h"

namespace corvane {

namespace {

// The usage screen after the banner; the pause follows it. Its two lists
// of the kinds are made from the kind table.
std::vector<std::string> UsageLines() {
  return {
      "",
      "Transforma un fichero de texto en formato Vantrel al",
      "formato wpt de OZIEXPLORER y viceversa.",
      "",
      "El programa analiza el fichero de entrada y realiza la conversion en "
      "sentido",
      "correcto, puede crear un fichero vtl para editar con archivos seg\xFA"
      "n el tercer",
      "par\xE1metro optativo. (vale " + KindNameList() +
          ", solo procesa primera letra)",
      "",
      "Se necesita los nombres de los fichero de entrada y salida:",
      "corvane input.fil output.fil [" + KindLetterList("|", "|") + "]",
      "",
      "",
      "",
      "",
      "",
  };
}

// The kind-letter source when there is no third argument.
constexpr std::string_view kNoKindLetter = " ";

// A byte that stands between arguments outside a quoted stretch.
bool IsArgumentSeparator(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32;
}

// Why a named input that InputExists refuses cannot be read.
UsageReason UsageReasonOf(std::string_view input) {
  switch (platform::KindOfName(input)) {
    case platform::NameKind::kMissing:
      return UsageReason::kMissingInput;
    case platform::NameKind::kFolder:
      return UsageReason::kInputIsFolder;
    case platform::NameKind::kOther:
      break;
  }
  return UsageReason::kInputUnreadable;
}

// Writes the usage screen, the banner and the lines after it, to standard
// output.
void WriteUsageScreen() {
  WriteLine(Channel::kStdout, kBanner);
  for (const std::string& line : UsageLines()) {
    WriteLine(Channel::kStdout, line);
  }
}

// True when `argument` is a kind letter alone, in either case ("i", "V").
bool IsKindLetterAlone(std::string_view argument) {
  if (argument.size() != 1) return false;
  const char letter = argument[0] >= 'a' && argument[0] <= 'z'
                          ? static_cast<char>(argument[0] - 'a' + 'A')
                          : argument[0];
  for (const KindNameRow& row : kKindNames) {
    if (row.letter == letter) return true;
  }
  return false;
}

// Why the arguments themselves call for the usage screen although the
// input can be read: a single input, which is what dropping a file on the
// program gives, or a kind letter in the output's place with more behind
// it. Nothing when they can run.
std::optional<UsageReason> ArgumentsReason(
    const std::vector<std::string_view>& arguments) {
  if (arguments.size() == 1) return UsageReason::kMissingOutput;
  if (arguments.size() >= 3 && IsKindLetterAlone(arguments[1])) {
    return UsageReason::kKindLetterSecond;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (;;) {
    while (at < text.size()) {
      if (IsArgumentSeparator(text[at])) {
        ++at;
      } else if (text.substr(at, 2) == "\"\"") {
        at += 2;
      } else {
        break;
      }
    }
    if (at == text.size()) return arguments;
    std::string argument;
    bool quoted = false;
    for (; at < text.size(); ++at) {
      char c = text[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && IsArgumentSeparator(c)) {
        break;
      } else {
        argument += c;
      }
    }
    // Only a lone double quote at the very end gives nothing.
    if (!argument.empty()) arguments.push_back(std::move(argument));
  }
}

std::vector<std::string> RunArguments(
    std::optional<std::string_view> command_line, int argc, char** argv) {
  std::vector<std::string> arguments;
  if (command_line) {
    arguments = SplitCommandLine(*command_line);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
  }
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!argument.empty()) arguments.emplace_back(argument);
  }
  return arguments;
}

HelpOption HelpOptionNamed(std::string_view argument, bool slash_options) {
  if (argument == "--help" || argument == "-h") return HelpOption::kUsage;
  if (argument == "/?" && slash_options) return HelpOption::kUsage;
  if (argument == "--version") return HelpOption::kVersion;
  return HelpOption::kNone;
}

int RunProgram(const std::vector<std::string_view>& arguments,
               bool slash_options) {
  std::string_view input = arguments.empty() ? "" : arguments[0];
  switch (HelpOptionNamed(input, slash_options)) {
    case HelpOption::kUsage:
      WriteUsageScreen();
      return kExitOk;
    case HelpOption::kVersion:
      WriteLine(Channel::kStdout, kBanner);
      return kExitOk;
    case HelpOption::kNone:
      break;
  }
  bool input_exists = InputExists(input);
  // With an input that can be read, the arguments themselves may still
  // call for the usage screen.
  const std::optional<UsageReason> arguments_reason =
      input_exists ? ArgumentsReason(arguments) : std::nullopt;
  if (!input_exists || arguments.size() < 2 || arguments_reason) {
    WriteUsageScreen();
    // A named input that cannot be read is said on standard error, between
    // the screen and the pause.
    if (!input_exists && !input.empty()) {
      WriteLine(Channel::kStderr, UsageReasonLine(UsageReasonOf(input), input));
    }
    if (arguments_reason) {
      WriteLine(Channel::kStderr, UsageReasonLine(*arguments_reason, input));
    }
    WaitForEnter();
    return kExitUsage;
  }
  std::string_view output = arguments[1];
  std::string_view kind_source =
      arguments.size() >= 3 ? arguments[2] : kNoKindLetter;
  try {
    Direction direction = ChooseDirection(input, output, kind_source);
    return direction == Direction::Ambiguous ? kExitUsage : kExitOk;
  } catch (const IoError& error) {
    // The input went between the probe above and an opening: its message
    // and the pause, then the run ends with the report of the failure.
    if (error.cause == FailureCause::kMissingInput) ShowMissingInput(input);
    throw;
  }
}

void ShowMissingInput(std::string_view input) {
  WriteLine(Channel::kStdout, kMissingInputMessage);
  WriteLine(Channel::kStdout, input);
  WriteLine(Channel::kStdout, "");
  WaitForEnter();
}

void ReportFailure(const IoError& error, std::string_view module) {
  platform::WriteFatalReport(
      FatalReport("EInOutError", module, error.address, FailureText(error)));
  const std::string line = FailureLine(error);
  platform::WriteStandardError(line, "\r\n");
}

void ShowUsage() {
  WriteUsageScreen();
  WaitForEnter();
}

void WriteReport(const ConversionReport& report) {
  for (const std::string& line : ReportLines(report)) {
    WriteLine(Channel::kStderr, line);
  }
}

Direction ChooseDirection(std::string_view input, std::string_view output,
                          std::string_view kind_source) {
  ScanNotes notes;
  Direction direction = ScanDirection(input, notes);
  // The scan has read the whole input: the channel knows its reading.
  const TextReading reading = InputReadingFound();
  switch (direction) {
    case Direction::RecordsToWaypoints:
      WriteReport(ConvertRecords(input, output, reading));
      break;
    case Direction::WaypointsToRecords:
      WriteReport(ConvertWaypoints(input, output, kind_source, reading));
      break;
    case Direction::Ambiguous: {
      WriteUsageScreen();
      const FirstLinesOfEachKind first = FindFirstLinesOfEachKind(input);
      WriteLine(Channel::kStderr,
                BothFormatsLine(input, first.record, first.waypoint));
      WaitForEnter();
      break;
    }
    case Direction::NoConversion:
      WriteLine(Channel::kStderr, notes.side_file_records
                                      ? OnlySideFileRecordsLine(input)
                                      : NothingToConvertLine(input));
      break;
  }
  return direction;
}

std::string FailureText(const IoError& error) {
  if (!error.os_number) {
    switch (error.code) {
      case kFileNotFound:
        return "File not found";
      case kInvalidFilename:
        return "Invalid filename";
      case kTooManyOpenFiles:
        return "Too many open files";
      case kFileAccessDenied:
        return "File access denied";
      default:
        break;
    }
  }
  switch (error.code) {
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(error.code);
  }
}

std::string FatalReport(std::string_view kind, std::string_view module,
                        std::uint32_t address, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string report = "Exception ";
  report += kind;
  report += " in module ";
  report += module;
  report += " at ";
  for (int shift = 28; shift >= 0; shift -= 4) {
    report += kHex[(address >> shift) & 0xF];
  }
  report += ".\n";
  report += text;
  if (!text.empty() && text.back() != '.') report += '.';
  report += "\r\n";
  return report;
}

std::string ModuleName(std::string_view argv0) {
  return platform::ProgramFileName(argv0);
}

}  // namespace corvane
