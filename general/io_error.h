// general/io_error.h: the one failure of the program, IoError, and the codes
// of the fatal report's named conditions. Every failed file or console
// operation throws IoError where it fails; only the top of the run catches
// it. The ground floor: the seam, the channels and the app name it.
#ifndef GENERAL_IO_ERROR_H_
#define GENERAL_IO_ERROR_H_

#include <cstdint>

namespace corvane {

// Thrown by every failed file or console operation.
struct IoError {
  // 2..5 for the named conditions, 104 for reading a channel that is not
  // open for reading, otherwise the operating system's error number.
  int code;
  // True when `code` is an operating-system error number shown as
  // "I/O error <code>" whatever its value.
  bool os_number;
  // Where the failure was raised: an offset in the program image.
  std::uint32_t address;
};

// Codes of the named conditions of the fatal report.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kNotOpenForReading = 104;
inline constexpr int kNotOpenForWriting = 105;

}  // namespace corvane

#endif  // GENERAL_IO_ERROR_H_
