#include "general/channels.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "general/platform.h"

namespace {

constexpr std::size_t kBufferSize = kChannelBufferSize;
constexpr char kCtrlZ = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr std::string_view kLineEnd = "\r\n";

struct InputChannel {
  std::string name;
  FileHandle file;
  std::size_t pos = 0;     // next unread byte of `buffer`
  std::size_t size = 0;    // bytes held in `buffer`
  std::size_t ctrl_z = 0;  // the first Ctrl-Z in `buffer`, or `size`
  bool physical_end = false;
  std::string line;  // the last line read, when it did not lie in `buffer`
  char buffer[kBufferSize];
};

struct OutputChannel {
  std::string name;
  FileHandle file;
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

// A name that the system can hand to the OS: no NUL byte inside.
bool IsUsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

void Flush(OutputChannel& channel) {
  if (channel.used == 0) return;
  std::size_t used = channel.used;
  channel.used = 0;
  WriteAll(channel.file, std::string_view(channel.buffer, used));
}

void Append(OutputChannel& channel, std::string_view text) {
  std::memcpy(channel.buffer + channel.used, text.data(), text.size());
  channel.used += text.size();
}

void WriteBuffered(OutputChannel& channel, std::string_view text) {
  if (!IsOpen(channel.file)) RaiseIoError(kNotOpenForWriting);
  if (channel.used + text.size() + kLineEnd.size() > kBufferSize) {
    Flush(channel);
    if (text.size() + kLineEnd.size() > kBufferSize) {
      WriteAll(channel.file, text, kLineEnd);
      return;
    }
  }
  Append(channel, text);
  Append(channel, kLineEnd);
}

// Fails, before the file is changed, on a file that another channel or
// another program holds open: by whatever name, links included.
void CreateWriteChannel(OutputChannel& channel, std::string_view name) {
  channel.name.assign(name);
  if (!IsUsableName(name)) RaiseIoError(kInvalidFilename);
  channel.file = CreateForWriting(name);
  channel.used = 0;
}

void CloseWriteChannel(OutputChannel& channel) {
  if (!IsOpen(channel.file)) return;
  Flush(channel);
  FileHandle file = channel.file;
  channel.file = {};
  Close(file);
}

// Fills the input buffer when it is used up; false at the physical end.
bool FillInput(InputChannel& in) {
  if (in.pos < in.size) return true;
  if (in.physical_end) return false;
  in.pos = in.size = 0;
  std::size_t n = ReadSome(in.file, in.buffer, kBufferSize);
  if (n == 0) {
    in.physical_end = true;
    return false;
  }
  in.size = n;
  // Looked for once per buffer rather than once per line: no line reads
  // past it, so it stays the first one at or after `pos`.
  const void* ctrl_z = std::memchr(in.buffer, kCtrlZ, in.size);
  in.ctrl_z = ctrl_z ? static_cast<const char*>(ctrl_z) - in.buffer : in.size;
  return true;
}

}  // namespace

void RaiseIoError(int code) {
  throw IoError{code, false, CodeOffset(__builtin_return_address(0))};
}

bool InputExists(std::string_view name) {
  return IsUsableName(name) && CanOpenForReading(name);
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
  in.file = OpenForReading(name);
  in.pos = in.size = 0;
  in.physical_end = false;
}

void CreateOutput(std::string_view name) {
  CreateWriteChannel(channels.output, name);
}

void CreateSideFile(std::string_view name) {
  channels.side_file_created = true;
  CreateWriteChannel(channels.side_file, name);
}

bool SideFileCreated() { return channels.side_file_created; }

LineRead ReadNextLine() {
  InputChannel& in = channels.input;
  if (!IsOpen(in.file)) RaiseIoError(kNotOpenForReading);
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
  if (!IsOpen(in.file)) RaiseIoError(kNotOpenForReading);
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
      WriteStandardOutput(text, kLineEnd);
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
  if (!IsOpen(channel.file)) RaiseIoError(kNotOpenForWriting);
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
  if (!IsOpen(in.file)) return;
  FileHandle file = in.file;
  in.file = {};
  in.line = std::string();
  Close(file);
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
  while (ReadStandardInputByte(c)) {
    if (c == kCtrlZ) {
      UnreadStandardInputByte();
      return;
    }
    if (c == kLf) return;
    if (c == kCr) {
      // Take a LF that follows at once, without waiting for one.
      if (IsStandardInputByteWaiting() && ReadStandardInputByte(c) &&
          c != kLf) {
        UnreadStandardInputByte();
      }
      return;
    }
  }
}

void ResetChannels() {
  for (FileHandle* file : {&channels.input.file, &channels.output.file,
                           &channels.side_file.file}) {
    if (IsOpen(*file)) CloseQuietly(*file);
    *file = {};
  }
  channels.input.line = std::string();
  channels.output.used = 0;
  channels.side_file.used = 0;
  channels.side_file_created = false;
}
