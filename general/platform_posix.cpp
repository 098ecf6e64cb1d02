// The operating-system seam on POSIX systems. Files are held against
// other writers with open-file-description locks, and against this run's
// other channels by comparing the files themselves; error numbers are
// errno values, of which a few name a condition of the report.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "general/io_error.h"
#include "general/platform.h"

namespace corvane::platform {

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
  // Held to be read: the input.
  bool reading = false;
};

// The files open through the seam: a channel may not write one of them.
std::vector<HeldFile> held_files;

[[noreturn]] void Throw(int code, bool os_number, const void* where,
                        FailureCause cause, int error, std::string_view name) {
  throw IoError{code,
                os_number,
                CodeOffset(where),
                cause,
                error,
                FailedStep::kUnknown,
                std::string(name)};
}

bool FolderOfNameExists(std::string_view name) {
  std::size_t slash = name.find_last_of('/');
  if (slash == std::string_view::npos) return true;
  std::string folder(name.substr(0, slash == 0 ? 1 : slash));
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The cause in the user's terms of the errno value `error` of an operation
// on `name`.
FailureCause CauseOf(int error, std::string_view name) {
  switch (error) {
    case ENOENT:
      return FolderOfNameExists(name) ? FailureCause::kNoSuchFile
                                      : FailureCause::kNoSuchFolder;
    case ENOTDIR:
      return FailureCause::kNoSuchFolder;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureCause::kPermissionDenied;
    case EISDIR:
      return FailureCause::kIsFolder;
    case EBUSY:
      return FailureCause::kHeldByAnotherProgram;
    case ENOSPC:
    case EDQUOT:
      return FailureCause::kDiskFull;
    default:
      return FailureCause::kOther;
  }
}

// Throws the IoError for the errno value `error` of an operation on `name`
// (which tells a missing file from a missing folder), raised at `where`,
// failed for `cause`.
[[noreturn]] void RaiseOsError(int error, std::string_view name,
                               const void* where, FailureCause cause) {
  switch (error) {
    case ENOENT:
      Throw(FolderOfNameExists(name) ? kFileNotFound : kInvalidFilename, false,
            where, cause, error, name);
    case ENOTDIR:
      Throw(kInvalidFilename, false, where, cause, error, name);
    case EMFILE:
    case ENFILE:
      Throw(kTooManyOpenFiles, false, where, cause, error, name);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      Throw(kFileAccessDenied, false, where, cause, error, name);
    default:
      Throw(error, true, where, cause, error, name);
  }
}

// The same, for the cause that `error` is.
[[noreturn]] void RaiseOsError(int error, std::string_view name,
                               const void* where) {
  RaiseOsError(error, name, where, CauseOf(error, name));
}

FileId IdOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

// True when `id` is a regular file that this process holds open through
// the seam: the file is compared, not the name, so links and other
// spellings are caught.
const HeldFile* HeldHere(const FileId& id) {
  if (!id.regular) return nullptr;
  auto held = std::find_if(held_files.begin(), held_files.end(),
                           [&](const HeldFile& h) {
                             return h.id.dev == id.dev && h.id.ino == id.ino;
                           });
  return held == held_files.end() ? nullptr : &*held;
}

bool IsHeldHere(const FileId& id) { return HeldHere(id) != nullptr; }

// Why `id`, which this process holds (IsHeldHere), cannot be written: it
// is the input, or the other output.
FailureCause HeldHereCause(const FileId& id) {
  const HeldFile* held = HeldHere(id);
  return held != nullptr && held->reading ? FailureCause::kIsTheInput
                                          : FailureCause::kIsTheOtherOutput;
}

FileHandle Hold(int fd, const FileId& id, bool reading = false) {
  if (id.regular) held_files.push_back({fd, id, reading});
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

// Room for a path in the table of written files, which the signal handler
// reads as it is: longer paths are written in place.
constexpr std::size_t kPathRoom = PATH_MAX;

// A file from CreateForWriting, from its opening until it is put in place
// or dropped.
struct WrittenFile {
  bool used = false;
  int fd = -1;    // where the bytes go: the temporary file or the file itself
  int held = -1;  // the named file, held unchanged, beside a temporary file
  bool finished = false;  // the temporary file is on disk and closed
  // Set while the temporary file exists and is this run's; the signal
  // handler removes it then.
  volatile sig_atomic_t temporary_exists = 0;
  char temporary[kPathRoom] = {};
  char target[kPathRoom] = {};  // the file or new name it replaces
};

// Two channels write at a time; a test may open a few more.
WrittenFile written_files[16];

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// Keeps the interruptions waiting while an object lives: the table of
// written files and the names on disk change together.
class InterruptionsHeld {
 public:
  InterruptionsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kInterruptions) sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Removes the temporary files, then ends the process by the same signal,
// as it would have ended without this handler. Only async-signal-safe
// calls.
extern "C" void OnInterruption(int signal_number) {
  for (WrittenFile& w : written_files) {
    if (w.temporary_exists) unlink(w.temporary);
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

WrittenFile* WrittenFileOf(int fd) {
  for (WrittenFile& w : written_files) {
    if (w.used && w.fd == fd) return &w;
  }
  return nullptr;
}

void ClearWrittenFile(WrittenFile& w) {
  w.used = false;
  w.fd = w.held = -1;
  w.finished = false;
  w.temporary_exists = 0;
}

WrittenFile* FreeWrittenFile() {
  for (WrittenFile& w : written_files) {
    if (!w.used) return &w;
  }
  return nullptr;
}

bool CopyPath(const std::string& path, char (&to)[kPathRoom]) {
  if (path.size() >= kPathRoom) return false;
  std::memcpy(to, path.c_str(), path.size() + 1);
  return true;
}

// The most symbolic links that Linux follows in one name. A system that
// follows fewer refuses a longer chain when the name is opened, before the
// chain is walked here.
constexpr int kMostLinks = 40;

// The path of the file that `name` names, through symbolic links, into
// `path`; false when it cannot be told. Every chain that the system follows
// is followed: the name behind the last link it reads is looked at too.
bool FinalPath(std::string_view name, std::string& path) {
  path.assign(name);
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return true;
    if (links == kMostLinks) return false;
    char to[PATH_MAX];
    ssize_t n = readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof to) return false;
    std::string next(to, static_cast<std::size_t>(n));
    std::size_t slash = path.find_last_of('/');
    if (next.front() != '/' && slash != std::string::npos) {
      next.insert(0, path, 0, slash + 1);
    }
    path = std::move(next);
  }
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Creates the temporary file `path`, new and locked. One that a run left
// behind (killed, or on a power loss) is replaced; one that a channel or
// another run writes now fails with EBUSY. -1 with errno set on failure,
// and `held_here` set when it is a channel of this run that holds it.
int CreateTemporary(const std::string& path, bool& held_here) {
  held_here = false;
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      if (TryLock(fd, F_WRLCK)) return fd;
      close(fd);
      errno = EBUSY;
      return -1;
    }
    if (errno != EEXIST) return -1;
    int old = open(path.c_str(), kFlags | O_NONBLOCK);
    if (old >= 0) {
      held_here = IsHeldHere(IdOf(old));
      if (held_here || !TryLock(old, F_WRLCK)) {
        close(old);
        errno = EBUSY;
        return -1;
      }
    } else if (errno != ELOOP && errno != ENXIO && errno != ENOENT) {
      return -1;
    }
    unlink(path.c_str());
    if (old >= 0) close(old);
  }
  errno = EBUSY;
  return -1;
}

// Closes `fd` and fails, as EBUSY, when the file `id` that it opens is
// held: by this run (the input, or the other output) or another program.
void RaiseWhenHeld(int fd, const FileId& id, std::string_view name,
                   const void* where) {
  if (IsHeldHere(id)) {
    const FailureCause cause = HeldHereCause(id);
    close(fd);
    RaiseOsError(EBUSY, name, where, cause);
  }
  if (!TryLock(fd, F_WRLCK)) {
    close(fd);
    RaiseOsError(EBUSY, name, where);
  }
}

// Enters `fd`, a file written in place, in the table of written files.
FileHandle WrittenInPlace(int fd, const FileId& id, std::string_view name,
                          const void* where) {
  WrittenFile* w = FreeWrittenFile();
  if (w == nullptr) {
    close(fd);
    RaiseOsError(EMFILE, name, where);
  }
  w->used = true;
  w->fd = fd;
  return Hold(fd, id);
}

// Opens `name` to be written in place: created when missing, emptied
// when it is a file.
FileHandle CreateInPlace(std::string_view name, const void* where) {
  std::string path(name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) RaiseOsError(errno, name, where);
  FileId id = IdOf(fd);
  RaiseWhenHeld(fd, id, name, where);
  // Emptied only once the file is ours; a device is written, never cut.
  if (id.regular && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    RaiseOsError(error, name, where);
  }
  return WrittenInPlace(fd, id, name, where);
}

// Writes a temporary file beside `target` for `name`, holding `held`, the
// file it replaces (-1 for a new name), whose status is `old`. An empty
// handle when the name leaves no room for a temporary file: the caller
// writes in place then.
FileHandle CreateBeside(std::string_view name, const std::string& target,
                        int held, const struct stat* old, const void* where) {
  WrittenFile* w = FreeWrittenFile();
  std::string temporary = TemporaryPathOf(target);
  if (w == nullptr || temporary.empty() || !CopyPath(temporary, w->temporary) ||
      !CopyPath(target, w->target)) {
    return {};
  }
  int fd;
  bool held_here = false;
  {
    InterruptionsHeld interruptions;
    fd = CreateTemporary(temporary, held_here);
    if (fd >= 0) {
      w->used = true;
      w->fd = fd;
      w->held = held;
      w->finished = false;
      w->temporary_exists = 1;
    }
  }
  if (fd < 0) {
    int error = errno;
    // A name too long for the temporary file, or a file that may be
    // written in a folder that may not: written in place, as it may be.
    if (error == ENAMETOOLONG ||
        (held >= 0 && (error == EACCES || error == EPERM || error == EROFS))) {
      return {};
    }
    if (held >= 0) close(held);
    // Another channel of this run writes the same name: the other output.
    if (held_here) {
      RaiseOsError(error, name, where, FailureCause::kIsTheOtherOutput);
    }
    RaiseOsError(error, name, where);
  }
  if (old != nullptr) {
    // The owner stays where the system lets it (root); the mode always.
    (void)!fchown(fd, old->st_uid, old->st_gid);
    (void)!fchmod(fd, old->st_mode & 07777);
  }
  if (held >= 0) Hold(held, IdOf(held));
  return Hold(fd, IdOf(fd));
}

}  // namespace

