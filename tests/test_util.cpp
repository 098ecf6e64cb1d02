/*
 * Holds the test helpers that work the same on every system: a scratch folder, reading and writing
 * file bytes, and building and starting runs of the built program. CorvaneSetup makes a
 * ProcessSetup; RunCorvane and RunCorvaneWithPipedInput fill in standard input and pass it to
 * RunProcess, which is defined per system. MaskAddresses and MaskedReport are used as a pair: a
 * run's output is masked, then compared with the masked report built for the expected error text.
 */
#include "tests/test_util.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace corvane {

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  // At most 100 random names below 10^9 are tried; create_directory returns false for a name that
  // already exists, so a clash moves on to the next try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("corvane-test-" + std::to_string(random() % 1000000000));
    // Made only when it is new: another test's folder is never shared.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
  // Always joined with a forward slash, on Windows too.
  return path_ + "/" + std::string(name);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status makes a dangling link count as present; on error the status is not found, so
  // the result is false.
  return std::filesystem::exists(
      std::filesystem::symlink_status(path, ignored));
}

void SetFileAge(const std::string& path, int seconds) {
  // Now is taken from the file clock itself, so no conversion between clocks is needed; a negative
  // count moves the time into the future.
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() -
                std::chrono::seconds(seconds));
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  // Every line ends with CR LF, the last one included: {"a", "b"} gives "a\r\nb\r\n", and an empty
  // list gives "".
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string CorvaneBinary() { return CORVANE_BINARY; }

std::string CorvaneModuleName() {
  // Only the last part of the path is kept: ".../corvane.exe" gives "corvane.exe".
  return std::filesystem::path(CorvaneBinary()).filename().string();
}

std::string FixturesDir() { return CORVANE_FIXTURES; }

ProcessSetup CorvaneSetup(const std::string& folder,
                          const std::vector<std::string>& arguments) {
  ProcessSetup setup;
  // The program comes first, then the arguments; standard input stays at the null device, the
  // ProcessSetup default.
  setup.command = {CorvaneBinary()};
  setup.command.insert(setup.command.end(), arguments.begin(), arguments.end());
  setup.folder = folder;
  return setup;
}

RunResult RunCorvane(const std::string& folder,
                     const std::vector<std::string>& arguments,
                     const std::string& stdin_path) {
  ProcessSetup setup = CorvaneSetup(folder, arguments);
  setup.stdin_path = stdin_path;
  return RunProcess(setup);
}

RunResult RunCorvaneWithPipedInput(const std::string& folder,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   int limit_seconds) {
  ProcessSetup setup = CorvaneSetup(folder, arguments);
  setup.stdin_text = input;
  // So that a program that waits forever fails the test instead of holding
  // up the suite.
  setup.limit_seconds = limit_seconds;
  return RunProcess(setup);
}

std::string MaskAddresses(std::string report) {
  static constexpr std::string_view kLead = " at ";
  std::size_t at = report.find("Exception ");
  while (at != std::string::npos) {
    std::size_t digits = report.find(kLead, at);
    if (digits == std::string::npos) break;
    digits += kLead.size();
    // The 9th character must exist and be '.'. For " at 0040A1B2." the 8 characters are checked
    // one by one, and only 0-9 and A-F keep hex true.
    bool hex = report.size() >= digits + 9 && report[digits + 8] == '.';
    for (std::size_t i = digits; hex && i < digits + 8; ++i) {
      char c = report[i];
      hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }
    if (hex) report.replace(digits, 8, "XXXXXXXX");
    // The search goes on from past this address, so each report in a longer text is masked once.
    at = report.find("Exception ", digits);
  }
  return report;
}

std::string MaskedReport(const std::string& text) {
  // This must match what MaskAddresses leaves: MaskedReport("I/O error 32") gives "Exception
  // EInOutError in module corvane.exe at XXXXXXXX.\nI/O error 32.\r\n".
  return "Exception EInOutError in module " + CorvaneModuleName() +
         " at XXXXXXXX.\n" + text + ".\r\n";
}

}  // namespace corvane
