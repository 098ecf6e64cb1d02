#include "general/channels.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

// Start of the program image, provided by the linker.
extern "C" const char __executable_start[];

namespace {

constexpr std::size_t kBufferSize = kChannelBufferSize;
constexpr char kCtrlZ = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kUnknown = ~std::size_t{0};

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool regular = false;
};

struct InputChannel {
  std::string name;
  int fd = -1;
  FileId id;
  std::size_t pos = 0;   // next unread byte of `buffer`
  std::size_t size = 0;  // bytes held in `buffer`
  // Where the input ends in `buffer`: the Ctrl-Z that ends it, or `size`.
  std::size_t end = 0;
  // The next CR and the next LF at or after `pos` in `buffer`, `end` when
  // there is none, kUnknown when not looked for since the buffer was filled.
  // Each is looked for again only once a line has gone past it, so a file
  // without one of them is searched for it once a buffer.
  std::size_t next_cr = 0;
  std::size_t next_lf = 0;
  bool physical_end = false;
  // The file offset of `buffer`'s first byte.
  std::uint64_t offset = 0;
  // Every Ctrl-Z in front of this offset is an ordinary byte: a byte other
  // than Ctrl-Z, CR and LF stands behind it.
  std::uint64_t text_until = 0;
  // Bytes that deciding a Ctrl-Z read past `buffer` from an input that
  // cannot go back (a device or a pipe): they are read from here first.
  std::string ahead;
  std::size_t ahead_pos = 0;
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

[[noreturn]] void Throw(int code, bool os_number, const void* where) {
  auto offset = reinterpret_cast<std::uintptr_t>(where) -
                reinterpret_cast<std::uintptr_t>(__executable_start);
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

// True for the bytes that may follow the Ctrl-Z that ends the input: an
// end-of-file mark may stand alone, repeated, or after the last line end.
bool IsEndMarkByte(char c) { return c == kCtrlZ || c == kCr || c == kLf; }

// The place of the first byte of `text` that is no end-mark byte, or npos.
std::size_t FindText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsEndMarkByte(text[i])) return i;
  }
  return std::string_view::npos;
}

// Reads up to `most` bytes of the input file into `to`; 0 at its end.
std::size_t ReadInputBytes(InputChannel& in, char* to, std::size_t most) {
  for (;;) {
    ssize_t n = read(in.fd, to, most);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) RaiseOsError(errno, in.name);
  }
}

// True when nothing but end-mark bytes follows `buffer` in the input, read
// on to its end. Otherwise records where the first other byte stands in
// `text_until`. A regular file is read on and then put back where it was;
// the bytes read on from any other input are kept in `ahead`, to be read
// from there.
bool NothingButEndMarksFollow(InputChannel& in) {
  std::uint64_t at = in.offset + in.size;  // the offset of the next byte
  std::string_view kept(in.ahead);
  kept.remove_prefix(in.ahead_pos);
  if (std::size_t text = FindText(kept); text != std::string_view::npos) {
    in.text_until = at + text;
    return false;
  }
  at += kept.size();
  if (in.physical_end) return true;
  if (in.id.regular) {
    off_t back = lseek(in.fd, 0, SEEK_CUR);
    if (back < 0) RaiseOsError(errno, in.name);
    char chunk[4096];
    bool text_follows = false;
    for (std::size_t n; (n = ReadInputBytes(in, chunk, sizeof chunk)) > 0;
         at += n) {
      std::size_t text = FindText(std::string_view(chunk, n));
      if (text != std::string_view::npos) {
        in.text_until = at + text;
        text_follows = true;
        break;
      }
    }
    if (lseek(in.fd, back, SEEK_SET) < 0) RaiseOsError(errno, in.name);
    return !text_follows;
  }
  for (;;) {
    char chunk[4096];
    std::size_t n = ReadInputBytes(in, chunk, sizeof chunk);
    if (n == 0) {
      in.physical_end = true;
      return true;
    }
    in.ahead.append(chunk, n);
    std::size_t text = FindText(std::string_view(chunk, n));
    if (text != std::string_view::npos) {
      in.text_until = at + text;
      return false;
    }
    at += n;
  }
}

