// The parts of the test utilities that depend on the system: POSIX.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/test_util.h"

// The process environment, read by ChildEnvironment.
extern char** environ;

namespace corvane {

const char kNullDevice[] = "/dev/null";
const int kHeldFileErrorNumber = EBUSY;

namespace {

// The environment of the child: ours, with `extra` added or replacing.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** e = ::environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // The name keeps its '='. With extra {"LANG=C"}, "LANG=es" is dropped, but "LANGUAGE=es"
    // stays.
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.rfind(name, 0) == 0;
    if (!replaced) result.push_back(entry);
  }
  // Extras go after the entries that were kept, in the order given.
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers point into `texts`, so `texts` must outlive them and must not change size. The
// final null ends the list that execve expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends, whichever has data. When `deadline` is
// set and passes first, the process group `group` is killed, which closes
// the pipes.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::optional<std::chrono::steady_clock::time_point> deadline,
           pid_t group) {
  // poll skips a negative descriptor, so a stdout that is not captured (-1) is never read, and
  // open_count does not count it.
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  char buffer[4096];
  while (open_count > 0) {
    int wait_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(-group, SIGKILL);
        // Reset so the kill is sent once; after it, poll waits with no timeout until the killed
        // processes' pipes close.
        deadline.reset();
      } else {
        wait_ms = static_cast<int>(left.count());
      }
    }
    // A timeout or an interrupted poll loops back to the deadline check.
    if (poll(fds, 2, wait_ms) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A hang-up with no data left reads 0, and a failed read gives a negative count; either one
      // closes that pipe and counts it as done.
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

ProcessResult RunProcess(const ProcessSetup& setup) {
  // Everything the child needs is made before the fork: a test may run
  // this from a second thread.
  std::vector<std::string> argv_texts = setup.wrapper;
  argv_texts.insert(argv_texts.end(), setup.command.begin(),
                    setup.command.end());
  // An empty wrapper and command leave nothing to run.
  if (argv_texts.empty()) throw std::runtime_error("no program to run");
  if (!setup.command_line.empty()) {
    throw std::runtime_error("a whole command line needs Windows");
  }
  // A name with no '/' is looked up in PATH. If it is not found, the path is "", so execve fails
  // and the child exits 127.
  std::string program = argv_texts[0].find('/') == std::string::npos
                            ? FindProgram(argv_texts[0])
                            : argv_texts[0];
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<std::string> env_texts = ChildEnvironment(setup.environment);
  std::vector<char*> envp = Pointers(env_texts);

  int in = -1;
  int in_pipe[2] = {-1, -1};
  if (setup.stdin_text) {
    if (pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string& text = *setup.stdin_text;
    // Small enough for the pipe's buffer: written before the program runs.
    if (write(in_pipe[1], text.data(), text.size()) !=
        static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("short write");
    }
    in = in_pipe[0];
  } else {
    in = open(setup.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("cannot open " + setup.stdin_path);
  }
  int out_file = -1;
  if (setup.stdout_to == StdoutTo::kFile) {
    out_file = open(setup.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_file < 0)
      throw std::runtime_error("cannot open " + setup.stdout_path);
  }
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  // Short-circuit: a stdout pipe is made only when capturing, but the stderr pipe is made every
  // time.
  if ((setup.stdout_to == StdoutTo::kCapture &&
       pipe2(out_pipe, O_CLOEXEC) != 0) ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A group of its own, so that a time limit ends a wrapper's program too.
    if (setup.limit_seconds > 0) setpgid(0, 0);
    // Setup failures in the child exit 126, and a failed execve exits 127, so exit_status tells
    // the two apart.
    if (dup2(in, STDIN_FILENO) < 0) _exit(126);
    switch (setup.stdout_to) {
      case StdoutTo::kCapture:
        if (dup2(out_pipe[1], STDOUT_FILENO) < 0) _exit(126);
        break;
      case StdoutTo::kFile:
        if (dup2(out_file, STDOUT_FILENO) < 0) _exit(126);
        break;
      case StdoutTo::kClosed:
        // With fd 1 closed, the program's writes to standard output fail instead of going
        // anywhere.
        close(STDOUT_FILENO);
        break;
    }
    if (dup2(err_pipe[1], STDERR_FILENO) < 0) _exit(126);
    if (!setup.folder.empty() && chdir(setup.folder.c_str()) != 0) _exit(126);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // The child inherits the signal mask and any ignored signals from the test process, and execve
    // keeps both; this resets them.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (setup.user_id >= 0) {
      auto id = static_cast<uid_t>(setup.user_id);
      // Groups are dropped before the user: once the user id changes, root's right to change
      // groups is gone.
      if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 ||
          setresuid(id, id, id) != 0) {
        _exit(126);
      }
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (setup.limit_seconds > 0) setpgid(pid, pid);  // whichever runs first
  // The reading end of a pipe stays open here too, for what the program
  // leaves unread.
  if (in_pipe[0] < 0) close(in);
  if (out_file >= 0) close(out_file);
  // The parent must close its write ends. Otherwise Drain would never see end of file, because a
  // pipe stays open while any writer holds it.
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  // Runs before Drain and wait4, while the child is still running.
  if (setup.while_running) setup.while_running(pid);

  ProcessResult result;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (setup.limit_seconds > 0) {
    deadline = std::chrono::steady_clock::now() +
               std::chrono::seconds(setup.limit_seconds);
  }
  // Reading happens before waiting, so a child blocked on a full pipe cannot deadlock the wait.
  Drain(out_pipe[0], err_pipe[0], result.output, result.errors, deadline, pid);
  int status = 0;
  struct rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Standard input stays open until the program has ended.
  if (in_pipe[1] >= 0) {
    close(in_pipe[1]);
    char buffer[4096];
    // Every writer is closed by now, so read reaches 0 at the end. If the program read nothing of
    // "abc\n", unread_input is "abc\n".
    for (ssize_t n; (n = read(in_pipe[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno != EINTR) break;
      if (n > 0) {
        result.unread_input.append(buffer, static_cast<std::size_t>(n));
      }
    }
    close(in_pipe[0]);
  }
  // A killed process leaves exit_status at -1 and sets signal; a normal exit sets only
  // exit_status.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // ru_maxrss as wait4 reports it; Linux counts it in KiB.
  result.peak_kib = usage.ru_maxrss;
  return result;
}

std::string FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/bin:/bin";
  while (!folders.empty()) {
    std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    // The last folder has no colon after it, so the loop ends once it has been tried.
    folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
    std::string candidate = folder + "/" + std::string(name);
    struct stat info;
    // Only a regular file that this process may execute counts.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

bool CanDropRights() { return geteuid() == 0; }

std::string CaptureStandardOutput(const std::function<void()>& run) {
  TempDir dir;
  std::string path = dir.File("stdout");
  // Flushed first, so output buffered earlier goes to the real standard output and not into the
  // capture file.
  std::fflush(stdout);
  // Copies of the original descriptors let both streams be put back after `run`.
  int saved_out = dup(STDOUT_FILENO);
  int saved_in = dup(STDIN_FILENO);
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int in = open(kNullDevice, O_RDONLY);
  dup2(out, STDOUT_FILENO);
  dup2(in, STDIN_FILENO);
  close(out);
  close(in);
  run();
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_in, STDIN_FILENO);
  close(saved_out);
  close(saved_in);
  return ReadFile(path);
}

long PeakMemoryKb(const std::string& folder,
                  const std::vector<std::string>& arguments) {
  const std::string kTime = "/usr/bin/time";
  if (access(kTime.c_str(), X_OK) != 0) return -1;
  std::string report = folder + "/.peak-memory";
  ProcessSetup setup = CorvaneSetup(folder, arguments);
  // GNU time's %M writes the peak resident size in KiB to `report`, apart from the program's own
  // output.
  setup.wrapper = {kTime, "-f", "%M", "-o", report};
  ProcessResult run = RunProcess(setup);
  if (run.exit_status != 0) return -1;
  std::string text = ReadFile(report);
  unlink(report.c_str());
  // The report holds one number and a newline: "5120\n" gives 5120.
  return text.empty() ? -1 : std::stol(text);
}

// An open-file-description lock on the whole file, as another program
// takes one: exclusive for a writer, shared for a reader.
FileHolder::FileHolder(const std::string& path, bool for_writing) {
  // Opened read-write for either kind of lock. If it cannot be opened, the holder stays not held
  // and handle_ stays -1.
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  handle_ = fd;
  struct flock lock = {};
  // l_start and l_len stay 0, which locks from the start to the end of the file, however long it
  // grows.
  lock.l_type = for_writing ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  // F_OFD_SETLK does not wait: a conflicting lock that is already there makes it fail, and held_
  // stays false.
  held_ = fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

FileHolder::~FileHolder() {
  // Closing the only descriptor of that open file releases its lock.
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace corvane
