// general/channels.h: the three text channels (input, output, side file),
// standard output and standard input, what a line is, and how an input is
// read: byte for byte as Windows-1252, or as UTF-8 or UTF-16 turned into
// it; an input that cannot be read twice is read again from a copy. The
// console's lines reach a terminal in its own letters, a file or a pipe as
// Windows-1252 bytes.
//
// Every failed file or console operation throws IoError where it fails,
// named with its step and the file as the user named it; only the top of
// the run catches it. An input that can no longer be opened fails OpenInput
// too: the app shows its message and pause before the report.
#ifndef GENERAL_CHANNELS_H_
#define GENERAL_CHANNELS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "general/io_error.h"

namespace corvane {

// The size of each channel's buffer: the input is read and the outputs are
// written in blocks of this many bytes. Large enough that the system calls
// cost little next to the copying, small enough that the three buffers keep
// a run within a few MiB. The fuzz targets build the channels with a
// smaller one (CORVANE_CHANNEL_BUFFER_SIZE), so that every input meets its
// edges and a read of a few bytes at a time stays cheap.
#ifndef CORVANE_CHANNEL_BUFFER_SIZE
#define CORVANE_CHANNEL_BUFFER_SIZE (128 * 1024)
#endif
inline constexpr std::size_t kChannelBufferSize = CORVANE_CHANNEL_BUFFER_SIZE;
static_assert(kChannelBufferSize >= 64, "a buffer holds a line end and more");

// The side file's name, in the working directory.
inline constexpr std::string_view kSideFileName = "Resto.TXT";

// The console line that asks for the Enter key.
inline constexpr std::string_view kPausePrompt =
    "Pulsar <ENTER> para continuar";

enum class Channel { kOutput, kSideFile, kStdout, kStderr };

// One line of the input without its line end, and the end flag. `line` is
// valid until the next read.
struct LineRead {
  std::string_view line;
  bool at_end;
};

// Where the input channel takes its bytes from: a file that OpenInput
// opens, or any other source that reads as a file or a device does (bytes
// in memory, for tests).
class InputSource {
 public:
  virtual ~InputSource() = default;

  // Reads up to `most` bytes, at least one, into `to`; 0 only at the end.
  virtual std::size_t ReadSome(char* to, std::size_t most) = 0;

  // True when the reading position can be put back, as on a file on disk;
  // false for a device or a pipe, whose bytes once read are gone.
  virtual bool CanGoBack() const = 0;

  // The offset of the next byte to read; only when CanGoBack.
  virtual std::uint64_t Position() = 0;

