// A test-only library that the fault tests put in front of the C library
// with LD_PRELOAD, to break one file at a chosen moment of a run.
//
// CORVANE_SHIM_FILE names the file; it is recognised by device and inode,
// whatever name the program opens it by. CORVANE_SHIM_ACTION says what
// happens to it:
//   unlink  when a descriptor of the file from which bytes were read is
//   rename  closed (the scan of the input is over): the file is removed,
//   chmod   moved to CORVANE_SHIM_FILE ".aside", or loses every permission.
//   hold    at the first write to the file, or to the temporary file the
//           program writes in its place: creates CORVANE_SHIM_HELD, then
//           waits until CORVANE_SHIM_RELEASE exists (at most 60 s).
//
// Other actions break the files whose last path part is CORVANE_SHIM_NAME
// (such as a temporary file that does not exist before the run), failing
// with the error number CORVANE_SHIM_ERRNO (EIO when not set):
//   fail-write   every write once CORVANE_SHIM_AFTER bytes (0 when not set)
//                have been written to it;
//   fail-fsync   fsync and fdatasync;
//   fail-close   close, after the descriptor is closed;
//   fail-rename  rename, renameat and renameat2 of it to another name;
//   fail-read    every read once a descriptor that read from it has been
//                closed (the scan of the input is over).
//   fail-link    link and linkat of any file, as on a file system without
//                hard links (CORVANE_SHIM_NAME is not needed).
// Actions joined by "+" happen together ("fail-link+fail-write").
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFd = 1024;

struct Watch {
  bool ready = false;
  bool known = false;  // the file existed when first looked for
  dev_t dev = 0;
  ino_t ino = 0;
  bool done = false;  // the action has happened
  bool watched[kMaxFd] = {};
  bool read_from[kMaxFd] = {};
  bool named[kMaxFd] = {};  // opened by CORVANE_SHIM_NAME
  long long written = 0;    // bytes written to named files
  bool named_read[kMaxFd] = {};
  bool named_scanned = false;  // a named descriptor that read was closed
};

Watch watch;

const char* Env(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? value : "";
}