bool CanOpenForReading(std::string_view name) {
  std::string path(name);
  // A FIFO is not opened: opening and closing it would end the writer's
  // pipe. Its bytes are copied as the scan reads them (channels).
  struct stat named;
  if (stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
    return access(path.c_str(), R_OK) == 0;
  }
  // O_NONBLOCK keeps a FIFO from holding up the probe.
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
  return Hold(fd, IdOf(fd), true);
}

FileHandle CreateForWriting(std::string_view name) {
  const void* where = __builtin_return_address(0);
  std::string path(name);
  // The name is opened as it is, not emptied: it keeps its bytes until the
  // new file takes its place.
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A new name in a folder that exists, not a dangling link: written
    // beside it. Every failure is that of opening the name itself.
    if (errno == ENOENT && FolderOfNameExists(name) && !IsSymbolicLink(path)) {
      FileHandle file = CreateBeside(name, path, -1, nullptr, where);
      if (IsOpen(file)) return file;
    }
    return CreateInPlace(name, where);
  }
  FileId id = IdOf(fd);
  RaiseWhenHeld(fd, id, name, where);
  struct stat st;
  std::string target;
  struct stat final_st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
      FinalPath(name, target) && stat(target.c_str(), &final_st) == 0 &&
      final_st.st_dev == st.st_dev && final_st.st_ino == st.st_ino) {
    FileHandle file = CreateBeside(name, target, fd, &st, where);
    if (IsOpen(file)) return file;
  }
  // A device, a pipe, a file of several links: written in place, and
  // emptied only once it is ours.
  if (id.regular && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    RaiseOsError(error, name, where);
  }
  return WrittenInPlace(fd, id, name, where);
}