  // Puts the reading position at `position`; only when CanGoBack.
  virtual void SetPosition(std::uint64_t position) = 0;
};

// How the input channel reads its bytes as the program's text, one byte a
// character. The marks, separators and line ends are ASCII and read the
// same either way.
enum class TextReading {
  // Byte for byte: Windows-1252 text.
  kWindows1252,
  // As UTF-8: the byte order mark at the input's start is dropped, and
  // each character of every line becomes its Windows-1252 byte
  // (Utf8ToWindows1252 in general/utf8.h).
  kUtf8,
  // Byte for byte, as kWindows1252, while the channel finds out which of
  // the others the input calls for (InputReadingFound); an input that
  // begins with the UTF-16 mark is read as kUtf16 reads it.
  kUndecided,
  // As UTF-16, when the input begins with its mark (FF FE little-endian,
  // FE FF big-endian): the mark is dropped and each character becomes its
  // Windows-1252 byte as it is read (Windows1252ByteOf in general/utf8.h),
  // before the lines are cut; a character that Windows-1252 lacks, a
  // surrogate without its other half and an odd last byte become '?',
  // counted in UnmappedCharacters. An input without the mark is read byte
  // for byte.
  kUtf16,
};

// True when `name` is not empty and names a regular file or character
// device that can be opened for reading and is not locked for writing by
// another process. Never fails and shows nothing.
bool InputExists(std::string_view name);

// Opens the input channel on `name` from its first byte, locked against
// writers, to be read as `reading` says. When InputExists says no, fails
// with code 104, as a read of the closed channel would, and the cause
// FailureCause::kMissingInput; the channel stays closed.
void OpenInput(std::string_view name,
               TextReading reading = TextReading::kWindows1252);

// Opens the input channel on `source` from its next byte, as OpenInput
// does on a file. The source stays the caller's: CloseInput lets it go
// without closing it.
void OpenInputFrom(InputSource& source,
                   TextReading reading = TextReading::kWindows1252);

// The reading that the input last opened kUndecided calls for, once it has
// been read to its end: kUtf16 when it begins with the UTF-16 mark; kUtf8 when
// it begins with the byte order mark, or when it is UTF-8 text with at least
// one character of two bytes or more (general/utf8.h: IsMultibyteUtf8);
// kWindows1252 otherwise, an ASCII input among them, and after any other
// opening. Found as the input is read, in whatever pieces; it stays after
// CloseInput, until the input is opened again.
TextReading InputReadingFound();

// Opens `name` for the output channel. Fails with kHeldFileError
// (general/platform.h), before the file is changed, when it is a file that
// another channel of this run or another process holds open. A file on
// disk, or a new name, keeps what it holds until CloseChannels: the output
// is written to a temporary file beside it (CreateForWriting), which takes
// the name only then. A device or a pipe is written as it goes.
void CreateOutput(std::string_view name);

// As CreateOutput, for the side file channel; sets SideFileCreated.
void CreateSideFile(std::string_view name);

// True once CreateSideFile has been called in this run.
bool SideFileCreated();

// Reads the next line of the input channel, as the channel's reading says.
// A line ends at CR LF, a lone CR or a lone LF. A Ctrl-Z ends the input when
// nothing but Ctrl-Z, CR and LF follow it to the end of the file; any other
// Ctrl-Z is a byte of its line. At the end gives the empty line with `at_end`
// set, again on every later call. Fails with code 104 when the input channel is
// not open.
LineRead ReadNextLine();

// Reads on to the next line that holds the byte `c`, neither CR nor LF,
// and gives it as ReadNextLine would; the lines in between are passed over
// without being cut out one by one. At the end gives the empty line with
// `at_end` set. Fails with code 104 when the input channel is not open.
LineRead ReadNextLineHolding(char c);

// Reads the input channel on from where the last read stopped, in blocks
// rather than lines: returns the next unread bytes of the input, as many as
// are at hand, line ends and ordinary Ctrl-Z included, as they stand in
// the input (a UTF-8 input's characters are not turned into Windows-1252
// bytes; only its byte order mark is left out); the empty text at
// the end of the input. For searches that no line end can take
// part in. The text is valid until the next read. Fails with code 104 when
// the input channel is not open.
std::string_view ReadNextBlock();

// Writes `text` unchanged followed by CR LF to `channel`. Output and side
// file are buffered; standard output and standard error are written at
// once, and what standard error does not take is lost without a failure.
// Standard output or standard error that is a terminal or a console gets
// the text as the letters it means: UTF-8 bytes on a terminal whose
// character set is UTF-8, the console's wide characters on Windows
// (platform::ConsoleTextOf); a file or a pipe gets the bytes unchanged.
void WriteLine(Channel channel, std::string_view text);

// Room in the output channel's buffer for a line of `length` bytes, which
// the caller fills before any other write: the line end is put after it,
// and both are written out with the buffer, as WriteLine would. Null when
// the line with its end is longer than a buffer; WriteLine then writes it.
// Fails with code 105 when the output channel is not open.
char* OutputLineRoom(std::size_t length);

// The same for a line whose length is known only once it is written, at
// most `most` bytes: the caller writes it from the room and hands its end
// to EndOutputLine before any other write.
char* OutputRoom(std::size_t most);

// Ends the line written in the room of the last OutputRoom at `end`: the
// line end is put after it, and both are written out with the buffer.
void EndOutputLine(char* end);

// Closes the input channel alone.
void CloseInput();

// What closing the channels kept besides the new files.
struct ClosedOutputs {
  // Copies of replaced files later than the input whose bytes changed.
  std::vector<std::string> kept_copies;
  // The new name of the side file of an earlier run, or empty.
  std::string retired_side_file;
  // The copies above (and the side file's new name) that replaced an older
  // copy of other lines.
  std::vector<std::string> replaced_copies;
};

// Closes the input, then the output, then the side file when it was
// created, writing out what is still buffered; then the new output and side
// file take their names (general/outputs: PutWrittenFilesInPlace). Until
// then each name holds what it held before the run. A file replaced that
// is later than the input (a file opened by OpenInput) and whose bytes
// change, or that holds a line the new file lacks, is kept as "NAME.bak".
// With `retire_side_file`, when the side file was not created, a side file
// of an earlier run in the working folder that is neither the input nor
// the output is renamed "Resto.TXT.bak" in the same step.
ClosedOutputs CloseChannels(bool retire_side_file = false);

// The characters of the input last read as UTF-8 or UTF-16 that
// Windows-1252 lacks and that were read as '?'; kept after CloseInput, until
// the input is opened again.
std::uint64_t UnmappedCharacters();

// Drops the output and the side file without writing out anything: their
// temporary files are removed and each name keeps what it held before the
// run. For a run that ends in failure. Never fails.
void DiscardOutputs();

// Writes an empty line and the pause prompt, then reads standard input up
// to and including a CR (with a LF right after it) or a LF. Returns at once
// at the end of standard input or at a Ctrl-Z.
void WaitForEnter();

// Throws the IoError with one of the named codes.
[[noreturn]] void RaiseIoError(int code);

// Drops every channel without writing or reporting anything (the outputs
// as DiscardOutputs drops them) and clears SideFileCreated, as at
// start-up. For a new run in the same process.
void ResetChannels();

}  // namespace corvane

#endif  // GENERAL_CHANNELS_H_
