#include "general/channels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "general/bytesearch.h"
#include "general/outputs.h"
#include "general/platform.h"
#include "general/utf8.h"

namespace corvane {

namespace {

constexpr std::size_t kBufferSize = kChannelBufferSize;
constexpr char kCtrlZ = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kUnknown = ~std::size_t{0};

// Runs `operation`, and names a failure that it throws: what it was doing,
// `step`, and the file as the user named it, `file`, where the seam did
// not know them. The failure is thrown on unchanged otherwise.
template <typename Operation>
auto Naming(FailedStep step, std::string_view file, Operation operation) {
  try {
    return operation();
  } catch (IoError& error) {
    if (error.step == FailedStep::kUnknown) error.step = step;
    if (error.file.empty()) error.file = file;
    throw;
  }
}

// The input source of a file that OpenInput opens.
class FileSource final : public InputSource {
 public:
  void Open(std::string_view name) {
    name_ = name;
    file_ = Naming(FailedStep::kRead, name_,
                   [&] { return platform::OpenForReading(name); });
    regular_ = platform::IsRegularFile(file_);
  }

  void Close() {
    platform::FileHandle file = file_;
    file_ = {};
    Naming(FailedStep::kRead, name_, [&] { platform::Close(file); });
  }

  void CloseQuietly() {
    if (platform::IsOpen(file_)) platform::CloseQuietly(file_);
    file_ = {};
  }

  std::size_t ReadSome(char* to, std::size_t most) override {
    return Naming(FailedStep::kRead, name_,
                  [&] { return platform::ReadSome(file_, to, most); });
  }
  bool CanGoBack() const override { return regular_; }
  std::optional<std::int64_t> Time() const {
    return platform::ModificationTime(file_);
  }
  std::uint64_t Position() override {
    return Naming(FailedStep::kRead, name_,
                  [&] { return platform::ReadPosition(file_); });
  }
  void SetPosition(std::uint64_t position) override {
    Naming(FailedStep::kRead, name_,
           [&] { platform::SetReadPosition(file_, position); });
  }

 private:
  platform::FileHandle file_;
  // The name the file was opened by, for naming its failures.
  std::string name_;
  bool regular_ = false;
};

// The source between the channel and the input's own source while the
// input may be UTF-16 (TextReading::kUndecided and kUtf16): an input that
// begins with the UTF-16 mark is handed on as the Windows-1252 bytes of its
// characters, a few KiB of it at a time; any other is handed on as it is.
class Utf16Source final : public InputSource {
 public:
  // Starts reading `inner` from its next byte, with the mark not yet seen.
  void Start(InputSource& inner) {
    inner_ = &inner;
    state_ = State::kUndecided;
    raw_pos_ = raw_size_ = 0;
    inner_end_ = false;
    high_ = 0;
    unmapped = 0;
  }

  // True when the input began with the UTF-16 mark.
  bool IsUtf16() const {
    return state_ == State::kLittleEndian || state_ == State::kBigEndian;
  }

  std::size_t ReadSome(char* to, std::size_t most) override {
    if (state_ == State::kUndecided) Decide();
    if (!IsUtf16()) {
      if (raw_pos_ == raw_size_) return inner_->ReadSome(to, most);
      const std::size_t n = std::min(most, raw_size_ - raw_pos_);
      std::memcpy(to, raw_ + raw_pos_, n);
      raw_pos_ += n;
      return n;
    }
    return Decode(to, most);
  }

  bool CanGoBack() const override { return !IsUtf16() && inner_->CanGoBack(); }
  std::uint64_t Position() override {
    return inner_->Position() - (raw_size_ - raw_pos_);
  }
  void SetPosition(std::uint64_t position) override {
    raw_pos_ = raw_size_ = 0;
    inner_->SetPosition(position);
  }

  // The characters read as '?' that were no '?'.
  std::uint64_t unmapped = 0;

 private:
  enum class State { kUndecided, kPlain, kLittleEndian, kBigEndian };

