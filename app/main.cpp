// The program entry: runs the program and, as the one place that catches a
// fatal failure, writes the fatal report and ends with status 1.
#include <signal.h>
#include <unistd.h>

#include <new>
#include <string>
#include <string_view>

#include "app/run.h"
#include "general/channels.h"

namespace {

// Writes the fatal report to standard output, or to standard error when
// standard output cannot take it.
void WriteReport(std::string_view report) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    std::string_view rest = report;
    while (!rest.empty()) {
      ssize_t n = write(fd, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (rest.empty()) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output is then a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
  const std::string module = ModuleName(argc > 0 ? argv[0] : "");
  // Made before the run, since memory may be short when it is needed.
  const std::string out_of_memory_report =
      FatalReport("EOutOfMemory", module, 0, "Out of memory");
  try {
    // "/?" is a file name on this system, not an option.
    return RunProgram(RunArguments(argc, argv), /*slash_options=*/false);
  } catch (const IoError& error) {
    WriteReport(FatalReport("EInOutError", module, error.address,
                            FailureText(error)));
  } catch (const std::bad_alloc&) {
    WriteReport(out_of_memory_report);
  }
  return kExitFatal;
}
