/*
 * Starts the built program in a forked child whose streams, working directory, environment and,
 * optionally, user are set by a ChildSetup. It then gathers the child's output, exit status,
 * signal and peak memory into a ChildResult. RunChild builds argv and the environment before
 * forking and sets up the descriptors in the child. In the parent it closes its copies of the
 * child's ends, so Drain sees end of file once the child is done. MaskAddresses and MaskedReport
 * let tests compare fatal reports whatever address is printed.
 */
#include "tests/fault/child_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/test_util.h"

extern char** environ;

namespace {

// The environment of the child: ours, with `extra` added or replacing.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // The name keeps its '=', so the prefix test below matches an extra "PATH=/bin" against
    // "PATH=..." but not against "PATHS=...".
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.rfind(name, 0) == 0;
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers point into `texts`, so they are valid only while `texts` lives unchanged; the
// trailing null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends, whichever has data.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  // poll ignores an entry with a negative fd, so stdout that is not captured (-1) never reports.
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  char buffer[4096];
  while (open_count > 0) {
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ChildResult RunChild(const ChildSetup& setup) {
  // Everything the child needs is made before the fork: a test may run
  // this from a second thread.
  std::string binary = CorvaneBinary();
  std::vector<std::string> argv_texts = setup.wrapper;
  argv_texts.push_back(binary);
  argv_texts.insert(argv_texts.end(), setup.arguments.begin(),
                    setup.arguments.end());
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<std::string> env_texts = ChildEnvironment(setup.environment);
  std::vector<char*> envp = Pointers(env_texts);

  // With O_CLOEXEC, these descriptors vanish from the program at execve; the dup2 copies on 0, 1
  // and 2 do not carry the flag.
  int in = open(setup.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("cannot open " + setup.stdin_path);
  int out_file = -1;
  if (setup.stdout_to == StdoutTo::kFile) {
    out_file = open(setup.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_file < 0)
      throw std::runtime_error("cannot open " + setup.stdout_path);
  }
  // Stays {-1, -1} unless stdout is captured, which the close and Drain below rely on.
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if ((setup.stdout_to == StdoutTo::kCapture &&
       pipe2(out_pipe, O_CLOEXEC) != 0) ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Exit code 126 marks a failed setup step in the child, and 127 a failed execve.
    if (dup2(in, STDIN_FILENO) < 0) _exit(126);
    switch (setup.stdout_to) {
      case StdoutTo::kCapture:
        if (dup2(out_pipe[1], STDOUT_FILENO) < 0) _exit(126);
        break;
      case StdoutTo::kFile:
        if (dup2(out_file, STDOUT_FILENO) < 0) _exit(126);
        break;
      case StdoutTo::kClosed:
        close(STDOUT_FILENO);
        break;
    }
    if (dup2(err_pipe[1], STDERR_FILENO) < 0) _exit(126);
    if (chdir(setup.folder.c_str()) != 0) _exit(126);
    if (setup.user_id >= 0) {
      auto id = static_cast<uid_t>(setup.user_id);
      // Supplementary groups and group ids are set first, because after setresuid the child no
      // longer has the right to change them.
      if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 ||
          setresuid(id, id, id) != 0) {
        _exit(126);
      }
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent must close its copies of the write ends, or Drain would never see end of file.
  close(in);
  if (out_file >= 0) close(out_file);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);

  ChildResult result;
  Drain(out_pipe[0], err_pipe[0], result.output, result.errors);
  int status = 0;
  struct rusage usage = {};
  // Retried only on EINTR; with Linux's wait4, ru_maxrss is reported in kilobytes.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peak_kib = usage.ru_maxrss;
  return result;
}

bool CanDropRights() { return geteuid() == 0; }

std::string MaskAddresses(std::string report) {
  static constexpr std::string_view kLead = " at ";
  std::size_t at = report.find("Exception ");
  while (at != std::string::npos) {
    std::size_t digits = report.find(kLead, at);
    if (digits == std::string::npos) break;
    digits += kLead.size();
    // Needs 8 characters and then '.': " at 0040A1B2." is masked, while " at 0040a1b2." keeps its
    // digits because lower case fails the test.
    bool hex = report.size() >= digits + 9 && report[digits + 8] == '.';
    for (std::size_t i = digits; hex && i < digits + 8; ++i) {
      char c = report[i];
      hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }
    if (hex) report.replace(digits, 8, "XXXXXXXX");
    // Searching from `digits` skips the text just masked.
    at = report.find("Exception ", digits);
  }
  return report;
}

std::string MaskedReport(const std::string& text) {
  // Builds the form that MaskAddresses leaves a real report in, ending with ".\r\n".
  return "Exception EInOutError in module corvane at XXXXXXXX.\n" + text +
         ".\r\n";
}
