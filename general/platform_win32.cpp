// The operating-system seam on Windows. The sharing modes hold the files:
// a channel lets others read its file but not write it, so a second
// opening for writing, by this run or another program, fails with the
// sharing violation before anything is emptied. Error numbers are
// Windows' own; 2 to 5 are the report's named conditions as they stand.
// Names go to the ANSI file functions as given: bytes in the system's
// ANSI code page.
#include "general/platform.h"

#include <windows.h>

#include <string>

#include "general/channels.h"

const bool kSlashOptions = true;
const int kHeldFileError = ERROR_SHARING_VIOLATION;

namespace {

[[noreturn]] void Throw(DWORD error, const void* where) {
  // The report names 2 to 5 by their text; every other number is shown.
  int code = static_cast<int>(error);
  bool named = code == kFileNotFound || code == kInvalidFilename ||
               code == kTooManyOpenFiles || code == kFileAccessDenied;
  throw IoError{code, !named, CodeOffset(where)};
}

HANDLE HandleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file.value);
}

FileHandle FileHandleOf(HANDLE handle) {
  return {reinterpret_cast<std::intptr_t>(handle)};
}

// Opens `name` with the channels' sharing: others may read, not write.
// Folders are refused by the system itself, as access denied.
HANDLE Open(std::string_view name, DWORD access, DWORD disposition) {
  std::string path(name);
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes all of `bytes` to `handle`; false on failure.
bool WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD most = bytes.size() > 0x40000000u
                     ? 0x40000000u
                     : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), most, &written, nullptr)) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

HANDLE StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }

std::string_view LastPathPart(std::string_view path) {
  std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? path
                                             : path.substr(separator + 1);
}

}  // namespace

bool CanOpenForReading(std::string_view name) {
  HANDLE handle = Open(name, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(handle);
  bool readable = type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR;
  bool closed = CloseHandle(handle) != 0;
  return readable && closed;
}

FileHandle OpenForReading(std::string_view name) {
  HANDLE handle = Open(name, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
  return FileHandleOf(handle);
}

FileHandle CreateForWriting(std::string_view name) {
  const void* where = __builtin_return_address(0);
  // Opened, not truncated by the opening: a held file fails here untouched.
  HANDLE handle = Open(name, GENERIC_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) Throw(GetLastError(), where);
  // Emptied only once the file is ours; a device is written, never cut.
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    DWORD error = GetLastError();
    CloseHandle(handle);
    Throw(error, where);
  }
  return FileHandleOf(handle);
}

std::size_t ReadSome(FileHandle file, char* to, std::size_t most) {
  DWORD want = most > 0x40000000u ? 0x40000000u : static_cast<DWORD>(most);
  DWORD got = 0;
  if (!ReadFile(HandleOf(file), to, want, &got, nullptr)) {
    DWORD error = GetLastError();
    // The writing end of a pipe has closed: its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    Throw(error, __builtin_return_address(0));
  }
  return got;
}

bool IsRegularFile(FileHandle file) {
  return GetFileType(HandleOf(file)) == FILE_TYPE_DISK;
}

std::uint64_t ReadPosition(FileHandle file) {
  LARGE_INTEGER none = {};
  LARGE_INTEGER position = {};
  if (!SetFilePointerEx(HandleOf(file), none, &position, FILE_CURRENT)) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
  return static_cast<std::uint64_t>(position.QuadPart);
}

void SetReadPosition(FileHandle file, std::uint64_t position) {
  LARGE_INTEGER to = {};
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN)) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
}

void WriteAll(FileHandle file, std::string_view first,
              std::string_view second) {
  if (!WriteBytes(HandleOf(file), first) ||
      !WriteBytes(HandleOf(file), second)) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
}

void Close(FileHandle file) {
  if (!CloseHandle(HandleOf(file))) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
}

void CloseQuietly(FileHandle file) { CloseHandle(HandleOf(file)); }

void WriteStandardOutput(std::string_view first, std::string_view second) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!WriteBytes(out, first) || !WriteBytes(out, second)) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
}

bool ReadStandardInputByte(char& c) {
  DWORD got = 0;
  if (!ReadFile(StandardInput(), &c, 1, &got, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return false;
    Throw(error, __builtin_return_address(0));
  }
  return got == 1;
}

bool IsStandardInputByteWaiting() {
  HANDLE in = StandardInput();
  DWORD mode = 0;
  // A console hands over a whole line at once, its CR LF included.
  if (GetConsoleMode(in, &mode)) return true;
  if (GetFileType(in) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  return PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) &&
         available > 0;
}

void UnreadStandardInputByte() {
  HANDLE in = StandardInput();
  if (GetFileType(in) == FILE_TYPE_DISK) {
    LARGE_INTEGER back;
    back.QuadPart = -1;
    SetFilePointerEx(in, back, nullptr, FILE_CURRENT);
  }
}

void WriteFatalReport(std::string_view report) {
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (WriteBytes(GetStdHandle(which), report)) return;
  }
}

void PrepareProcess() {
  // A drive without a disk fails the operation instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::optional<std::string_view> RawCommandLine() { return GetCommandLineA(); }

std::string ProgramFileName(std::string_view argv0) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n > 0 && n < sizeof path) {
    return std::string(LastPathPart(std::string_view(path, n)));
  }
  return std::string(LastPathPart(argv0));
}

std::uint32_t CodeOffset(const void* where) {
  return static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(where) -
      reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
}
