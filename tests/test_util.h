// tests/test_util.h: scratch folders, file bytes and runs of the real
// program for the tests.
#ifndef TESTS_TEST_UTIL_H_
#define TESTS_TEST_UTIL_H_

#include <string>
#include <string_view>
#include <vector>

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

// Joins `lines`, each followed by CR LF.
std::string CrLf(const std::vector<std::string>& lines);

// The result of one run of the program.
struct RunResult {
  int exit_status;     // -1 when it did not exit normally
  std::string output;  // everything it wrote to standard output
};

// Runs the built program in `folder` with `arguments`, standard input from
// `stdin_path` (/dev/null unless given) and standard output captured.
RunResult RunCorvane(const std::string& folder,
                     const std::vector<std::string>& arguments,
                     const std::string& stdin_path = "/dev/null");

// Runs the built program in `folder` with `arguments`; standard input is a
// pipe that receives `input` and stays open until the program exits (or is
// killed after `limit_seconds`, which leaves exit_status -1).
RunResult RunCorvaneWithPipedInput(const std::string& folder,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   int limit_seconds = 60);

// Runs the built program in `folder` with `arguments` under /usr/bin/time
// and returns its peak resident memory in KiB, or -1 when it cannot be
// measured. (A peak taken from the test process's own wait would count the
// memory of the forked test process too.)
long PeakMemoryKb(const std::string& folder,
                  const std::vector<std::string>& arguments);

// The path of the built program.
std::string CorvaneBinary();

// The folder of the committed fixture files.
std::string FixturesDir();

#endif  // TESTS_TEST_UTIL_H_
