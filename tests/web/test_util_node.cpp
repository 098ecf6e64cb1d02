// The helpers of tests/test_util.h for the WebAssembly build under Node.js:
// the same scratch folders and files on the real file system, and runs of
// the console program's Node.js build as a child process of Node.js, since
// WebAssembly has no fork. Arguments go to it as UTF-8 text.
#include <emscripten.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/test_util.h"

// Runs Node.js on `script` in `folder` with the arguments (`count` of
// them, each ended by a 0x1F byte in `arguments`). Standard input comes
// from the file `stdin_path`, or from `input_size` bytes at `input` when
// `stdin_path` is empty; standard output goes to the file `stdout_path`.
// Returns the exit status, or -1 when the run did not exit by itself
// within `limit_seconds`.
EM_JS(int, RunNode,
      (const char* script, const char* folder, const char* arguments,
       int count, const char* stdin_path, const char* input, int input_size,
       const char* stdout_path, int limit_seconds),
      {
        const child_process = require('child_process');
        const fs = require('fs');
        const list = UTF8ToString(arguments).split(String.fromCharCode(31)).slice(0, count);
        const in_path = UTF8ToString(stdin_path);
        const stdin = in_path ? fs.openSync(in_path, 'r') : 'pipe';
        const stdout = fs.openSync(UTF8ToString(stdout_path), 'w');
        const run = child_process.spawnSync(
            process.execPath, [UTF8ToString(script)].concat(list), {
              cwd: UTF8ToString(folder),
              stdio: [stdin, stdout, 'inherit'],
              input: in_path ? undefined
                             : Buffer.from(HEAPU8.slice(input, input + input_size)),
              timeout: limit_seconds * 1000,
              killSignal: 'SIGKILL',
            });
        if (in_path) fs.closeSync(stdin);
        fs.closeSync(stdout);
        return run.status === null ? -1 : run.status;
      });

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

RunResult Run(const std::string& folder,
              const std::vector<std::string>& arguments,
              const std::string& stdin_path, std::string_view input,
              int limit_seconds) {
  std::string joined;
  for (const std::string& argument : arguments) joined += argument + "\x1f";
  TempDir scratch;
  const std::string output = scratch.File("stdout");
  int status = RunNode(CorvaneBinary().c_str(), folder.c_str(), joined.c_str(),
                       static_cast<int>(arguments.size()), stdin_path.c_str(),
                       input.data(), static_cast<int>(input.size()),
                       output.c_str(), limit_seconds);
  return {status, ReadFile(output)};
}

}  // namespace

RunResult RunCorvane(const std::string& folder,
                     const std::vector<std::string>& arguments,
                     const std::string& stdin_path) {
  return Run(folder, arguments, stdin_path, {}, 600);
}

RunResult RunCorvaneWithPipedInput(const std::string& folder,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   int limit_seconds) {
  return Run(folder, arguments, "", input, limit_seconds);
}

long PeakMemoryKb(const std::string&, const std::vector<std::string>&) {
  return -1;
}
