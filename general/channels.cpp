#include "general/channels.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#ifdef CORVANE_HAVE_EXECUTABLE_START
// Start of the program image, provided by the linker.
extern "C" const char __executable_start[];
// The code address a failure is raised from: where the caller goes on.
#define CORVANE_CALLER_ADDRESS() __builtin_return_address(0)
#else
// No image start to count from (WebAssembly keeps its code out of the
// address space): the report gives address 0.
#define CORVANE_CALLER_ADDRESS() nullptr
#endif

namespace {

constexpr std::size_t kBufferSize = kChannelBufferSize;
constexpr char kCtrlZ = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr std::string_view kLineEnd = "\r\n";

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool regular = false;
};

struct InputChannel {
  std::string name;
  int fd = -1;
  FileId id;
  std::size_t pos = 0;     // next unread byte of `buffer`
  std::size_t size = 0;    // bytes held in `buffer`
  std::size_t ctrl_z = 0;  // the first Ctrl-Z in `buffer`, or `size`
  bool physical_end = false;
  std::string line;  // the last line read, when it did not lie in `buffer`
  char buffer[kBufferSize];
};

struct OutputChannel {
  std::string name;
  int fd = -1;
  FileId id;
  std::size_t used = 0;
  char buffer[kBufferSize];
};

// The whole I/O state of a run: the three channels and the side-file flag.
struct Channels {
  InputChannel input;
  OutputChannel output;
  OutputChannel side_file;
  bool side_file_created = false;
};

Channels channels;

[[noreturn]] void Throw(int code, bool os_number,
                        [[maybe_unused]] const void* where) {
  std::uintptr_t offset = 0;
#ifdef CORVANE_HAVE_EXECUTABLE_START
  offset = reinterpret_cast<std::uintptr_t>(where) -
           reinterpret_cast<std::uintptr_t>(__executable_start);
#endif
  throw IoError{code, os_number, static_cast<std::uint32_t>(offset)};
}