  // Reads the first two bytes, however few a read hands over, and sees
  // whether they are the mark.
  void Decide() {
    while (raw_size_ < 2 && !inner_end_) {
      const std::size_t n =
          inner_->ReadSome(raw_ + raw_size_, sizeof raw_ - raw_size_);
      if (n == 0) inner_end_ = true;
      raw_size_ += n;
    }
    state_ = State::kPlain;
    if (raw_size_ < 2) return;
    const auto first = static_cast<unsigned char>(raw_[0]);
    const auto second = static_cast<unsigned char>(raw_[1]);
    if (first == 0xFF && second == 0xFE) state_ = State::kLittleEndian;
    if (first == 0xFE && second == 0xFF) state_ = State::kBigEndian;
    if (IsUtf16()) raw_pos_ = 2;
  }

  // Hands on the Windows-1252 byte of the character `code_point`.
  void Put(char* to, std::size_t& n, char32_t code_point) {
    const char byte = Windows1252ByteOf(code_point);
    unmapped += byte == '?' && code_point != U'?';
    to[n++] = byte;
  }

  // The next UTF-16 unit held, or none when fewer than two bytes are left
  // and the inner source has no more.
  bool NextUnit(char16_t& unit) {
    if (raw_size_ - raw_pos_ < 2 && !inner_end_) {
      const std::size_t left = raw_size_ - raw_pos_;
      std::memmove(raw_, raw_ + raw_pos_, left);
      raw_pos_ = 0;
      raw_size_ = left;
      while (raw_size_ < 2 && !inner_end_) {
        const std::size_t n =
            inner_->ReadSome(raw_ + raw_size_, sizeof raw_ - raw_size_);
        if (n == 0) inner_end_ = true;
        raw_size_ += n;
      }
    }
    if (raw_size_ - raw_pos_ < 2) return false;
    const auto a = static_cast<unsigned char>(raw_[raw_pos_]);
    const auto b = static_cast<unsigned char>(raw_[raw_pos_ + 1]);
    raw_pos_ += 2;
    unit = state_ == State::kBigEndian ? static_cast<char16_t>(a << 8 | b)
                                       : static_cast<char16_t>(b << 8 | a);
    return true;
  }

  std::size_t Decode(char* to, std::size_t most) {
    std::size_t n = 0;
    while (n < most) {
      // Once a byte has been handed on, the inner source is read only for
      // what the raw buffer still holds: a pipe is not waited on.
      if (n > 0 && raw_size_ - raw_pos_ < 2 && !inner_end_) break;
      char16_t unit;
      if (!NextUnit(unit)) {
        // The end: a high surrogate left alone, then an odd last byte.
        if (high_ != 0) {
          high_ = 0;
          Put(to, n, 0xFFFD);
        } else if (raw_pos_ < raw_size_) {
          raw_pos_ = raw_size_;
          Put(to, n, 0xFFFD);
        } else {
          break;
        }
        continue;
      }
      const bool is_high = unit >= 0xD800 && unit <= 0xDBFF;
      const bool is_low = unit >= 0xDC00 && unit <= 0xDFFF;
      if (high_ != 0) {
        const char16_t high = high_;
        high_ = 0;
        if (is_low) {
          Put(to, n,
              0x10000 + ((char32_t{high} - 0xD800) << 10) +
                  (char32_t{unit} - 0xDC00));
          continue;
        }
        Put(to, n, 0xFFFD);
        if (n == most) {
          // No room for this unit's byte: it is read again next time.
          raw_pos_ -= 2;
          break;
        }
      }
      if (is_high) {
        high_ = unit;
      } else {
        Put(to, n, is_low ? char32_t{0xFFFD} : char32_t{unit});
      }
    }
    return n;
  }