// The place in `buffer` where the input ends: the first Ctrl-Z that only
// end-mark bytes follow to the end of the input, or `size`. Every other
// Ctrl-Z is a byte of its line. Each byte is looked at a bounded number of
// times, however many Ctrl-Z stand together.
std::size_t InputEndInBuffer(InputChannel& in) {
  std::string_view held(in.buffer, in.size);
  for (std::size_t from = 0;;) {
    std::size_t ctrl_z = held.find(kCtrlZ, from);
    if (ctrl_z == std::string_view::npos) return in.size;
    from = ctrl_z + 1;
    if (in.offset + ctrl_z < in.text_until) continue;
    std::size_t text = FindText(held.substr(from));
    if (text != std::string_view::npos) {
      in.text_until = in.offset + from + text;
      continue;
    }
    if (NothingButEndMarksFollow(in)) return ctrl_z;
  }
}

// Fills the input buffer when it is used up; false at the end of the input.
bool FillInput(InputChannel& in) {
  if (in.pos < in.end) return true;
  if (in.end < in.size || in.physical_end) return false;
  in.offset += in.size;
  in.pos = in.size = in.end = 0;
  if (in.ahead_pos < in.ahead.size()) {
    std::size_t n = std::min(kBufferSize, in.ahead.size() - in.ahead_pos);
    std::memcpy(in.buffer, in.ahead.data() + in.ahead_pos, n);
    in.ahead_pos += n;
    if (in.ahead_pos == in.ahead.size()) {
      in.ahead.clear();
      in.ahead_pos = 0;
    }
    in.size = n;
  } else if (!in.physical_end) {
    in.size = ReadInputBytes(in, in.buffer, kBufferSize);
  }
  if (in.size == 0) {
    in.physical_end = true;
    return false;
  }
  in.end = InputEndInBuffer(in);
  in.next_cr = in.next_lf = kUnknown;
  return in.end > 0;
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

// The place of `c` at or after `pos` in the input's buffer, or `end`. The
// C library's memchr looks at many bytes a step.
std::size_t FindInBuffer(const InputChannel& in, char c) {
  const void* found = std::memchr(in.buffer + in.pos, c, in.end - in.pos);
  return found ? static_cast<const char*>(found) - in.buffer : in.end;
}

// The place of the next CR or LF at or after `pos`, or `end`.
std::size_t NextLineEnd(InputChannel& in) {
  if (in.next_cr < in.pos || in.next_cr == kUnknown) {
    in.next_cr = FindInBuffer(in, kCr);
  }
  if (in.next_lf < in.pos || in.next_lf == kUnknown) {
    in.next_lf = FindInBuffer(in, kLf);
  }
  return std::min(in.next_cr, in.next_lf);
}

}  // namespace

void RaiseOsError(int error, std::string_view name) {
  const void* where = __builtin_return_address(0);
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

void RaiseIoError(int code) { Throw(code, false, __builtin_return_address(0)); }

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
  in.pos = in.size = in.end = 0;
  in.physical_end = false;
  in.offset = in.text_until = 0;
  in.ahead.clear();
  in.ahead_pos = 0;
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
  if (!FillInput(in)) return {{}, true};

  in.line.clear();
  for (;;) {
    const char* start = in.buffer + in.pos;
    std::string_view rest(start, in.end - in.pos);
    // The line ends at the first CR or LF, or where the input ends.
    std::size_t length = NextLineEnd(in) - in.pos;
    if (length < rest.size()) {
      const bool cr = rest[length] == kCr;
      in.pos += length + 1;
      // A line that lies whole in the buffer, with the LF of its CR LF in
      // it too, is handed out in place.
      if (in.line.empty() && (!cr || in.pos < in.end)) {
        if (cr && in.buffer[in.pos] == kLf) ++in.pos;
        return {{start, length}, false};
      }
      in.line.append(start, length);
      if (cr && FillInput(in) && in.buffer[in.pos] == kLf) ++in.pos;
      return {in.line, false};
    }
    in.line.append(start, rest.size());
    in.pos = in.end;
    if (!FillInput(in)) return {in.line, false};
  }
}

std::string_view ReadNextBlock() {
  InputChannel& in = channels.input;
  if (in.fd < 0) RaiseIoError(kNotOpenForReading);
  if (!FillInput(in)) return {};
  std::string_view block(in.buffer + in.pos, in.end - in.pos);
  in.pos = in.end;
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
  channel.used =
      static_cast<std::size_t>(end - channel.buffer) + kLineEnd.size();
}

void CloseInput() {
  InputChannel& in = channels.input;
  if (in.fd < 0) return;
  int fd = in.fd;
  in.fd = -1;
  in.line = std::string();
  in.ahead = std::string();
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
  for (int* fd :
       {&channels.input.fd, &channels.output.fd, &channels.side_file.fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  channels.input.line = std::string();
  channels.input.ahead = std::string();
  channels.output.used = 0;
  channels.side_file.used = 0;
  channels.side_file_created = false;
}