bool FolderOfNameExists(std::string_view name) {
  std::size_t slash = name.find_last_of('/');
  if (slash == std::string_view::npos) return true;
  std::string folder(name.substr(0, slash == 0 ? 1 : slash));
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name that the system can hand to the OS: no NUL byte inside.
bool IsUsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

FileId IdOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

bool IsSameFile(const FileId& a, const FileId& b) {
  return a.regular && b.regular && a.dev == b.dev && a.ino == b.ino;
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
bool WriteAll(int fd, struct iovec* iov, int count) {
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

bool WriteAll(int fd, std::string_view a, std::string_view b = {}) {
  struct iovec iov[2] = {{const_cast<char*>(a.data()), a.size()},
                         {const_cast<char*>(b.data()), b.size()}};
  return WriteAll(fd, iov, 2);
}

void Flush(OutputChannel& channel) {
  if (channel.used == 0) return;
  std::size_t used = channel.used;
  channel.used = 0;
  if (!WriteAll(channel.fd, std::string_view(channel.buffer, used))) {
    RaiseOsError(errno, channel.name);
  }
}

void Append(OutputChannel& channel, std::string_view text) {
  std::memcpy(channel.buffer + channel.used, text.data(), text.size());
  channel.used += text.size();
}

void WriteBuffered(OutputChannel& channel, std::string_view text) {
  if (channel.fd < 0) RaiseIoError(kNotOpenForWriting);
  if (channel.used + text.size() + kLineEnd.size() > kBufferSize) {
    Flush(channel);
    if (text.size() + kLineEnd.size() > kBufferSize) {
      if (!WriteAll(channel.fd, text, kLineEnd)) {
        RaiseOsError(errno, channel.name);
      }
      return;
    }
  }
  Append(channel, text);
  Append(channel, kLineEnd);
}

void CreateWriteChannel(OutputChannel& channel, std::string_view name,
                        const OutputChannel& other) {
  channel.name.assign(name);
  if (!IsUsableName(name)) RaiseIoError(kInvalidFilename);
  int fd = open(channel.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY,
                0666);
  if (fd < 0) RaiseOsError(errno, name);
  FileId id = IdOf(fd);
  // No channel may write a file that another channel holds open: the file
  // is compared, not the name, so links and other spellings are caught.
  bool held = (channels.input.fd >= 0 && IsSameFile(id, channels.input.id)) ||
              (other.fd >= 0 && IsSameFile(id, other.id)) ||
              !TryLock(fd, F_WRLCK);
  if (held) {
    close(fd);
    RaiseOsError(EBUSY, name);
  }
  // Truncate only once the file is ours; a device is written, never cut.
  if (id.regular && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    RaiseOsError(error, name);
  }
  channel.fd = fd;
  channel.id = id;
  channel.used = 0;
}

void CloseWriteChannel(OutputChannel& channel) {
  if (channel.fd < 0) return;
  Flush(channel);
  int fd = channel.fd;
  channel.fd = -1;
  if (close(fd) != 0) RaiseOsError(errno, channel.name);
}

// Fills the input buffer when it is used up; false at the physical end.
bool FillInput(InputChannel& in) {
  if (in.pos < in.size) return true;
  if (in.physical_end) return false;
  in.pos = in.size = 0;
  for (;;) {
    ssize_t n = read(in.fd, in.buffer, kBufferSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseOsError(errno, in.name);
    }
    if (n == 0) {
      in.physical_end = true;
      return false;
    }
    in.size = static_cast<std::size_t>(n);
    // Looked for once per buffer rather than once per line: no line reads
    // past it, so it stays the first one at or after `pos`.
    const void* ctrl_z = std::memchr(in.buffer, kCtrlZ, in.size);
    in.ctrl_z = ctrl_z ? static_cast<const char*>(ctrl_z) - in.buffer : in.size;
    return true;
  }
}

// Reads one byte of standard input into `c`; false at its end.
bool ReadStdinByte(char& c) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    if (errno != EINTR) RaiseOsError(errno, "");
  }
}

// Gives a byte back to standard input where it can seek.
void UnreadStdinByte() { (void)lseek(STDIN_FILENO, -1, SEEK_CUR); }

}  // namespace

