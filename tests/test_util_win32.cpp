// The parts of the test utilities that depend on the system: Windows.
#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/test_util.h"

namespace corvane {

const char kNullDevice[] = "NUL";
const int kHeldFileErrorNumber = ERROR_SHARING_VIOLATION;

namespace {

// A handle this process closes when the object goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() {
    if (h_ != nullptr) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& other) {
    std::swap(h_, other.h_);
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

SECURITY_ATTRIBUTES Inheritable() {
  return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// `argument` as the program will split it back: in double quotes when it
// is empty or holds a byte from 1 to 32.
std::string Quoted(const std::string& argument) {
  bool plain = !argument.empty();
  for (char c : argument) {
    plain &= static_cast<unsigned char>(c) > 32;
  }
  return plain ? argument : "\"" + argument + "\"";
}

// The environment block of the child: ours, with `extra` added or
// replacing; empty when nothing is added.
std::string ChildEnvironment(const std::vector<std::string>& extra) {
  if (extra.empty()) return {};
  std::string block;
  char* ours = GetEnvironmentStringsA();
  for (const char* e = ours; *e != '\0'; e += std::strlen(e) + 1) {
    std::string entry = e;
    std::string name = entry.substr(0, entry.find('=', 1) + 1);
    bool replaced = false;
    for (const std::string& x : extra) {
      replaced |= CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, x.c_str(),
                                 static_cast<int>(name.size()), name.c_str(),
                                 static_cast<int>(name.size())) == CSTR_EQUAL;
    }
    if (!replaced) block += entry + '\0';
  }
  FreeEnvironmentStringsA(ours);
  for (const std::string& x : extra) block += x + '\0';
  return block + '\0';
}

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

ProcessResult RunProcess(const ProcessSetup& setup) {
  if (setup.user_id >= 0) {
    throw std::runtime_error("runs as another user need a POSIX system");
  }
  std::vector<std::string> all = setup.wrapper;
  all.insert(all.end(), setup.command.begin(), setup.command.end());
  if (all.empty()) throw std::runtime_error("no program to run");
  std::string command_line = setup.command_line;
  if (command_line.empty()) {
    for (const std::string& argument : all) {
      if (!command_line.empty()) command_line += ' ';
      command_line += Quoted(argument);
    }
  }
  // A program named with a folder is started from there; any other is
  // looked up by the system.
  std::string program = WindowsPath(all[0]);
  bool has_folder = program.find_first_of("\\:") != std::string::npos;

  // Standard output and standard error go to files, so that neither can
  // fill a pipe and stall the program.
  TempDir capture;
  const std::string out_path = capture.File("out");
  const std::string err_path = capture.File("err");
  SECURITY_ATTRIBUTES inherit = Inheritable();
  auto create = [&](const std::string& path) {
    return Handle(CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  };

  Handle in;
  Handle in_writer;
  // The pipe's reading end, kept here too for what the program leaves
  // unread.
  Handle in_reader;
  if (setup.stdin_text) {
    const std::string& text = *setup.stdin_text;
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit,
                    static_cast<DWORD>(text.size() + 4096))) {
      throw std::runtime_error("pipe failed");
    }
    in = Handle(reader);
    in_writer = Handle(writer);
    SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
    HANDLE own_reader = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reader, GetCurrentProcess(),
                         &own_reader, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      throw std::runtime_error("cannot keep the pipe");
    }
    in_reader = Handle(own_reader);
    DWORD written = 0;
    if (!::WriteFile(writer, text.data(), static_cast<DWORD>(text.size()),
                     &written, nullptr) ||
        written != text.size()) {
      throw std::runtime_error("short write");
    }
  } else {
    in = Handle(CreateFileA(setup.stdin_path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in) throw std::runtime_error("cannot open " + setup.stdin_path);
  }
  Handle out;
  switch (setup.stdout_to) {
    case StdoutTo::kCapture:
      out = create(out_path);
      break;
    case StdoutTo::kFile:
      out = Handle(CreateFileA(setup.stdout_path.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!out) throw std::runtime_error("cannot open " + setup.stdout_path);
      break;
    case StdoutTo::kClosed:
      break;
  }
  Handle err = create(err_path);
  if ((setup.stdout_to == StdoutTo::kCapture && !out) || !err) {
    throw std::runtime_error("cannot capture the output");
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  std::string environment = ChildEnvironment(setup.environment);
  std::string folder = WindowsPath(setup.folder);
  PROCESS_INFORMATION process = {};
  ProcessResult result;
  // Under Wine on a loaded machine a start now and then fails for no reason
  // of the program's: it is tried again a few times before the run counts
  // as not started (exit_status -1).
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(250);
    started = CreateProcessA(
        has_folder ? program.c_str() : nullptr, command_line.data(), nullptr,
        nullptr, TRUE, 0, environment.empty() ? nullptr : environment.data(),
        folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  }
  if (!started) return result;
  Handle process_handle(process.hProcess);
  Handle thread_handle(process.hThread);
  // The program's ends of its standard handles are its own now.
  in = Handle();
  out = Handle();
  err = Handle();

  DWORD limit = setup.limit_seconds > 0
                    ? static_cast<DWORD>(setup.limit_seconds) * 1000
                    : INFINITE;
  bool killed = false;
  if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    killed = true;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (!killed) result.exit_status = static_cast<int>(code);
  // Standard input stays open until the program has ended.
  in_writer = Handle();
  if (in_reader) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(in_reader.get(), buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
      result.unread_input.append(buffer, got);
    }
  }
  result.output = ReadFile(out_path);
  result.errors = ReadFile(err_path);
  return result;
}

std::string FindProgram(std::string_view name) {
  std::string wanted(name);
  char found[MAX_PATH];
  DWORD n = SearchPathA(nullptr, wanted.c_str(), ".exe", sizeof found, found,
                        nullptr);
  return n > 0 && n < sizeof found ? std::string(found, n) : std::string();
}

bool CanDropRights() { return false; }

std::string CaptureStandardOutput(const std::function<void()>& run) {
  TempDir dir;
  std::string path = dir.File("stdout");
  {
    Handle out(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
    Handle in(CreateFileA(kNullDevice, GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    HANDLE saved_out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE saved_in = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, out.get());
    SetStdHandle(STD_INPUT_HANDLE, in.get());
    run();
    SetStdHandle(STD_OUTPUT_HANDLE, saved_out);
    SetStdHandle(STD_INPUT_HANDLE, saved_in);
  }
  return ReadFile(path);
}

long PeakMemoryKb(const std::string&, const std::vector<std::string>&) {
  // No /usr/bin/time on Windows.
  return -1;
}

// A handle opened for writing (or reading) that lets others read only.
FileHolder::FileHolder(const std::string& path, bool for_writing) {
  HANDLE h = CreateFileA(
      path.c_str(), for_writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
      FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  held_ = true;
}

FileHolder::~FileHolder() {
  if (held_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace corvane
