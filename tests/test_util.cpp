#include "tests/test_util.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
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
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string CorvaneBinary() { return CORVANE_BINARY; }

std::string FixturesDir() { return CORVANE_FIXTURES; }

namespace {

// Starts the program in `folder` with standard input from `stdin_fd` and
// standard output into a pipe; returns its pid and the pipe's read end.
pid_t Start(const std::string& folder, const std::vector<std::string>& arguments,
            int stdin_fd, int& output_fd) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  std::string binary = CorvaneBinary();
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  argv.push_back(binary.data());
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (dup2(stdin_fd, STDIN_FILENO) < 0) _exit(126);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  output_fd = pipe_fds[0];
  return pid;
}

// Reads the program's output to its end and waits for it.
RunResult Finish(pid_t pid, int output_fd) {
  RunResult result{-1, {}};
  char buffer[4096];
  for (;;) {
    ssize_t n = read(output_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(output_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace

RunResult RunCorvane(const std::string& folder,
                     const std::vector<std::string>& arguments,
                     const std::string& stdin_path) {
  int in = open(stdin_path.c_str(), O_RDONLY);
  if (in < 0) throw std::runtime_error("cannot open " + stdin_path);
  int output_fd = -1;
  pid_t pid = Start(folder, arguments, in, output_fd);
  close(in);
  return Finish(pid, output_fd);
}

RunResult RunCorvaneWithPipedInput(const std::string& folder,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   int limit_seconds) {
  int in[2];
  if (pipe(in) != 0) throw std::runtime_error("pipe failed");
  if (write(in[1], input.data(), input.size()) !=
      static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("short write");
  }
  int output_fd = -1;
  pid_t pid = Start(folder, arguments, in[0], output_fd);
  close(in[0]);
  // A watchdog, so that a program that waits forever fails the test
  // instead of holding up the suite.
  pid_t watchdog = fork();
  if (watchdog == 0) {
    sleep(static_cast<unsigned>(limit_seconds));
    kill(pid, SIGKILL);
    _exit(0);
  }
  RunResult result = Finish(pid, output_fd);
  kill(watchdog, SIGKILL);
  waitpid(watchdog, nullptr, 0);
  close(in[1]);
  return result;
}

long PeakMemoryKb(const std::string& folder,
                  const std::vector<std::string>& arguments) {
  const std::string kTime = "/usr/bin/time";
  if (access(kTime.c_str(), X_OK) != 0) return -1;
  std::string report = folder + "/.peak-memory";
  std::vector<std::string> copies = {kTime, "-f", "%M", "-o", report,
                                     CorvaneBinary()};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    execv(kTime.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::string text = ReadFile(report);
  unlink(report.c_str());
  return text.empty() ? -1 : std::stol(text);
}