void RaiseOsError(int error, std::string_view name) {
  const void* where = CORVANE_CALLER_ADDRESS();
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

void RaiseIoError(int code) {
  Throw(code, false, CORVANE_CALLER_ADDRESS());
}

bool InputExists(std::string_view name) {
  if (!IsUsableName(name)) return false;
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

void OpenInput(std::string_view name) {
  InputChannel& in = channels.input;
  in.name.assign(name);
  if (!InputExists(name)) {
    WriteLine(Channel::kStdout, kMissingInputMessage);
    WriteLine(Channel::kStdout, name);
    WriteLine(Channel::kStdout, "");
    WaitForEnter();
    return;
  }
  int fd = open(in.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseOsError(errno, name);
  if (!TryLock(fd, F_RDLCK)) {
    close(fd);
    RaiseOsError(EBUSY, name);
  }
  in.fd = fd;
  in.id = IdOf(fd);
  in.pos = in.size = 0;
  in.physical_end = false;
}

void CreateOutput(std::string_view name) {
  CreateWriteChannel(channels.output, name, channels.side_file);
}

void CreateSideFile(std::string_view name) {
  channels.side_file_created = true;
  CreateWriteChannel(channels.side_file, name, channels.output);
}

bool SideFileCreated() { return channels.side_file_created; }

LineRead ReadNextLine() {
  InputChannel& in = channels.input;
  if (in.fd < 0) RaiseIoError(kNotOpenForReading);
  if (!FillInput(in) || in.buffer[in.pos] == kCtrlZ) return {{}, true};

  in.line.clear();
  for (;;) {
    const char* start = in.buffer + in.pos;
    // The line ends at the first CR or at the Ctrl-Z, whichever comes first.
    std::size_t before_ctrl_z = in.ctrl_z - in.pos;
    const char* cr =
        static_cast<const char*>(std::memchr(start, kCr, before_ctrl_z));
    if (cr) {
      std::size_t length = cr - start;
      in.pos += length + 1;
      // A line that lies whole in the buffer, with its LF in it too, is
      // handed out in place.
      if (in.line.empty() && in.pos < in.size) {
        if (in.buffer[in.pos] == kLf) ++in.pos;
        return {{start, length}, false};
      }
      in.line.append(start, length);
      if (FillInput(in) && in.buffer[in.pos] == kLf) ++in.pos;
      return {in.line, false};
    }
    if (in.ctrl_z < in.size) {
      // The Ctrl-Z ends the line and the input; it stays unread.
      in.pos = in.ctrl_z;
      if (in.line.empty()) return {{start, before_ctrl_z}, false};
      in.line.append(start, before_ctrl_z);
      return {in.line, false};
    }
    in.line.append(start, before_ctrl_z);
    in.pos = in.size;
    if (!FillInput(in)) return {in.line, false};
  }
}

std::string_view ReadNextBlock() {
  InputChannel& in = channels.input;
  if (in.fd < 0) RaiseIoError(kNotOpenForReading);
  if (!FillInput(in) || in.pos >= in.ctrl_z) return {};
  std::string_view block(in.buffer + in.pos, in.ctrl_z - in.pos);
  // At a Ctrl-Z this stops in front of it, which every later read then
  // finds first.
  in.pos = in.ctrl_z;
  return block;
}

void WriteLine(Channel channel, std::string_view text) {
  switch (channel) {
    case Channel::kOutput:
      WriteBuffered(channels.output, text);
      return;
    case Channel::kSideFile:
      WriteBuffered(channels.side_file, text);
      return;
    case Channel::kStdout:
      if (!WriteAll(STDOUT_FILENO, text, kLineEnd)) RaiseOsError(errno, "");
      return;
  }
}

char* OutputLineRoom(std::size_t length) {
  char* room = OutputRoom(length);
  if (room != nullptr) EndOutputLine(room + length);
  return room;
}

char* OutputRoom(std::size_t most) {
  OutputChannel& channel = channels.output;
  if (channel.fd < 0) RaiseIoError(kNotOpenForWriting);
  if (most + kLineEnd.size() > kBufferSize) return nullptr;
  if (channel.used + most + kLineEnd.size() > kBufferSize) Flush(channel);
  return channel.buffer + channel.used;
}

void EndOutputLine(char* end) {
  OutputChannel& channel = channels.output;
  std::memcpy(end, kLineEnd.data(), kLineEnd.size());
  channel.used = static_cast<std::size_t>(end - channel.buffer) + kLineEnd.size();
}

void CloseInput() {
  InputChannel& in = channels.input;
  if (in.fd < 0) return;
  int fd = in.fd;
  in.fd = -1;
  in.line = std::string();
  if (close(fd) != 0) RaiseOsError(errno, in.name);
}

void CloseChannels() {
  CloseInput();
  CloseWriteChannel(channels.output);
  if (channels.side_file_created) CloseWriteChannel(channels.side_file);
}

void WaitForEnter() {
  WriteLine(Channel::kStdout, "");
  WriteLine(Channel::kStdout, kPausePrompt);
  char c;
  while (ReadStdinByte(c)) {
    if (c == kCtrlZ) {
      UnreadStdinByte();
      return;
    }
    if (c == kLf) return;
    if (c == kCr) {
      // Take a LF that follows at once, without waiting for one.
      struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
      if (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) &&
          ReadStdinByte(c) && c != kLf) {
        UnreadStdinByte();
      }
      return;
    }
  }
}

void ResetChannels() {
  for (int* fd : {&channels.input.fd, &channels.output.fd,
                  &channels.side_file.fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  channels.input.line = std::string();
  channels.output.used = 0;
  channels.side_file.used = 0;
  channels.side_file_created = false;
}
