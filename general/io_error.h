// general/io_error.h: the one failure of the program, IoError, and the codes
// of the fatal report's named conditions. Every failed file or console
// operation throws IoError where it fails; only the top of the run catches
// it, and the line that names the file and the cause to the user is built
// from it. The ground floor: the seam, the channels, the report and the app
// name it.
#ifndef GENERAL_IO_ERROR_H_
#define GENERAL_IO_ERROR_H_

#include <cstdint>
#include <string>
#include <utility>

namespace corvane {

// Why a file or console operation failed, in the user's terms; the seam
// turns the system's error into it.
enum class FailureCause {
  // Anything else: the system's own number tells it.
  kOther,
  // The system refuses it: the rights, a read-only disk.
  kPermissionDenied,
  // A folder of the name does not exist.
  kNoSuchFolder,
  // The file does not exist, though its folder does.
  kNoSuchFile,
  // The name is that of a folder.
  kIsFolder,
  // The name cannot name a file.
  kInvalidName,
  // Another program holds the file open.
  kHeldByAnotherProgram,
  // The file to write is the input of this run.
  kIsTheInput,
  // The file to write is the other output of this run.
  kIsTheOtherOutput,
  // The disk holds no more.
  kDiskFull,
  // The input that the run accepted can no longer be opened.
  kMissingInput,
};

// What the failed operation was doing.
enum class FailedStep {
  kUnknown,
  kRead,
  kCreate,
  kWrite,
  kWriteStandardOutput,
  kReadStandardInput,
};

// Thrown by every failed file or console operation.
struct IoError {
  IoError() : IoError(0, false, 0) {}
  IoError(int code_, bool os_number_, std::uint32_t address_,
          FailureCause cause_ = FailureCause::kOther, int system_error_ = 0,
          FailedStep step_ = FailedStep::kUnknown, std::string file_ = {})
      : code(code_),
        os_number(os_number_),
        address(address_),
        cause(cause_),
        system_error(system_error_),
        step(step_),
        file(std::move(file_)) {}

  // 2..5 for the named conditions, 104 for reading a channel that is not
  // open for reading, otherwise the operating system's error number.
  int code;
  // True when `code` is an operating-system error number shown as
  // "I/O error <code>" whatever its value.
  bool os_number;
  // Where the failure was raised: an offset in the program image.
  std::uint32_t address;
  // What failed and why, for the line that names it to the user: the cause,
  // the system's error number (0 when there is none), the step, and the
  // file as the user named it (empty when it is not known).
  FailureCause cause;
  int system_error;
  FailedStep step;
  std::string file;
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
