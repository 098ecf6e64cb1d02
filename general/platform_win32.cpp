// The operating-system seam on Windows. The sharing modes hold the files:
// a channel lets others read its file but not write it, so a second
// opening for writing, by this run or another program, fails with the
// sharing violation before anything is emptied. Error numbers are
// Windows' own; 2 to 5 are the report's named conditions as they stand.
// Names go to the ANSI file functions as given: bytes in the system's
// ANSI code page.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "general/io_error.h"
#include "general/platform.h"

namespace corvane::platform {

const bool kSlashOptions = true;
const int kHeldFileError = ERROR_SHARING_VIOLATION;

namespace {

FailureCause CauseOf(DWORD error, std::string_view name);

// Throws the IoError for the system error `error` of an operation on
// `name` (empty when there is none), raised at `where`.
[[noreturn]] void Throw(DWORD error, const void* where,
                        std::string_view name = {}) {
  // The report names 2 to 5 by their text; every other number is shown.
  int code = static_cast<int>(error);
  bool named = code == kFileNotFound || code == kInvalidFilename ||
               code == kTooManyOpenFiles || code == kFileAccessDenied;
  throw IoError{code,
                !named,
                CodeOffset(where),
                CauseOf(error, name),
                code,
                FailedStep::kUnknown,
                std::string(name)};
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
    DWORD most = bytes.size() > 0x40000000u ? 0x40000000u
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

// A file from CreateForWriting, from its opening until it is put in place
// or dropped.
struct WrittenFile {
  bool used = false;
  // Where the bytes go: the temporary file or the file itself.
  HANDLE file = INVALID_HANDLE_VALUE;
  // The named file, held unchanged, beside a temporary file.
  HANDLE held = INVALID_HANDLE_VALUE;
  bool finished = false;  // the temporary file is on disk and closed
  bool temporary_exists = false;
  std::string temporary;
  std::string target;  // the name it takes
};

// Two channels write at a time; a test may open a few more.
WrittenFile written_files[16];

// Taken while the table of written files or the names on disk change, and
// for good by an interruption: nothing is put in place after it.
SRWLOCK written_lock = SRWLOCK_INIT;

class WrittenFilesLocked {
 public:
  WrittenFilesLocked() { AcquireSRWLockExclusive(&written_lock); }
  ~WrittenFilesLocked() { ReleaseSRWLockExclusive(&written_lock); }
  WrittenFilesLocked(const WrittenFilesLocked&) = delete;
  WrittenFilesLocked& operator=(const WrittenFilesLocked&) = delete;
};

void ClearWrittenFile(WrittenFile& w) {
  w.used = false;
  w.file = w.held = INVALID_HANDLE_VALUE;
  w.finished = false;
  w.temporary_exists = false;
  w.temporary.clear();
  w.target.clear();
}

WrittenFile* WrittenFileOf(HANDLE handle) {
  for (WrittenFile& w : written_files) {
    if (w.used && w.file == handle) return &w;
  }
  return nullptr;
}

WrittenFile* FreeWrittenFile() {
  for (WrittenFile& w : written_files) {
    if (!w.used) return &w;
  }
  return nullptr;
}

// Ctrl-C, Ctrl-Break, a closed console window, a log-off or shut-down:
// the temporary files are removed (each is open for deleting), then the
// system's own handling ends the process.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // Never let go: the run puts nothing in place from now on.
  AcquireSRWLockExclusive(&written_lock);
  for (WrittenFile& w : written_files) {
    if (w.used && w.temporary_exists) DeleteFileA(w.temporary.c_str());
  }
  return FALSE;
}

// `name` with its folder in full; as it is when that cannot be told.
// (ReplaceFile under Wine refuses a name without a folder part.)
std::string FullPathOf(const std::string& name) {
  char full[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return name;
  return std::string(full, n);
}

// The file that OpenForReading opened last, while it is open: the input.
HANDLE reading_file = INVALID_HANDLE_VALUE;

// True when `handle` is open on the file that `name` names.
bool IsFileNamed(HANDLE handle, std::string_view name) {
  if (handle == INVALID_HANDLE_VALUE || name.empty()) return false;
  std::string path(name);
  // No access asked: a file that others hold opens all the same.
  HANDLE other = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  bool same = GetFileInformationByHandle(handle, &a) &&
              GetFileInformationByHandle(other, &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh &&
              a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(other);
  return same;
}

// True when another output of this run writes the name `name`.
bool IsWrittenHere(std::string_view name) {
  std::string path(name);
  for (const WrittenFile& w : written_files) {
    if (!w.used) continue;
    if (lstrcmpiA(w.target.c_str(), path.c_str()) == 0 ||
        IsFileNamed(w.held, name) || IsFileNamed(w.file, name)) {
      return true;
    }
  }
  return false;
}

// The cause in the user's terms of the system error `error` of an
// operation on `name`.
FailureCause CauseOf(DWORD error, std::string_view name) {
  switch (error) {
    case ERROR_ACCESS_DENIED: {
      std::string path(name);
      DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES
                                      : GetFileAttributesA(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return FailureCause::kIsFolder;
      }
      return FailureCause::kPermissionDenied;
    }
    case ERROR_WRITE_PROTECT:
      return FailureCause::kPermissionDenied;
    case ERROR_PATH_NOT_FOUND:
      return FailureCause::kNoSuchFolder;
    case ERROR_FILE_NOT_FOUND:
      return FailureCause::kNoSuchFile;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return FailureCause::kInvalidName;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      if (IsFileNamed(reading_file, name)) return FailureCause::kIsTheInput;
      if (!name.empty() && IsWrittenHere(name)) {
        return FailureCause::kIsTheOtherOutput;
      }
      return FailureCause::kHeldByAnotherProgram;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailureCause::kDiskFull;
    default:
      return FailureCause::kOther;
  }
}

FileHandle WrittenInPlace(HANDLE handle, const void* where) {
  WrittenFilesLocked locked;
  WrittenFile* w = FreeWrittenFile();
  if (w == nullptr) {
    CloseHandle(handle);
    Throw(ERROR_TOO_MANY_OPEN_FILES, where);
  }
  w->used = true;
  w->file = handle;
  return FileHandleOf(handle);
}

// Opens `name` to be written in place: created when missing, emptied when
// it is a file.
FileHandle CreateInPlace(std::string_view name, const void* where) {
  // Opened, not truncated by the opening: a held file fails here untouched.
  HANDLE handle = Open(name, GENERIC_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) Throw(GetLastError(), where, name);
  // Emptied only once the file is ours; a device is written, never cut.
  if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
    DWORD error = GetLastError();
    CloseHandle(handle);
    Throw(error, where, name);
  }
  return WrittenInPlace(handle, where);
}

// Writes a temporary file beside `name`, holding `held`, the file it
// replaces (none for a new name). An empty handle when the name leaves no
// room for a temporary file: the caller writes in place then.
FileHandle CreateBeside(std::string_view name, HANDLE held, const void* where) {
  std::string temporary = TemporaryPathOf(name);
  if (temporary.empty()) return {};
  DWORD error = 0;
  {
    WrittenFilesLocked locked;
    WrittenFile* w = FreeWrittenFile();
    if (w == nullptr) return {};
    // Others may read it, and an interruption may remove it while it is
    // open. One that a killed run left behind is replaced; one that
    // another run writes is held, as its output is.
    HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      w->used = true;
      w->file = handle;
      w->held = held;
      w->finished = false;
      w->temporary_exists = true;
      w->temporary = std::move(temporary);
      w->target = std::string(name);
      return FileHandleOf(handle);
    }
    error = GetLastError();
  }
  // A name too long for the temporary file, or a file that may be written
  // in a folder that may not: written in place, as it may be.
  if (error == ERROR_FILENAME_EXCED_RANGE ||
      (held != INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED)) {
    return {};
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  Throw(error, where, name);
}

}  // namespace

std::string TemporaryPathOf(std::string_view name) {
  return TemporaryPathFor(name, LastPathPart(name));
}

bool CanOpenForReading(std::string_view name) {
  HANDLE handle = Open(name, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(handle);
  bool readable = type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR;
  bool closed = CloseHandle(handle) != 0;
  return readable && closed;
}

FileHandle CreateScratchFile() {
  const void* where = __builtin_return_address(0);
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) Throw(GetLastError(), where);
  // A new file (CREATE_NEW) that nobody else may open, removed by the
  // system when its handle is closed, the process's end included.
  DWORD unique = GetCurrentProcessId() ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt, ++unique) {
    char path[MAX_PATH];
    if (GetTempFileNameA(folder, "cvn", unique | 1, path) == 0) break;
    HANDLE handle = CreateFileA(
        path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return FileHandleOf(handle);
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Throw(GetLastError(), where);
}

FileHandle OpenForReading(std::string_view name) {
  HANDLE handle = Open(name, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    Throw(GetLastError(), __builtin_return_address(0), name);
  }
  reading_file = handle;
  return FileHandleOf(handle);
}

FileHandle CreateForWriting(std::string_view name) {
  const void* where = __builtin_return_address(0);
  // The name is opened as it is, not emptied: it keeps its bytes until the
  // new file takes its place. A held file fails here untouched.
  HANDLE handle = Open(name, GENERIC_WRITE, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    // A new name in a folder that exists: written beside it. Every failure
    // is that of opening the name itself.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      FileHandle file = CreateBeside(name, INVALID_HANDLE_VALUE, where);
      if (IsOpen(file)) return file;
    }
    return CreateInPlace(name, where);
  }
  // A file of one link, no link itself, is replaced; ReplaceFile keeps its
  // attributes.
  BY_HANDLE_FILE_INFORMATION info;
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  if (disk && GetFileInformationByHandle(handle, &info) &&
      info.nNumberOfLinks == 1 &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FileHandle file = CreateBeside(name, handle, where);
    if (IsOpen(file)) return file;
  }
  // A device, a file of several links, a link: written in place, and
  // emptied only once it is ours.
  if (disk && !SetEndOfFile(handle)) {
    DWORD error = GetLastError();
    CloseHandle(handle);
    Throw(error, where, name);
  }
  return WrittenInPlace(handle, where);
}

void FinishWriting(FileHandle file) {
  const void* where = __builtin_return_address(0);
  HANDLE handle = HandleOf(file);
  WrittenFile* w = nullptr;
  {
    WrittenFilesLocked locked;
    w = WrittenFileOf(handle);
    if (w != nullptr && !w->temporary_exists) {
      ClearWrittenFile(*w);
      w = nullptr;
    }
  }
  if (w == nullptr) {
    Close(file);
    return;
  }
  if (!FlushFileBuffers(handle)) Throw(GetLastError(), where);
  w->file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) Throw(GetLastError(), where);
  w->finished = true;
}

namespace {

std::int64_t TimeOf(const FILETIME& time) {
  return static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
      time.dwLowDateTime);
}

constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

}  // namespace

