// fuzz/fuzz_file.h: fuzzed bytes as a file that the input channel opens.
#ifndef FUZZ_FUZZ_FILE_H_
#define FUZZ_FUZZ_FILE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"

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

// Where `bytes` end as an input, worked out from their end: at the first
// Ctrl-Z behind the last byte that is neither Ctrl-Z, CR nor LF, or at
// their end when no Ctrl-Z stands there.
inline std::size_t InputEndOf(std::string_view bytes) {
  std::size_t text_end = bytes.find_last_not_of("\x1A\r\n");
  text_end = text_end == std::string_view::npos ? 0 : text_end + 1;
  std::size_t ctrl_z = bytes.find('\x1A', text_end);
  return ctrl_z == std::string_view::npos ? bytes.size() : ctrl_z;
}

#endif  // FUZZ_FUZZ_FILE_H_