  InputSource* inner_ = nullptr;
  State state_ = State::kUndecided;
  char raw_[4096];
  std::size_t raw_pos_ = 0;
  std::size_t raw_size_ = 0;
  bool inner_end_ = false;
  char16_t high_ = 0;  // a high surrogate waiting for its low half
};

// The source of the copy of an input that cannot be read twice: the
// scratch file that the scan wrote, read from its start.
class ScratchSource final : public InputSource {
 public:
  void Start(platform::FileHandle file) {
    file_ = file;
    platform::SetReadPosition(file_, 0);
  }
  std::size_t ReadSome(char* to, std::size_t most) override {
    return platform::ReadSome(file_, to, most);
  }
  bool CanGoBack() const override { return true; }
  std::uint64_t Position() override { return platform::ReadPosition(file_); }
  void SetPosition(std::uint64_t position) override {
    platform::SetReadPosition(file_, position);
  }

 private:
  platform::FileHandle file_;
};

// The source of an input that cannot be read twice, as the scan reads it:
// every byte read from it is written to the scratch file as well.
class CopyingSource final : public InputSource {
 public:
  void Start(InputSource& inner, platform::FileHandle copy) {
    inner_ = &inner;
    copy_ = copy;
    at_end_ = false;
  }
  std::size_t ReadSome(char* to, std::size_t most) override {
    const std::size_t n = inner_->ReadSome(to, most);
    if (n == 0) at_end_ = true;
    platform::WriteAll(copy_, std::string_view(to, n));
    return n;
  }
  bool CanGoBack() const override { return false; }
  std::uint64_t Position() override { return 0; }
  void SetPosition(std::uint64_t) override {}

  // Reads the rest of the input into the copy, when not yet at its end.
  void CopyRest() {
    char chunk[4096];
    while (!at_end_) ReadSome(chunk, sizeof chunk);
  }