void FinishWriting(FileHandle file) {
  const void* where = __builtin_return_address(0);
  int fd = static_cast<int>(file.value);
  WrittenFile* w = WrittenFileOf(fd);
  if (w == nullptr || !w->temporary_exists) {
    if (w != nullptr) ClearWrittenFile(*w);
    Close(file);
    return;
  }
  if (fsync(fd) != 0) RaiseOsError(errno, "", where);
  w->fd = -1;
  Release(fd);
  if (close(fd) != 0) RaiseOsError(errno, "", where);
  w->finished = true;
}

namespace {

// The modification time of `st` in nanoseconds.
std::int64_t TimeOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

// The folder of `path`, as a name that opens it.
std::string FolderOf(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

sigset_t saved_interruptions;

}  // namespace

std::string TemporaryPathOf(std::string_view name) {
  return TemporaryPathFor(name, LastPathPart(name));
}

void HoldInterruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kInterruptions) sigaddset(&set, signal_number);
  sigprocmask(SIG_BLOCK, &set, &saved_interruptions);
}

void LetInterruptionsGo() {
  sigprocmask(SIG_SETMASK, &saved_interruptions, nullptr);
}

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
    file.replaces = w.held >= 0;
    struct stat st;
    if (file.replaces && fstat(w.held, &st) == 0) file.old_time = TimeOf(st);
    waiting.push_back(std::move(file));
  }
  return waiting;
}

// rename(2) replaces a file that this run holds open.
void LetGoOfOldFiles() {}

Placing PutInPlace(const std::string& temporary, const std::string& target,
                   bool replaces, const std::string& old_as) {
  Placing placing;
  if (replaces && !old_as.empty()) {
    unlink(old_as.c_str());
    placing.old_kept = link(target.c_str(), old_as.c_str()) == 0;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    placing.error = errno;
    if (placing.old_kept) unlink(old_as.c_str());
    placing.old_kept = false;
  }
  return placing;
}

