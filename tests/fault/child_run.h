// tests/fault/child_run.h: runs the built program with more control than
// RunCorvane gives: standard output closed or sent to a file, standard error
// captured, extra environment, a run without root rights, and the run's
// peak memory.
#ifndef TESTS_FAULT_CHILD_RUN_H_
#define TESTS_FAULT_CHILD_RUN_H_

#include <string>
#include <vector>

// Where the program's standard output goes.
enum class StdoutTo { kCapture, kClosed, kFile };

// How RunChild starts the program.
struct ChildSetup {
  // The working directory.
  std::string folder;
  // The arguments after the program's name.
  std::vector<std::string> arguments;
  std::string stdin_path = "/dev/null";
  StdoutTo stdout_to = StdoutTo::kCapture;
  // For StdoutTo::kFile: opened for writing, not truncated.
  std::string stdout_path;
  // "NAME=value" entries added to the environment, replacing the same name.
  std::vector<std::string> environment;
  // When not negative, the program runs as this user and group, without
  // supplementary groups.
  int user_id = -1;
  // A command put in front of the program's path and arguments.
  std::vector<std::string> wrapper;
};

struct ChildResult {
  // -1 when the process did not exit normally.
  int exit_status = -1;
  // The signal that ended the process, else 0.
  int signal = 0;
  // Standard output, when captured, and standard error.
  std::string output;
  std::string errors;
  // The started process's peak resident size. It counts the copy of the
  // caller that the process is before it runs the program.
  long peak_kib = 0;
};

// Runs the built program as `setup` says and waits for it.
ChildResult RunChild(const ChildSetup& setup);

// True when RunChild can honour `user_id`: this process runs as root.
bool CanDropRights();

// `report` with the 8 hex digits of each "Exception ... at XXXXXXXX."
// replaced by "XXXXXXXX"; a report whose address is not 8 upper-case hex
// digits keeps them, so that a comparison fails.
std::string MaskAddresses(std::string report);

// The fatal report for `text` with its address masked.
std::string MaskedReport(const std::string& text);

#endif  // TESTS_FAULT_CHILD_RUN_H_
