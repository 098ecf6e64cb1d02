// The operating-system seam on POSIX systems. Files are held against
// other writers with open-file-description locks, and against this run's
// other channels by comparing the files themselves; error numbers are
// errno values, of which a few name a condition of the report.
#include "general/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "general/channels.h"

#ifdef CORVANE_HAVE_EXECUTABLE_START
// Start of the program image, provided by the linker.
extern "C" const char __executable_start[];
#endif

const bool kSlashOptions = false;
const int kHeldFileError = EBUSY;

namespace {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool regular = false;
};

// A regular file that this process holds open through the seam.
struct HeldFile {
  int fd;
  FileId id;
};

// The files open through the seam: a channel may not write one of them.
std::vector<HeldFile> held_files;

[[noreturn]] void Throw(int code, bool os_number, const void* where) {
  throw IoError{code, os_number, CodeOffset(where)};
}

bool FolderOfNameExists(std::string_view name) {
  std::size_t slash = name.find_last_of('/');
  if (slash == std::string_view::npos) return true;
  std::string folder(name.substr(0, slash == 0 ? 1 : slash));
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Throws the IoError for the errno value `error` of an operation on `name`
// (which tells a missing file from a missing folder), raised at `where`.
[[noreturn]] void RaiseOsError(int error, std::string_view name,
                               const void* where) {
  switch (error) {
    case ENOENT:
      Throw(FolderOfNameExists(name) ? kFileNotFound : kInvalidFilename, false,
            where);
    case ENOTDIR:
      Throw(kInvalidFilename, false, where);
    case EMFILE:
    case ENFILE:
      Throw(kTooManyOpenFiles, false, where);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      Throw(kFileAccessDenied, false, where);
    default:
      Throw(error, true, where);
  }
}

FileId IdOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

// True when `id` is a regular file that this process holds open through
// the seam: the file is compared, not the name, so links and other
// spellings are caught.
bool IsHeldHere(const FileId& id) {
  return id.regular &&
         std::any_of(held_files.begin(), held_files.end(),
                     [&](const HeldFile& h) {
                       return h.id.dev == id.dev && h.id.ino == id.ino;
                     });
}

FileHandle Hold(int fd, const FileId& id) {
  if (id.regular) held_files.push_back({fd, id});
  return {fd};
}

void Release(int fd) {
  std::erase_if(held_files, [fd](const HeldFile& h) { return h.fd == fd; });
}

// Takes an open-file-description lock on the whole file: shared for
// reading, exclusive for writing. False only when another holder conflicts;
// a file that cannot be locked at all is taken as it is.
bool TryLock(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

// Writes all of `iov` to `fd`, retrying short writes; false on failure.
bool WriteVector(int fd, struct iovec* iov, int count) {
  while (count > 0) {
    ssize_t n = writev(fd, iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    while (count > 0 && static_cast<std::size_t>(n) >= iov->iov_len) {
      n -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + n;
      iov->iov_len -= n;
    }
  }
  return true;
}

bool WriteBoth(int fd, std::string_view a, std::string_view b) {
  struct iovec iov[2] = {{const_cast<char*>(a.data()), a.size()},
                         {const_cast<char*>(b.data()), b.size()}};
  return WriteVector(fd, iov, 2);
}

std::string_view LastPathPart(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool CanOpenForReading(std::string_view name) {
  std::string path(name);
  // O_NONBLOCK keeps a FIFO from holding up the probe; it is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool readable = fstat(fd, &st) == 0 &&
                  (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) &&
                  TryLock(fd, F_RDLCK);
  bool closed = close(fd) == 0;
  return readable && closed;
}

FileHandle OpenForReading(std::string_view name) {
  const void* where = __builtin_return_address(0);
  std::string path(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseOsError(errno, name, where);
  if (!TryLock(fd, F_RDLCK)) {
    close(fd);
    RaiseOsError(EBUSY, name, where);
  }
  return Hold(fd, IdOf(fd));
}

FileHandle CreateForWriting(std::string_view name) {
  const void* where = __builtin_return_address(0);
  std::string path(name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) RaiseOsError(errno, name, where);
  FileId id = IdOf(fd);
  if (IsHeldHere(id) || !TryLock(fd, F_WRLCK)) {
    close(fd);
    RaiseOsError(EBUSY, name, where);
  }
  // Emptied only once the file is ours; a device is written, never cut.
  if (id.regular && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    RaiseOsError(error, name, where);
  }
  return Hold(fd, id);
}

std::size_t ReadSome(FileHandle file, char* to, std::size_t most) {
  for (;;) {
    ssize_t n = read(static_cast<int>(file.value), to, most);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) RaiseOsError(errno, "", __builtin_return_address(0));
  }
}

bool IsRegularFile(FileHandle file) {
  return IdOf(static_cast<int>(file.value)).regular;
}

std::uint64_t ReadPosition(FileHandle file) {
  off_t position = lseek(static_cast<int>(file.value), 0, SEEK_CUR);
  if (position < 0) RaiseOsError(errno, "", __builtin_return_address(0));
  return static_cast<std::uint64_t>(position);
}

void SetReadPosition(FileHandle file, std::uint64_t position) {
  if (lseek(static_cast<int>(file.value), static_cast<off_t>(position),
            SEEK_SET) < 0) {
    RaiseOsError(errno, "", __builtin_return_address(0));
  }
}

void WriteAll(FileHandle file, std::string_view first,
              std::string_view second) {
  if (!WriteBoth(static_cast<int>(file.value), first, second)) {
    RaiseOsError(errno, "", __builtin_return_address(0));
  }
}

void Close(FileHandle file) {
  int fd = static_cast<int>(file.value);
  Release(fd);
  if (close(fd) != 0) RaiseOsError(errno, "", __builtin_return_address(0));
}

void CloseQuietly(FileHandle file) {
  int fd = static_cast<int>(file.value);
  Release(fd);
  close(fd);
}

void WriteStandardOutput(std::string_view first, std::string_view second) {
  if (!WriteBoth(STDOUT_FILENO, first, second)) {
    RaiseOsError(errno, "", __builtin_return_address(0));
  }
}

bool ReadStandardInputByte(char& c) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    if (errno != EINTR) RaiseOsError(errno, "", __builtin_return_address(0));
  }
}

bool IsStandardInputByteWaiting() {
  struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
  return poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN);
}

void UnreadStandardInputByte() { (void)lseek(STDIN_FILENO, -1, SEEK_CUR); }

void WriteFatalReport(std::string_view report) {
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

void PrepareProcess() {
  // A closed pipe on standard output is then a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
}

std::optional<std::string_view> RawCommandLine() { return std::nullopt; }

std::string ProgramFileName(std::string_view argv0) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof path) {
    return std::string(LastPathPart(std::string_view(path, n)));
  }
  return std::string(LastPathPart(argv0));
}

std::uint32_t CodeOffset(const void* where) {
  auto address = reinterpret_cast<std::uintptr_t>(where);
#ifdef CORVANE_HAVE_EXECUTABLE_START
  address -= reinterpret_cast<std::uintptr_t>(__executable_start);
#endif
  // Without the linker's image start (WebAssembly, whose code lies outside
  // memory), a code address is already an offset in the program's binary.
  return static_cast<std::uint32_t>(address);
}
