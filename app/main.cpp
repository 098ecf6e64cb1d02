// The program entry: runs the program and, as the one place that catches a
// fatal failure, drops the unfinished outputs, writes the fatal report and
// ends with status 1.
#include <new>
#include <string>
#include <vector>

#include "app/run.h"
#include "general/channels.h"
#include "general/io_error.h"
#include "general/platform.h"

int main(int argc, char** argv) {
  PrepareProcess();
  const std::string module = ModuleName(argc > 0 ? argv[0] : "");
  // Made before the run, since memory may be short when it is needed.
  const std::string out_of_memory_report =
      FatalReport("EOutOfMemory", module, 0, "Out of memory");
  try {
    const std::vector<std::string> arguments =
        RunArguments(RawCommandLine(), argc, argv);
    return RunProgram({arguments.begin(), arguments.end()}, kSlashOptions);
  } catch (const IoError& error) {
    // A failed run leaves every file as it found it.
    DiscardOutputs();
    WriteFatalReport(
        FatalReport("EInOutError", module, error.address, FailureText(error)));
  } catch (const std::bad_alloc&) {
    DiscardOutputs();
    WriteFatalReport(out_of_memory_report);
  }
  return kExitFatal;
}
