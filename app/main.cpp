// The program entry: runs the program and, as the one place that catches a
// fatal failure, drops the unfinished outputs, writes the fatal report and
// ends with status 1; a line on standard error names the failed file and the
// cause.
#include <new>
#include <string>
#include <vector>

#include "app/run.h"
#include "general/channels.h"
#include "general/io_error.h"
#include "general/platform.h"

int main(int argc, char** argv) {
  corvane::platform::PrepareProcess();
  const std::string module = corvane::ModuleName(argc > 0 ? argv[0] : "");
  // Made before the run, since memory may be short when it is needed.
  const std::string out_of_memory_report =
      corvane::FatalReport("EOutOfMemory", module, 0, "Out of memory");
  try {
    const std::vector<std::string> arguments =
        corvane::RunArguments(corvane::platform::RawCommandLine(), argc, argv);
    return corvane::RunProgram({arguments.begin(), arguments.end()},
                               corvane::platform::kSlashOptions);
  } catch (const corvane::IoError& error) {
    // A failed run leaves every file as it found it.
    corvane::DiscardOutputs();
    corvane::ReportFailure(error, module);
  } catch (const std::bad_alloc&) {
    corvane::DiscardOutputs();
    corvane::platform::WriteFatalReport(out_of_memory_report);
  }
  return corvane::kExitFatal;
}
