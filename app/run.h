// app/run.h: run control: the command line, the usage screen and its
// reasons, the missing input's message, the choice of the conversion that
// the direction scan calls for, and the fatal error report with the line
// that names the failed file.
#ifndef APP_RUN_H_
#define APP_RUN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "general/direction.h"

namespace corvane {

struct IoError;
struct ConversionReport;

// Exit statuses: a conversion, or nothing to convert; a fatal failure; a
// run that ends with the usage screen because it cannot convert.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitUsage = 2;

// Splits a command line, program name first, into its arguments: blanks
// and control bytes (1 to 32) and pairs of double quotes stand between
// arguments; a double quote opens a stretch, blanks included, up to the
// next one or the end, and is dropped; there is no escape, a backslash is
// an ordinary byte. No argument is empty: "" alone is skipped.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Returns the run arguments (those after the program's name): split from
// `command_line` when there is one, else taken from `argv` with empty ones
// dropped.
std::vector<std::string> RunArguments(
    std::optional<std::string_view> command_line, int argc, char** argv);

// What a first run argument may ask for instead of a conversion.
enum class HelpOption { kNone, kUsage, kVersion };

// The option that the first run argument `argument` names: "--help" and
// "-h" the usage screen, "--version" the banner, and "/?" the usage screen
// when `slash_options` is true (the Windows build). Any other argument,
// "/?" without `slash_options` and "--HELP" among them, names none: it is
// an input name.
HelpOption HelpOptionNamed(std::string_view argument, bool slash_options);

// Runs the program on the run arguments: a help option as the first (see
// HelpOptionNamed, which `slash_options` is passed to) writes the usage
// screen without the pause, or the banner, and ends; otherwise they are
// the input name, output name and the optional kind-letter source.
// Returns the exit status.
int RunProgram(const std::vector<std::string_view>& arguments,
               bool slash_options);

// Writes the usage screen to standard output, then waits for Enter.
void ShowUsage();

// Writes the lines of `report` (ReportLines) to standard error.
void WriteReport(const ConversionReport& report);

// Scans the input, then converts it and writes the report, shows the usage
// screen with the input's two first lines of each kind on standard error,
// or says on standard error that there is nothing to convert; returns the
// direction found.
Direction ChooseDirection(std::string_view input, std::string_view output,
                          std::string_view kind_source);

// The message for an input that can no longer be opened when the scan or a
// converter opens it, though RunProgram accepted it: the line, the name, an
// empty line, then the pause.
inline constexpr std::string_view kMissingInputMessage =
    "* ERROR * - No existe el fichero de entrada";
void ShowMissingInput(std::string_view input);

// Ends a run that failed with `error`: the fatal report on standard output
// (FatalReport, for the program file `module`), then the line that names
// the file and the cause (FailureLine) on standard error. Never fails.
void ReportFailure(const IoError& error, std::string_view module);

// The second line of the fatal report for `error`, without its period.
std::string FailureText(const IoError& error);

// The fatal report: "Exception <kind> in module <module> at <address>.",
// a lone LF, `text` with a period unless it has one or is empty, CR LF.
std::string FatalReport(std::string_view kind, std::string_view module,
                        std::uint32_t address, std::string_view text);

// The running program's file name without its folder ("corvane",
// "corvane.exe"), else the last part of `argv0`.
std::string ModuleName(std::string_view argv0);

}  // namespace corvane

#endif  // APP_RUN_H_
