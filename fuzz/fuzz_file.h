// fuzz/fuzz_file.h: fuzzed bytes as a file that the input channel opens.
#ifndef FUZZ_FUZZ_FILE_H_
#define FUZZ_FUZZ_FILE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"

namespace corvane {

// Puts `bytes` into a memory file, one for the whole run, and returns the
// name that opens it, through /proc.
inline std::string MemoryFileOf(std::string_view bytes) {
  static const int fd = memfd_create("corvane-fuzz-input", 0);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), 0) ==
             static_cast<ssize_t>(bytes.size()));
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace corvane

#endif  // FUZZ_FUZZ_FILE_H_
