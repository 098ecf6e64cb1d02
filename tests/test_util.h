// tests/test_util.h: scratch folders, file bytes, and the one way the
// tests start a program: the built corvane or an outside tool, with
// standard input from a file or a pipe, standard output captured, sent to
// a file or closed, standard error captured, extra environment, another
// user, a wrapper command, and a time limit. What depends on the system
// is in test_util_posix.cpp and test_util_win32.cpp, which the build picks.
#ifndef TESTS_TEST_UTIL_H_
#define TESTS_TEST_UTIL_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The system's device that reads as empty and takes every write:
// "/dev/null", or "NUL" on Windows.
extern const char kNullDevice[];

// The system's error number for a file that another holder keeps, as the
// fatal report shows it: EBUSY (16) on POSIX systems,
// ERROR_SHARING_VIOLATION (32) on Windows.
extern const int kHeldFileErrorNumber;

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// The whole content of `path`, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes `bytes` to `path`, replacing it.
void WriteFile(const std::string& path, std::string_view bytes);

bool FileExists(const std::string& path);

// Sets the modification time of `path` to `seconds` before now (after now
// when negative).
void SetFileAge(const std::string& path, int seconds);

// Joins `lines`, each followed by CR LF.
std::string CrLf(const std::vector<std::string>& lines);

// Holds a file open as another program would while it writes it (or, with
// `for_writing` false, while it reads it without letting others write):
// no one else may write the file until the object goes.
class FileHolder {
 public:
  explicit FileHolder(const std::string& path, bool for_writing = true);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // True when the file is held.
  bool held() const { return held_; }

 private:
  std::intptr_t handle_ = -1;
  bool held_ = false;
};

// Where a run's standard output goes.
enum class StdoutTo { kCapture, kClosed, kFile };

// How RunProcess starts a program.
struct ProcessSetup {
  // The program and its arguments. A program named without a folder is
  // looked up in the folders of PATH.
  std::vector<std::string> command;
  // A command put in front of `command`, such as a measuring tool.
  std::vector<std::string> wrapper;
  // The working directory; empty for this process's own.
  std::string folder;
  // Standard input: the file `stdin_path`, or, when `stdin_text` is set, a
  // pipe that receives it and stays open until the program ends.
  std::string stdin_path = kNullDevice;
  std::optional<std::string> stdin_text;
  StdoutTo stdout_to = StdoutTo::kCapture;
  // For StdoutTo::kFile: opened for writing, not truncated.
  std::string stdout_path;
  // "NAME=value" entries added to the environment, replacing the same name.
  std::vector<std::string> environment;
  // When not negative, the program runs as this user and group, without
  // supplementary groups (POSIX systems, as root; see CanDropRights).
  int user_id = -1;
  // When above 0, the program is killed after this many seconds.
  int limit_seconds = 0;
  // When set, called with the started process's id once it runs, before
  // its output is read and it is waited for: a test may signal it there
  // (POSIX systems). The program starts with the interruptions as a shell
  // leaves them for a program it starts: their default actions, none
  // blocked.
  std::function<void(long process_id)> while_running;
  // Windows: the command line the program receives, to be split by the
  // program itself, when a test writes it whole; otherwise one is made of
  // `wrapper` and `command`, each argument in double quotes where it is
  // empty or holds a blank. The program started is still the first of
  // `wrapper` and `command`.
  std::string command_line;
};

// The result of one run.
struct ProcessResult {
  // -1 when the process did not exit normally: killed, or never started.
  int exit_status = -1;
  // The signal that ended the process, else 0.
  int signal = 0;
  // Standard output, when captured, and standard error.
  std::string output;
  std::string errors;
  // What the program left unread of `stdin_text`, read once it has ended;
  // empty for standard input from a file.
  std::string unread_input;
  // The started process's peak resident size, where the system tells it
  // (POSIX systems); it counts the copy of the caller that the process is
  // before it runs the program.
  long peak_kib = 0;
};

// Runs a program as `setup` says and waits for it.
ProcessResult RunProcess(const ProcessSetup& setup);

// The path of the program `name` in the folders of PATH, or "" when none.
std::string FindProgram(std::string_view name);

// True when RunProcess can honour `user_id`: this process runs as root on
// a POSIX system.
bool CanDropRights();

// Runs `run` in this process with standard output going to a file and
// standard input at its end, and returns what it wrote there.
std::string CaptureStandardOutput(const std::function<void()>& run);

// The result of one run of the built program.
using RunResult = ProcessResult;

// A run of the built program in `folder` with `arguments`, standard input
// from the null device, standard output captured.
ProcessSetup CorvaneSetup(const std::string& folder,
                          const std::vector<std::string>& arguments);

// Runs the built program in `folder` with `arguments`, standard input from
// `stdin_path` (the null device unless given) and standard output captured.
RunResult RunCorvane(const std::string& folder,
                     const std::vector<std::string>& arguments,
                     const std::string& stdin_path = kNullDevice);

// Runs the built program in `folder` with `arguments`; standard input is a
// pipe that receives `input` and stays open until the program exits (or is
// killed after `limit_seconds`, which leaves exit_status -1). What it left
// unread of `input` is in unread_input.
RunResult RunCorvaneWithPipedInput(const std::string& folder,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   int limit_seconds = 60);

// Runs the built program in `folder` with `arguments` under /usr/bin/time
// and returns its peak resident memory in KiB, or -1 when it cannot be
// measured (no /usr/bin/time, or a system where it cannot run the program).
// (A peak taken from the test process's own wait would count the memory of
// the forked test process too.)
long PeakMemoryKb(const std::string& folder,
                  const std::vector<std::string>& arguments);

// The path of the built program.
std::string CorvaneBinary();

// The built program's file name without its folder, as the fatal report
// names the module: "corvane", or "corvane.exe" on Windows.
std::string CorvaneModuleName();

// The folder of the committed fixture files.
std::string FixturesDir();

// `report` with the 8 hex digits of each "Exception ... at XXXXXXXX."
// replaced by "XXXXXXXX"; a report whose address is not 8 upper-case hex
// digits keeps them, so that a comparison fails.
std::string MaskAddresses(std::string report);

// The fatal report of the built program for `text`, its address masked.
std::string MaskedReport(const std::string& text);

}  // namespace corvane

#endif  // TESTS_TEST_UTIL_H_