bool IsAction(const char* action) {
  const std::size_t length = std::strlen(action);
  for (const char* part = Env("CORVANE_SHIM_ACTION"); *part != '\0';) {
    const char* end = std::strchr(part, '+');
    const std::size_t part_length = end != nullptr
                                        ? static_cast<std::size_t>(end - part)
                                        : std::strlen(part);
    if (part_length == length && std::strncmp(part, action, length) == 0) {
      return true;
    }
    if (end == nullptr) break;
    part = end + 1;
  }
  return false;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Prepare() {
  if (watch.ready) return;
  watch.ready = true;
  struct stat st;
  if (stat(Env("CORVANE_SHIM_FILE"), &st) == 0) {
    watch.known = true;
    watch.dev = st.st_dev;
    watch.ino = st.st_ino;
  }
}

const char* LastPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// True when `path` is CORVANE_SHIM_NAME; or, when that is not set, the
// temporary file written in place of CORVANE_SHIM_FILE: ".NAME.corvane-tmp".
bool IsNamed(const char* path) {
  const char* last = LastPart(path);
  if (*Env("CORVANE_SHIM_NAME") != '\0') {
    return std::strcmp(last, Env("CORVANE_SHIM_NAME")) == 0;
  }
  char temporary[4096];
  std::snprintf(temporary, sizeof temporary, ".%s.corvane-tmp",
                LastPart(Env("CORVANE_SHIM_FILE")));
  return *Env("CORVANE_SHIM_FILE") != '\0' && std::strcmp(last, temporary) == 0;
}

// Marks `fd` when it was opened on the watched file, or by the name.
int Opened(int fd, const char* path) {
  Prepare();
  if (fd < 0 || fd >= kMaxFd) return fd;
  watch.named[fd] = IsNamed(path);
  watch.named_read[fd] = false;
  if (!watch.known) return fd;
  struct stat st;
  watch.watched[fd] =
      fstat(fd, &st) == 0 && st.st_dev == watch.dev && st.st_ino == watch.ino;
  watch.read_from[fd] = false;
  return fd;
}

bool IsWatched(int fd) { return fd >= 0 && fd < kMaxFd && watch.watched[fd]; }

bool IsNamedFd(int fd) { return fd >= 0 && fd < kMaxFd && watch.named[fd]; }

int ShimErrno() {
  int error = std::atoi(Env("CORVANE_SHIM_ERRNO"));
  return error > 0 ? error : EIO;
}

// True when a write of `count` bytes to `fd` is to fail; counts the rest.
bool WriteFails(int fd, long long count) {
  if (!IsNamedFd(fd) || !IsAction("fail-write")) return false;
  if (watch.written + count > std::atoll(Env("CORVANE_SHIM_AFTER"))) {
    return true;
  }
  watch.written += count;
  return false;
}

bool SyncFails(int fd) { return IsNamedFd(fd) && IsAction("fail-fsync"); }

bool RenameFails(const char* from) {
  return IsAction("fail-rename") && IsNamed(from);
}

void Read(int fd, ssize_t n) {
  if (n > 0 && IsWatched(fd)) watch.read_from[fd] = true;
  if (n > 0 && IsNamedFd(fd)) watch.named_read[fd] = true;
}

bool ReadFails(int fd) {
  return IsNamedFd(fd) && watch.named_scanned && IsAction("fail-read");
}

void BreakFileAfterScan() {
  const char* name = Env("CORVANE_SHIM_FILE");
  if (IsAction("unlink")) {
    unlink(name);
  } else if (IsAction("rename")) {
    char aside[4096];
    std::snprintf(aside, sizeof aside, "%s.aside", name);
    rename(name, aside);
  } else if (IsAction("chmod")) {
    chmod(name, 0);
  } else {
    return;
  }
  watch.done = true;
}

void HoldBeforeWrite(int fd) {
  if (watch.done || !(IsWatched(fd) || IsNamedFd(fd)) || !IsAction("hold")) {
    return;
  }
  watch.done = true;
  int held =
      open(Env("CORVANE_SHIM_HELD"), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (held >= 0) close(held);
  for (int waited = 0; waited < 6000; ++waited) {
    if (access(Env("CORVANE_SHIM_RELEASE"), F_OK) == 0) return;
    usleep(10000);
  }
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(args, int))
             : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return Opened(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return Opened(real(path, flags, mode), path);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return Opened(real(dir, path, flags, mode), path);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return Opened(real(dir, path, flags, mode), path);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (ReadFails(fd)) {
    errno = ShimErrno();
    return -1;
  }
  ssize_t n = real(fd, buffer, count);
  Read(fd, n);
  return n;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (ReadFails(fd)) {
    errno = ShimErrno();
    return -1;
  }
  ssize_t n = real(fd, buffer, count, offset);
  Read(fd, n);
  return n;
}

ssize_t readv(int fd, const struct iovec* iov, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("readv");
  if (ReadFails(fd)) {
    errno = ShimErrno();
    return -1;
  }
  ssize_t n = real(fd, iov, count);
  Read(fd, n);
  return n;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  HoldBeforeWrite(fd);
  if (WriteFails(fd, static_cast<long long>(count))) {
    errno = ShimErrno();
    return -1;
  }
  return real(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  HoldBeforeWrite(fd);
  long long bytes = 0;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<long long>(iov[i].iov_len);
  if (WriteFails(fd, bytes)) {
    errno = ShimErrno();
    return -1;
  }
  return real(fd, iov, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static auto real =
      Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  HoldBeforeWrite(fd);
  if (WriteFails(fd, static_cast<long long>(count))) {
    errno = ShimErrno();
    return -1;
  }
  return real(fd, buffer, count, offset);
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  if (SyncFails(fd)) {
    errno = ShimErrno();
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  if (SyncFails(fd)) {
    errno = ShimErrno();
    return -1;
  }
  return real(fd);
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  bool scanned = IsWatched(fd) && watch.read_from[fd];
  bool fails = IsNamedFd(fd) && IsAction("fail-close");
  if (IsNamedFd(fd) && watch.named_read[fd]) watch.named_scanned = true;
  if (fd >= 0 && fd < kMaxFd) {
    watch.watched[fd] = watch.read_from[fd] = watch.named[fd] = false;
    watch.named_read[fd] = false;
  }
  int result = real(fd);
  if (scanned && !watch.done) BreakFileAfterScan();
  if (fails && result == 0) {
    errno = ShimErrno();
    return -1;
  }
  return result;
}

int link(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("link");
  if (IsAction("fail-link")) {
    errno = ShimErrno();
    return -1;
  }
  return real(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to,
           int flags) {
  static auto real =
      Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (IsAction("fail-link")) {
    errno = ShimErrno();
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (RenameFails(from)) {
    errno = ShimErrno();
    return -1;
  }
  return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real =
      Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (RenameFails(from)) {
    errno = ShimErrno();
    return -1;
  }
  return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned int flags) {
  static auto real =
      Next<int (*)(int, const char*, int, const char*, unsigned int)>(
          "renameat2");
  if (RenameFails(from)) {
    errno = ShimErrno();
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