void HoldInterruptions() { AcquireSRWLockExclusive(&written_lock); }

void LetInterruptionsGo() { ReleaseSRWLockExclusive(&written_lock); }

std::vector<WaitingFile> WaitingFiles() {
  std::vector<WaitingFile> waiting;
  for (int slot = 0; slot < static_cast<int>(std::size(written_files));
       ++slot) {
    const WrittenFile& w = written_files[slot];
    if (!w.used || !w.finished) continue;
    WaitingFile file;
    file.slot = slot;
    file.temporary = w.temporary;
    file.target = w.target;
    file.replaces = w.held != INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info;
    if (file.replaces && GetFileInformationByHandle(w.held, &info)) {
      file.old_time = TimeOf(info.ftLastWriteTime);
    }
    waiting.push_back(std::move(file));
  }
  return waiting;
}

// A file held open cannot be replaced: the names are let go, so that the
// new files can take them.
void LetGoOfOldFiles() {
  for (WrittenFile& w : written_files) {
    if (!w.used || !w.finished || w.held == INVALID_HANDLE_VALUE) continue;
    CloseHandle(w.held);
    w.held = INVALID_HANDLE_VALUE;
  }
}

Placing PutInPlace(const std::string& temporary, const std::string& target,
                   bool replaces, const std::string& old_as) {
  Placing placing;
  std::string kept;
  if (replaces && !old_as.empty()) {
    kept = FullPathOf(old_as);
    DeleteFileA(kept.c_str());
  }
  const char* backup = kept.empty() ? nullptr : kept.c_str();
  bool done =
      replaces
          ? ReplaceFileA(FullPathOf(target).c_str(),
                         FullPathOf(temporary).c_str(), backup,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
          : MoveFileExA(temporary.c_str(), target.c_str(), kMoveFlags) != 0;
  if (done) {
    placing.old_kept = backup != nullptr;
    return placing;
  }
  placing.error = static_cast<int>(GetLastError());
  // The old file may have gone to its second name already.
  if (backup != nullptr &&
      placing.error == static_cast<int>(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)) {
    MoveFileExA(backup, target.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  return placing;
}

void MarkPlaced(int slot) { written_files[slot].temporary_exists = false; }

void EndPlacing() {
  for (WrittenFile& w : written_files) {
    if (!w.used || !w.finished) continue;
    if (w.held != INVALID_HANDLE_VALUE) CloseHandle(w.held);
    ClearWrittenFile(w);
  }
}

int Rename(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), kMoveFlags)
             ? 0
             : static_cast<int>(GetLastError());
}

int MakeCopy(const std::string& from, const std::string& copy) {
  if (CopyFileA(from.c_str(), copy.c_str(), FALSE)) return 0;
  int error = static_cast<int>(GetLastError());
  DeleteFileA(copy.c_str());
  return error;
}

void RemoveFile(const std::string& name) { DeleteFileA(name.c_str()); }

bool NameTaken(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsPlainFile(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

FileHandle OpenToCompare(const std::string& name) {
  HANDLE handle =
      CreateFileA(name.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  return FileHandleOf(handle);
}

void ForceFoldersOf(const std::vector<std::string>& names) {
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    std::string full = FullPathOf(name);
    std::size_t separator = full.find_last_of("\\/");
    if (separator == std::string::npos) continue;
    folders.push_back(full.substr(0, separator + 1));
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    HANDLE handle = CreateFileA(
        folder.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    FlushFileBuffers(handle);
    CloseHandle(handle);
  }
}

void RaiseError(int error, std::string_view name, const void* where) {
  Throw(static_cast<DWORD>(error), where, name);
}

bool IsHeldOpen(std::string_view name) {
  // Renaming a file needs the right to delete it, which no holder here
  // shares.
  std::string path(name);
  HANDLE handle =
      CreateFileA(path.c_str(), DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(handle);
  return false;
}

std::optional<std::int64_t> ModificationTime(FileHandle file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(HandleOf(file)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(HandleOf(file), &info)) {
    return std::nullopt;
  }
  return TimeOf(info.ftLastWriteTime);
}

NameKind KindOfName(std::string_view name) {
  std::string path(name);
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME
               ? NameKind::kMissing
               : NameKind::kOther;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NameKind::kFolder
                                                 : NameKind::kOther;
}

void DiscardWrittenFiles() {
  WrittenFilesLocked locked;
  for (WrittenFile& w : written_files) {
    if (!w.used) continue;
    for (HANDLE handle : {w.file, w.held}) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (w.temporary_exists) DeleteFileA(w.temporary.c_str());
    ClearWrittenFile(w);
  }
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
  if (HandleOf(file) == reading_file) reading_file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(HandleOf(file))) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
}

void CloseQuietly(FileHandle file) {
  if (HandleOf(file) == reading_file) reading_file = INVALID_HANDLE_VALUE;
  CloseHandle(HandleOf(file));
}

void WriteStandardOutput(std::string_view first, std::string_view second) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!WriteBytes(out, first) || !WriteBytes(out, second)) {
    Throw(GetLastError(), __builtin_return_address(0));
  }
}

void WriteStandardError(std::string_view first, std::string_view second) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (WriteBytes(err, first)) WriteBytes(err, second);
}

namespace {

HANDLE StandardHandle(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE
                                                        : STD_ERROR_HANDLE);
}

}  // namespace

ConsoleText ConsoleTextOf(StandardStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(StandardHandle(stream), &mode) ? ConsoleText::kWide
                                                       : ConsoleText::kBytes;
}

void WriteConsoleWide(StandardStream stream, std::u16string_view text) {
  HANDLE console = StandardHandle(stream);
  while (!text.empty()) {
    // The console takes a few thousand characters a call at most.
    const DWORD most =
        text.size() > 8192 ? 8192u : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), most, &written, nullptr) ||
        written == 0) {
      if (stream == StandardStream::kOutput) {
        Throw(GetLastError(), __builtin_return_address(0));
      }
      return;
    }
    text.remove_prefix(written);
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
  // An interruption removes the temporary files first.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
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

}  // namespace corvane::platform