 private:
  InputSource* inner_ = nullptr;
  platform::FileHandle copy_;
  bool at_end_ = true;
};

// The copy of an input that cannot be read twice: made as the scan reads
// the input, and read in its place by every later opening of the same name
// in the run. It has no name of its own: closing it removes it.
struct InputCopy {
  platform::FileHandle file;
  std::string of_name;               // the input's name
  std::optional<std::int64_t> time;  // the input's modification time
  CopyingSource copying;
  ScratchSource reading;
  bool being_made = false;  // the scan is reading the input through it
};

struct InputChannel {
  // Where the bytes come from while the channel is open; null when closed.
  InputSource* source = nullptr;
  // The source of the file that OpenInput opened.
  FileSource file;
  // Whether `source` reads `file` (through `utf16` or not).
  bool own_file = false;
  // Between the channel and its source while the input may be UTF-16.
  Utf16Source utf16;
  // The copy of an input that cannot be read twice.
  InputCopy copy;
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
  // How the lines are read (TextReading). While it is kUndecided, what the
  // bytes read so far call for: the mark at the input's start, or else the
  // check of every byte up to the input's end, buffer after buffer.
  TextReading reading = TextReading::kWindows1252;
  bool marked = false;
  Utf8Check utf8;
  // The characters that a UTF-8 reading made '?'.
  std::uint64_t unmapped = 0;
  // The modification time of the file that OpenInput opened.
  std::optional<std::int64_t> time;
  char buffer[kBufferSize];
};

struct OutputChannel {
  platform::FileHandle file;
  // The name the channel was created by, for naming its failures.
  std::string name;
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
  Naming(FailedStep::kWrite, channel.name, [&] {
    platform::WriteAll(channel.file, std::string_view(channel.buffer, used));
  });
}

void Append(OutputChannel& channel, std::string_view text) {
  std::memcpy(channel.buffer + channel.used, text.data(), text.size());
  channel.used += text.size();
}

void WriteBuffered(OutputChannel& channel, std::string_view text) {
  if (!platform::IsOpen(channel.file)) RaiseIoError(kNotOpenForWriting);
  if (channel.used + text.size() + kLineEnd.size() > kBufferSize) {
    Flush(channel);
    if (text.size() + kLineEnd.size() > kBufferSize) {
      Naming(FailedStep::kWrite, channel.name,
             [&] { platform::WriteAll(channel.file, text, kLineEnd); });
      return;
    }
  }
  Append(channel, text);
  Append(channel, kLineEnd);
}

// Fails, before the file is changed, on a file that another channel or
// another program holds open: by whatever name, links included.
void CreateWriteChannel(OutputChannel& channel, std::string_view name) {
  channel.name = name;
  Naming(FailedStep::kCreate, name, [&] {
    if (!IsUsableName(name)) RaiseIoError(kInvalidFilename);
    channel.file = platform::CreateForWriting(name);
  });
  channel.used = 0;
}

// Writes out what is buffered and ends the writing; a new file waits to be
// put in place (PutWrittenFilesInPlace).
void FinishWriteChannel(OutputChannel& channel) {
  if (!platform::IsOpen(channel.file)) return;
  Flush(channel);
  platform::FileHandle file = channel.file;
  channel.file = {};
  Naming(FailedStep::kWrite, channel.name,
         [&] { platform::FinishWriting(file); });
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
  const bool regular = in.source->CanGoBack();
  const std::uint64_t back = regular ? in.source->Position() : 0;
  bool text_follows = false;
  for (;;) {
    // Read on in pieces of at most a buffer: a channel built with small
    // buffers (the fuzz targets') also meets the pieces' edges.
    char chunk[std::min<std::size_t>(4096, kBufferSize)];
    std::size_t n = in.source->ReadSome(chunk, sizeof chunk);
    if (n == 0) {
      // A regular file is put back below; nothing is left of any other.
      if (!regular) in.physical_end = true;
      break;
    }
    if (!regular) in.ahead.append(chunk, n);
    std::size_t text = FindText(std::string_view(chunk, n));
    if (text != std::string_view::npos) {
      in.text_until = at + text;
      text_follows = true;
      break;
    }
    at += n;
  }
  if (regular) in.source->SetPosition(back);
  return !text_follows;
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

// Reads on at the input's start until the buffer holds as many bytes as
// the byte order mark, or the input ends: whether it begins with the mark
// is then seen in the first buffer, however few bytes a read hands over.
void HoldInputStart(InputChannel& in) {
  while (in.size > 0 && in.size < kUtf8Mark.size()) {
    std::size_t n =
        in.source->ReadSome(in.buffer + in.size, kBufferSize - in.size);
    if (n == 0) {
      in.physical_end = true;
      return;
    }
    in.size += n;
  }
}

// What a reading other than byte for byte does with a buffer just filled:
// the mark at the input's start is passed over when the input is read as
// UTF-8, and noted while the reading is undecided; without it, the bytes
// up to the input's end go on through the UTF-8 check. A UTF-8 character
// holds no CR, LF or Ctrl-Z, so the input ends and its lines are cut in
// the same places whichever the reading.
void NoteReadText(InputChannel& in) {
  const std::string_view text(in.buffer, in.end);
  if (in.offset == 0 && text.starts_with(kUtf8Mark)) {
    if (in.reading == TextReading::kUtf8) {
      in.pos = kUtf8Mark.size();
      return;
    }
    in.marked = true;
  }
  if (in.reading == TextReading::kUndecided && !in.marked) {
    CheckUtf8(in.utf8, text);
  }
}

// Fills the used-up input buffer anew; false at the end of the input. Kept
// out of line: once a buffer, it would otherwise weigh on every line's read.
[[gnu::noinline]] bool RefillInput(InputChannel& in) {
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
    in.size = in.source->ReadSome(in.buffer, kBufferSize);
  }
  // A UTF-16 input's characters are Windows-1252 bytes once read.
  const bool plain = in.reading == TextReading::kWindows1252 ||
                     in.reading == TextReading::kUtf16;
  if (in.offset == 0 && !plain) HoldInputStart(in);
  if (in.size == 0) {
    in.physical_end = true;
    return false;
  }
  in.end = InputEndInBuffer(in);
  in.next_cr = in.next_lf = kUnknown;
  if (!plain) NoteReadText(in);
  // A buffer that held nothing but the mark is followed by the next one.
  return in.pos < in.end || RefillInput(in);
}

// Fills the input buffer when it is used up; false at the end of the input.
bool FillInput(InputChannel& in) { return in.pos < in.end || RefillInput(in); }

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

// A line as the channel cut it, in the channel's own bytes (the buffer, or
// `line`), which the UTF-8 reading rewrites in place.
struct CutLine {
  char* data;
  std::size_t size;
  bool at_end;
};

// Cuts the next line of the open input: the bytes up to its line end, or
// the empty line at the end, as ReadNextLine gives them byte for byte.
CutLine CutNextLine(InputChannel& in) {
  if (!FillInput(in)) return {nullptr, 0, true};

  in.line.clear();
  for (;;) {
    char* start = in.buffer + in.pos;
    const std::size_t left = in.end - in.pos;
    // The line ends at the first CR or LF, or where the input ends.
    std::size_t length = NextLineEnd(in) - in.pos;
    if (length < left) {
      const bool cr = start[length] == kCr;
      in.pos += length + 1;
      // A line that lies whole in the buffer, with the LF of its CR LF in
      // it too, is handed out in place.
      if (in.line.empty() && (!cr || in.pos < in.end)) {
        if (cr && in.buffer[in.pos] == kLf) ++in.pos;
        return {start, length, false};
      }
      in.line.append(start, length);
      if (cr && FillInput(in) && in.buffer[in.pos] == kLf) ++in.pos;
      return {in.line.data(), in.line.size(), false};
    }
    in.line.append(start, left);
    in.pos = in.end;
    if (!FillInput(in)) return {in.line.data(), in.line.size(), false};
  }
}

}  // namespace

void RaiseIoError(int code) {
  IoError error{code, false, platform::CodeOffset(__builtin_return_address(0))};
  if (code == kInvalidFilename) error.cause = FailureCause::kInvalidName;
  throw error;
}

bool InputExists(std::string_view name) {
  return IsUsableName(name) && platform::CanOpenForReading(name);
}

namespace {

// Closes the copy of an input that cannot be read twice, which removes it.
// Never fails.
void DropInputCopy(InputCopy& copy) {
  if (platform::IsOpen(copy.file)) platform::CloseQuietly(copy.file);
  copy.file = {};
  copy.of_name.clear();
  copy.being_made = false;
}

}  // namespace

void OpenInput(std::string_view name, TextReading reading) {
  InputChannel& in = channels.input;
  if (platform::IsOpen(in.copy.file) && name == in.copy.of_name) {
    // The input was read once and cannot be again: its copy is read.
    in.copy.reading.Start(in.copy.file);
    OpenInputFrom(in.copy.reading, reading);
    in.time = in.copy.time;
    return;
  }
  if (!InputExists(name)) {
    // The channel stays closed: the failure of reading a closed channel.
    IoError error{kNotOpenForReading, false,
                  platform::CodeOffset(__builtin_return_address(0))};
    error.cause = FailureCause::kMissingInput;
    error.step = FailedStep::kRead;
    error.file = name;
    throw error;
  }
  in.file.Open(name);
  if (reading == TextReading::kUndecided && !in.file.CanGoBack()) {
    // A pipe, a FIFO, a terminal: the scan copies what it reads, for the
    // readings that follow it.
    DropInputCopy(in.copy);
    in.copy.file = platform::CreateScratchFile();
    in.copy.of_name = name;
    in.copy.time = in.file.Time();
    in.copy.copying.Start(in.file, in.copy.file);
    in.copy.being_made = true;
    OpenInputFrom(in.copy.copying, reading);
  } else {
    OpenInputFrom(in.file, reading);
  }
  in.own_file = true;
  in.time = in.file.Time();
}

namespace {

// Starts the input's reading afresh, as `reading`: no mark seen, nothing
// checked or counted, no file time known.
void StartReading(InputChannel& in, TextReading reading) {
  in.reading = reading;
  in.marked = false;
  in.utf8 = Utf8Check();
  in.unmapped = 0;
  in.time.reset();
}

}  // namespace

void OpenInputFrom(InputSource& source, TextReading reading) {
  InputChannel& in = channels.input;
  in.source = &source;
  in.own_file = false;
  if (reading == TextReading::kUndecided || reading == TextReading::kUtf16) {
    in.utf16.Start(source);
    in.source = &in.utf16;
  }
  StartReading(in, reading);
  in.pos = in.size = in.end = 0;
  in.physical_end = false;
  in.offset = in.text_until = 0;
  in.ahead.clear();
  in.ahead_pos = 0;
}

void CreateOutput(std::string_view name) {
  CreateWriteChannel(channels.output, name);
}

void CreateSideFile(std::string_view name) {
  channels.side_file_created = true;
  CreateWriteChannel(channels.side_file, name);
}

bool SideFileCreated() { return channels.side_file_created; }

TextReading InputReadingFound() {
  const InputChannel& in = channels.input;
  if (in.reading != TextReading::kUndecided) return TextReading::kWindows1252;
  if (in.utf16.IsUtf16()) return TextReading::kUtf16;
  return in.marked || IsMultibyteUtf8(in.utf8) ? TextReading::kUtf8
                                               : TextReading::kWindows1252;
}

LineRead ReadNextLine() {
  InputChannel& in = channels.input;
  if (in.source == nullptr) RaiseIoError(kNotOpenForReading);
  CutLine cut = CutNextLine(in);
  // A whole line holds whole characters: none is cut at a line end.
  if (in.reading == TextReading::kUtf8) {
    cut.size = Utf8ToWindows1252(cut.data, cut.size, in.unmapped);
  }
  return {{cut.data, cut.size}, cut.at_end};
}

LineRead ReadNextLineHolding(char c) {
  InputChannel& in = channels.input;
  if (in.source == nullptr) RaiseIoError(kNotOpenForReading);
  // Between reads `pos` stands at a line start, so every whole line in
  // front of the first `c` in the buffer is passed over at once.
  while (FillInput(in)) {
    std::string_view rest(in.buffer + in.pos, in.end - in.pos);
    std::size_t at = rest.find(c);
    if (at != std::string_view::npos) {
      // Its line starts past the last line end in front of it. That line
      // end is no CR of a CR LF: the LF would stand behind it.
      std::size_t end = FindLastLineEnd(rest.substr(0, at));
      if (end != std::string_view::npos) in.pos += end + 1;
      return ReadNextLine();
    }
    std::size_t end = FindLastLineEnd(rest);
    if (end != std::string_view::npos) {
      // No `c` in the buffer: pass over its whole lines. The LF of a CR
      // that ends the buffer is then an empty line of its own, in front of
      // the next one, and holds no `c` either.
      in.pos += end + 1;
      continue;
    }
    // The rest is the start of a line that goes on in the next buffer, or
    // the input's last line.
    LineRead read = ReadNextLine();
    if (read.line.find(c) != std::string_view::npos) return read;
  }
  return {{}, true};
}

std::string_view ReadNextBlock() {
  InputChannel& in = channels.input;
  if (in.source == nullptr) RaiseIoError(kNotOpenForReading);
  if (!FillInput(in)) return {};
  std::string_view block(in.buffer + in.pos, in.end - in.pos);
  in.pos = in.end;
  return block;
}

namespace {

// Writes `text` and the line end to `stream`. A file or a pipe takes the
// bytes as they are; a terminal or a console takes them as the letters they
// mean (platform::ConsoleTextOf). The line end stays CR LF on a terminal
// too: it shows them as the end of the line, and a terminal's record of the
// run (script, a log of the session) keeps the bytes a file would have.
void WriteConsoleLine(platform::StandardStream stream, std::string_view text) {
  const platform::ConsoleText shown = platform::ConsoleTextOf(stream);
  if (shown == platform::ConsoleText::kWide) {
    std::u16string wide = Windows1252AsUtf16(text);
    wide += u"\r\n";
    platform::WriteConsoleWide(stream, wide);
    return;
  }
  std::string utf8;
  if (shown == platform::ConsoleText::kUtf8) {
    // A name in the line is the system's own bytes: UTF-8 here.
    utf8 = Windows1252AsUtf8KeepingUtf8(text);
    text = utf8;
  }
  if (stream == platform::StandardStream::kOutput) {
    platform::WriteStandardOutput(text, kLineEnd);
  } else {
    platform::WriteStandardError(text, kLineEnd);
  }
}

}  // namespace

void WriteLine(Channel channel, std::string_view text) {
  switch (channel) {
    case Channel::kOutput:
      WriteBuffered(channels.output, text);
      return;
    case Channel::kSideFile:
      WriteBuffered(channels.side_file, text);
      return;
    case Channel::kStdout:
      Naming(FailedStep::kWriteStandardOutput, "", [&] {
        WriteConsoleLine(platform::StandardStream::kOutput, text);
      });
      return;
    case Channel::kStderr:
      WriteConsoleLine(platform::StandardStream::kError, text);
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
  if (!platform::IsOpen(channel.file)) RaiseIoError(kNotOpenForWriting);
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
  if (in.source == nullptr) return;
  const bool own_file = in.own_file;
  in.own_file = false;
  in.source = nullptr;
  if (in.copy.being_made) {
    // The copy holds the whole input, however far it was read.
    in.copy.being_made = false;
    in.copy.copying.CopyRest();
  }
  in.line = std::string();
  in.ahead = std::string();
  if (own_file) in.file.Close();
}

ClosedOutputs CloseChannels(bool retire_side_file) {
  PlacingRules rules;
  rules.input_time = channels.input.time;
  if (channels.side_file_created) rules.side_file = kSideFileName;
  if (retire_side_file && !channels.side_file_created) {
    rules.retire = kSideFileName;
  }
  FinishWriteChannel(channels.output);
  if (channels.side_file_created) FinishWriteChannel(channels.side_file);
  // Only now, with everything written, do the new files take the names;
  // the input is still open, so that no copy takes its name.
  PlacedFiles placed = Naming(FailedStep::kWrite, "",
                              [&] { return PutWrittenFilesInPlace(rules); });
  CloseInput();
  // Nothing reads the input after a pass.
  DropInputCopy(channels.input.copy);
  return {std::move(placed.kept_copies), std::move(placed.retired_as),
          std::move(placed.replaced_copies)};
}

std::uint64_t UnmappedCharacters() {
  const InputChannel& in = channels.input;
  const bool utf16 = in.reading == TextReading::kUtf16 ||
                     in.reading == TextReading::kUndecided;
  return in.unmapped + (utf16 ? in.utf16.unmapped : 0);
}

void DiscardOutputs() {
  platform::DiscardWrittenFiles();
  DropInputCopy(channels.input.copy);
  channels.output.file = {};
  channels.side_file.file = {};
  channels.output.used = 0;
  channels.side_file.used = 0;
}

namespace {

// Reads standard input up to and including the Enter key (WaitForEnter).
void ReadUpToEnter() {
  char c;
  while (platform::ReadStandardInputByte(c)) {
    if (c == kCtrlZ) {
      platform::UnreadStandardInputByte();
      return;
    }
    if (c == kLf) return;
    if (c == kCr) {
      // Take a LF that follows at once, without waiting for one.
      if (platform::IsStandardInputByteWaiting() &&
          platform::ReadStandardInputByte(c) && c != kLf) {
        platform::UnreadStandardInputByte();
      }
      return;
    }
  }
}

}  // namespace

void WaitForEnter() {
  WriteLine(Channel::kStdout, "");
  WriteLine(Channel::kStdout, kPausePrompt);
  Naming(FailedStep::kReadStandardInput, "", [] { ReadUpToEnter(); });
}

void ResetChannels() {
  DiscardOutputs();
  channels.input.file.CloseQuietly();
  channels.input.source = nullptr;
  channels.input.own_file = false;
  channels.input.line = std::string();
  channels.input.ahead = std::string();
  StartReading(channels.input, TextReading::kWindows1252);
  channels.side_file_created = false;
}

}  // namespace corvane