void MarkPlaced(int slot) { written_files[slot].temporary_exists = 0; }

void EndPlacing() {
  for (WrittenFile& w : written_files) {
    if (!w.used || !w.finished) continue;
    if (w.held >= 0) {
      Release(w.held);
      close(w.held);
    }
    ClearWrittenFile(w);
  }
}

int Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int MakeCopy(const std::string& from, const std::string& copy) {
  unlink(copy.c_str());
  if (link(from.c_str(), copy.c_str()) == 0) return 0;
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return errno;
  int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  int error = 0;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    struct iovec iov = {buffer, static_cast<std::size_t>(n)};
    if (!WriteVector(out, &iov, 1)) {
      error = errno;
      break;
    }
  }
  struct stat st;
  if (error == 0 && fstat(in, &st) == 0) (void)!fchmod(out, st.st_mode & 07777);
  if (error == 0 && fsync(out) != 0) error = errno;
  if (close(out) != 0 && error == 0) error = errno;
  close(in);
  if (error != 0) unlink(copy.c_str());
  return error;
}

void RemoveFile(const std::string& name) { unlink(name.c_str()); }

bool NameTaken(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

bool IsPlainFile(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileHandle OpenToCompare(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  return {fd};
}

void ForceFoldersOf(const std::vector<std::string>& names) {
  std::vector<std::string> folders;
  for (const std::string& name : names) folders.push_back(FolderOf(name));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    (void)fsync(fd);
    close(fd);
  }
}

void RaiseError(int error, std::string_view name, const void* where) {
  RaiseOsError(error, name, where);
}

bool IsHeldOpen(std::string_view name) {
  std::string path(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return IsHeldHere({st.st_dev, st.st_ino, S_ISREG(st.st_mode)});
}

std::optional<std::int64_t> ModificationTime(FileHandle file) {
  struct stat st;
  if (fstat(static_cast<int>(file.value), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return TimeOf(st);
}

FileHandle CreateScratchFile() {
  const void* where = __builtin_return_address(0);
  const char* folder = getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  path += "corvane-XXXXXX";
  // A new file (O_EXCL), mode 0600, whose name is let go at once: the file
  // lives while it is open, and nothing is left to remove on any ending.
  int fd = mkstemp(path.data());
  if (fd < 0) RaiseOsError(errno, path, where);
  if (unlink(path.c_str()) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    const int error = errno;
    unlink(path.c_str());
    close(fd);
    RaiseOsError(error, path, where);
  }
  return {fd};
}

NameKind KindOfName(std::string_view name) {
  std::string path(name);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR || path.empty()
               ? NameKind::kMissing
               : NameKind::kOther;
  }
  return S_ISDIR(st.st_mode) ? NameKind::kFolder : NameKind::kOther;
}

void DiscardWrittenFiles() {
  InterruptionsHeld interruptions;
  for (WrittenFile& w : written_files) {
    if (!w.used) continue;
    for (int fd : {w.fd, w.held}) {
      if (fd < 0) continue;
      Release(fd);
      close(fd);
    }
    if (w.temporary_exists) unlink(w.temporary);
    ClearWrittenFile(w);
  }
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

void WriteStandardError(std::string_view first, std::string_view second) {
  (void)WriteBoth(STDERR_FILENO, first, second);
}

ConsoleText ConsoleTextOf(StandardStream stream) {
#ifdef __EMSCRIPTEN__
  // WebAssembly's standard streams say they are terminals whatever they
  // are (its file system for Node.js marks them so), and its locale is
  // UTF-8 unless told otherwise: the page and the tests read the bytes.
  (void)stream;
  return ConsoleText::kBytes;
#else
  const int fd =
      stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  if (isatty(fd) != 1) return ConsoleText::kBytes;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* locale = std::getenv(variable);
    if (locale != nullptr && *locale != '\0') {
      return LocaleIsUtf8(locale) ? ConsoleText::kUtf8 : ConsoleText::kBytes;
    }
  }
  return ConsoleText::kBytes;
#endif
}

void WriteConsoleWide(StandardStream stream, std::u16string_view) {
  // No stream is a console of this kind here (ConsoleTextOf).
  if (stream == StandardStream::kOutput) {
    RaiseOsError(ENOTTY, "", __builtin_return_address(0));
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
  // An interruption removes the temporary files first. One that the
  // process was started to ignore stays ignored.
  for (int signal_number : kInterruptions) {
    struct sigaction action = {};
    if (sigaction(signal_number, nullptr, &action) != 0 ||
        action.sa_handler == SIG_IGN) {
      continue;
    }
    action = {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (int other : kInterruptions) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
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

}  // namespace corvane::platform
