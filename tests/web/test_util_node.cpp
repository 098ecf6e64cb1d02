// The parts of the test utilities that depend on the system, for the
// WebAssembly build under Node.js: programs are started by Node.js itself,
// since WebAssembly has no fork, a program that is a script (the console
// program's Node.js build, corvane.js) under Node.js. Arguments and the
// environment go to it as UTF-8 text. No file is held against writers:
// Node.js takes no locks.
#include <emscripten.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "tests/test_util.h"

namespace corvane {

const char kNullDevice[] = "/dev/null";
const int kHeldFileErrorNumber = EBUSY;

// Runs the program described by `fields` (0x1F after each): the working
// folder, standard input's file or "" for `stdin_text`, whether there is
// such a text ("1" or "0"), where standard output goes ("capture", "closed"
// or the file to write), the time limit in seconds, the number of
// environment entries, the entries, then the program and its arguments.
// Standard output, when captured, goes to the file `output_path` and
// standard error to `errors_path`. Returns the exit status, or -1 -
// signal number when a signal ended it, -1 when it never ran.
EM_JS(int, RunNode,
      (const char* fields, const char* stdin_text, int stdin_size,
       const char* output_path, const char* errors_path),
      {
        const child_process = require('child_process');
        const fs = require('fs');
        const list = UTF8ToString(fields).split(String.fromCharCode(31));
        list.pop();
        const [folder, stdin_path, has_text, stdout_to, limit, env_count] =
            list.splice(0, 6);
        const env = Object.assign({}, process.env);
        for (const entry of list.splice(0, Number(env_count))) {
          const equals = entry.indexOf('=');
          env[entry.slice(0, equals)] = entry.slice(equals + 1);
        }
        let [program, ...args] = list;
        if (program.endsWith('.js')) {
          args.unshift(program);
          program = process.execPath;
        }
        const opened = [];
        const open = (path, flags) => {
          const fd = fs.openSync(path, flags);
          opened.push(fd);
          return fd;
        };
        const stdin = has_text === '1' ? 'pipe' : open(stdin_path, 'r');
        const stdout = stdout_to === 'capture' ? 'pipe' :
                       stdout_to === 'closed' ? 'ignore' : open(stdout_to, 'r+');
        const run = child_process.spawnSync(program, args, {
          cwd: folder || undefined,
          env,
          stdio: [stdin, stdout, 'pipe'],
          input: has_text === '1' ? Buffer.from(HEAPU8.slice(stdin_text, stdin_text + stdin_size))
                                  : undefined,
          timeout: Number(limit) > 0 ? Number(limit) * 1000 : undefined,
          killSignal: 'SIGKILL',
          maxBuffer: 1 << 30,
        });
        for (const fd of opened) fs.closeSync(fd);
        fs.writeFileSync(UTF8ToString(output_path), run.stdout || Buffer.alloc(0));
        fs.writeFileSync(UTF8ToString(errors_path), run.stderr || Buffer.alloc(0));
        if (run.status !== null) return run.status;
        if (run.signal) return -1 - require('os').constants.signals[run.signal];
        return -1;
      });

ProcessResult RunProcess(const ProcessSetup& setup) {
  std::vector<std::string> command = setup.wrapper;
  command.insert(command.end(), setup.command.begin(), setup.command.end());
  if (command.empty()) throw std::runtime_error("no program to run");
  std::string fields;
  auto add = [&](const std::string& field) { fields += field + "\x1f"; };
  add(setup.folder);
  add(setup.stdin_path);
  add(setup.stdin_text ? "1" : "0");
  add(setup.stdout_to == StdoutTo::kCapture  ? "capture"
      : setup.stdout_to == StdoutTo::kClosed ? "closed"
                                             : setup.stdout_path);
  add(std::to_string(setup.limit_seconds));
  add(std::to_string(setup.environment.size()));
  for (const std::string& entry : setup.environment) add(entry);
  for (const std::string& part : command) add(part);

  TempDir scratch;
  const std::string output = scratch.File("stdout");
  const std::string errors = scratch.File("stderr");
  const std::string text = setup.stdin_text.value_or("");
  int status = RunNode(fields.c_str(), text.data(),
                       static_cast<int>(text.size()), output.c_str(),
                       errors.c_str());
  ProcessResult result;
  result.exit_status = status >= 0 ? status : -1;
  result.signal = status < -1 ? -1 - status : 0;
  result.output = ReadFile(output);
  result.errors = ReadFile(errors);
  return result;
}

std::string FindProgram(std::string_view name) {
  return std::string(name);  // Node.js looks it up in PATH
}

bool CanDropRights() { return false; }

long PeakMemoryKb(const std::string&, const std::vector<std::string>&) {
  return -1;
}

FileHolder::FileHolder(const std::string&, bool) { handle_ = -1; }

FileHolder::~FileHolder() {}

}  // namespace corvane
