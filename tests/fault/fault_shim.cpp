// A test-only library that the fault tests put in front of the C library
// with LD_PRELOAD, to break one file at a chosen moment of a run.
//
// CORVANE_SHIM_FILE names the file; it is recognised by device and inode,
// whatever name the program opens it by. CORVANE_SHIM_ACTION says what
// happens to it:
//   unlink  when a descriptor of the file from which bytes were read is
//   rename  closed (the scan of the input is over): the file is removed,
//   chmod   moved to CORVANE_SHIM_FILE ".aside", or loses every permission.
//   hold    at the first write to the file: creates CORVANE_SHIM_HELD, then
//           waits until CORVANE_SHIM_RELEASE exists (at most 60 s).
#include <dlfcn.h>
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
};

Watch watch;

const char* Env(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? value : "";
}

bool IsAction(const char* action) {
  return std::strcmp(Env("CORVANE_SHIM_ACTION"), action) == 0;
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

// Marks `fd` when it was opened on the watched file.
int Opened(int fd) {
  Prepare();
  if (fd < 0 || fd >= kMaxFd || !watch.known) return fd;
  struct stat st;
  watch.watched[fd] =
      fstat(fd, &st) == 0 && st.st_dev == watch.dev && st.st_ino == watch.ino;
  watch.read_from[fd] = false;
  return fd;
}

bool IsWatched(int fd) { return fd >= 0 && fd < kMaxFd && watch.watched[fd]; }

void Read(int fd, ssize_t n) {
  if (n > 0 && IsWatched(fd)) watch.read_from[fd] = true;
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
  if (watch.done || !IsWatched(fd) || !IsAction("hold")) return;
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
  return Opened(real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return Opened(real(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return Opened(real(dir, path, flags, mode));
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return Opened(real(dir, path, flags, mode));
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  ssize_t n = real(fd, buffer, count);
  Read(fd, n);
  return n;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  ssize_t n = real(fd, buffer, count, offset);
  Read(fd, n);
  return n;
}

ssize_t readv(int fd, const struct iovec* iov, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("readv");
  ssize_t n = real(fd, iov, count);
  Read(fd, n);
  return n;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  HoldBeforeWrite(fd);
  return real(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  HoldBeforeWrite(fd);
  return real(fd, iov, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static auto real =
      Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  HoldBeforeWrite(fd);
  return real(fd, buffer, count, offset);
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  bool scanned = IsWatched(fd) && watch.read_from[fd];
  if (fd >= 0 && fd < kMaxFd) watch.watched[fd] = watch.read_from[fd] = false;
  int result = real(fd);
  if (scanned && !watch.done) BreakFileAfterScan();
  return result;
}

}  // extern "C"
