// general/platform.h: what the program needs of the operating system, in
// its own words: files opened for reading or created for writing under the
// channels' sharing, bytes read and written, the primitives that whole
// outputs are made of (a temporary beside a name, putting a name in place,
// a copy, a rename, a file's time, forcing a folder to disk), a scratch
// file without a name, the console, the command line, the program's own
// name. One source file per system implements it (platform_posix.cpp,
// platform_win32.cpp) and the build picks one; no other part of the
// program calls the system.
//
// Every call that can fail either succeeds or throws IoError
// (general/io_error.h) with the system's error already turned into the
// report's code (2..5 for the named conditions, else the system's own
// error number) and into a cause in words. What is the same on every
// system (buffers, line ends, Ctrl-Z, the report's text, which old files
// a run keeps: general/outputs) stays above this seam.
#ifndef GENERAL_PLATFORM_H_
#define GENERAL_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// An open file of the system, or none.
struct FileHandle {
  std::intptr_t value = -1;
};

inline bool IsOpen(FileHandle file) { return file.value != -1; }

// The system's error number for a file that another channel or another
// program holds: EBUSY (16) on POSIX systems, ERROR_SHARING_VIOLATION (32)
// on Windows.
extern const int kHeldFileError;

// True where "/?" asks a program for help, as on Windows; false where it
// may be the name of a file.
extern const bool kSlashOptions;

// True when `name` can be opened for reading as OpenForReading opens it: a
// file or a character device, not a folder or a pipe, that nobody holds
// for writing. Opens and closes it at once; never fails.
bool CanOpenForReading(std::string_view name);

// Opens `name` for reading from its first byte. Others may read it but not
// write it while it is open.
FileHandle OpenForReading(std::string_view name);

// The temporary file of an output named NAME is ".NAME.corvane-tmp" in
// the folder of the file that NAME names (through symbolic links).
inline constexpr std::string_view kTemporaryPrefix = ".";
inline constexpr std::string_view kTemporarySuffix = ".corvane-tmp";

// The temporary file's path for the file at `path`, whose last part, as the
// system cuts its paths, is `last` (the end of `path`): ".LAST.corvane-tmp"
// in the same folder; empty when `last` names no file. Both systems' seams
// name their temporary files so.
inline std::string TemporaryPathFor(std::string_view path,
                                    std::string_view last) {
  if (last.empty() || last == "." || last == "..") return {};
  std::string temporary(path.substr(0, path.size() - last.size()));
  temporary += kTemporaryPrefix;
  temporary += last;
  temporary += kTemporarySuffix;
  return temporary;
}

// The name that keeps an old file while the new ones are put in place:
// the temporary path `temporary` with ".corvane-old" for ".corvane-tmp".
inline std::string KeptPathFor(std::string_view temporary) {
  std::string kept(
      temporary.substr(0, temporary.size() - kTemporarySuffix.size()));
  kept += ".corvane-old";
  return kept;
}

// Opens `name` for a channel to write. Others may read it but not write it
// while it is open. A file that another channel of this run or another
// program holds fails with kHeldFileError before it is changed; so do the
// other failures of opening, with the errors of opening `name` itself.
//
// A regular file with one link, or a name that does not exist yet, is not
// written itself: `name` is held unchanged (an existing file is opened, not
// emptied) and the returned file is a new temporary file beside it, with
// the old file's permission bits, that general/outputs later puts in its
// place. Anything else (a device, a pipe, a file with several links, a
// file whose folder takes no new file) is written in place: emptied when it
// is a file, never when it is a device.
FileHandle CreateForWriting(std::string_view name);

// Ends the writing of `file` from CreateForWriting: a file written in place
// is closed; a temporary file is forced to disk and closed, and waits in
// the table of written files until it is put in place (general/outputs).
void FinishWriting(FileHandle file);

// The temporary file's path for `name`, in the folder of the name (as the
// system cuts its paths); empty when its last part names no file.
std::string TemporaryPathOf(std::string_view name);

// The primitives with which general/outputs puts the finished temporary
// files in place. Between HoldInterruptions and LetInterruptionsGo,
// Ctrl-C and the like wait (Windows: the table of written files is
// locked), so that the table and the names on disk change together; the
// table's calls below are made only then.
void HoldInterruptions();
void LetInterruptionsGo();

// A temporary file that FinishWriting ended, waiting to take its name.
struct WaitingFile {
  int slot = 0;           // its row in the table of written files
  std::string temporary;  // the finished temporary file
  std::string target;     // the name it takes
  // An old file holds the name, held unchanged since CreateForWriting.
  bool replaces = false;
  // The old file's modification time (ModificationTime), when told.
  std::optional<std::int64_t> old_time;
};
std::vector<WaitingFile> WaitingFiles();

// Lets the old files held since CreateForWriting go where a held file
// cannot be replaced (Windows); elsewhere they are let go by EndPlacing.
void LetGoOfOldFiles();

// Puts the finished temporary file `temporary` in place of `target`, so
// that the name holds the whole new file or, on failure, what it held
// (POSIX: rename(2); Windows: ReplaceFile, or MoveFileEx for a new name,
// written through). With `old_as` not empty, the old file that `replaces`
// the name keeps that second name too, where the system can give it one.
struct Placing {
  int error = 0;          // the system's error number, 0 when done
  bool old_kept = false;  // the old file has the second name `old_as`
};
Placing PutInPlace(const std::string& temporary, const std::string& target,
                   bool replaces, const std::string& old_as);

// Notes that the temporary file of the row `slot` took its name.
void MarkPlaced(int slot);

// Lets every waiting file's old file go and empties their rows.
void EndPlacing();

// Gives the file `from` the name `to`, replacing what `to` names (Windows:
// written through). The system's error number, or 0.
int Rename(const std::string& from, const std::string& to);

// Makes `copy`, a new name, a copy of the file `from`: a second link where
// the file system has links, else its bytes and permission bits, forced to
// disk. The system's error number, or 0; no copy is left on failure.
int MakeCopy(const std::string& from, const std::string& copy);

// Removes the name `name`; never fails.
void RemoveFile(const std::string& name);

// True when something has the name `name` (a symbolic link is not
// followed).
bool NameTaken(const std::string& name);

// True when `name` names a file on disk itself: not a folder, a device, a
// pipe or a symbolic link.
bool IsPlainFile(const std::string& name);

// Opens `name` to read it beside its holders, without holding it; not
// open when it cannot be. Read with ReadSome, closed with CloseQuietly.
FileHandle OpenToCompare(const std::string& name);

// Forces the folders of `names` to disk, so that the renames last; a
// folder that cannot be forced is let go.
void ForceFoldersOf(const std::vector<std::string>& names);

// Throws the IoError for the system's error number `error` of an operation
// on `name`, raised at `where` (a code address: CodeOffset).
[[noreturn]] void RaiseError(int error, std::string_view name,
                             const void* where);

// True when `name` names a file that this run holds open through the
// seam (Windows: that anyone holds open without letting it be renamed).
bool IsHeldOpen(std::string_view name);

// The modification time of the open file `file`, in the system's own
// units, comparable with another of this system's; none when it cannot be
// told or `file` is no file on disk.
std::optional<std::int64_t> ModificationTime(FileHandle file);

// What a name that CanOpenForReading refuses is.
enum class NameKind { kMissing, kFolder, kOther };
NameKind KindOfName(std::string_view name);

// Drops every file from CreateForWriting not yet put in place: closes it
// and removes its temporary file, so that each name keeps what it held
// before. Never fails. Ctrl-C, SIGTERM and the like (PrepareProcess) do
// the same before they end the process.
void DiscardWrittenFiles();

// Reads up to `most` bytes of `file` into `to`; 0 only at its end.
std::size_t ReadSome(FileHandle file, char* to, std::size_t most);

// True when `file` is a file on disk, not a device or a pipe: its reading
// position can be put back.
bool IsRegularFile(FileHandle file);

// The reading position of a file on disk: the offset of its next byte.
std::uint64_t ReadPosition(FileHandle file);

// Puts the reading position of a file on disk at `position`.
void SetReadPosition(FileHandle file, std::uint64_t position);

// Writes all of `first`, then all of `second`, to `file`.
void WriteAll(FileHandle file, std::string_view first,
              std::string_view second = {});

// Closes `file`.
void Close(FileHandle file);

// Closes `file` without reporting anything; for dropping every channel.
void CloseQuietly(FileHandle file);

// Writes all of `first`, then all of `second`, to standard output,
// byte for byte: no conversion of code page or line end.
void WriteStandardOutput(std::string_view first, std::string_view second);

// Writes all of `first`, then all of `second`, to standard error, byte for
// byte. Never fails: what standard error does not take is lost.
void WriteStandardError(std::string_view first, std::string_view second);

// The two standard streams that show the program's own text.
enum class StandardStream { kOutput, kError };

// How a standard stream shows the program's Windows-1252 text.
enum class ConsoleText {
  // A file, a pipe, a device, or a terminal whose character set is not
  // UTF-8: the bytes as they are (WriteStandardOutput, WriteStandardError).
  kBytes,
  // A terminal whose character set is UTF-8: the text as UTF-8 bytes.
  kUtf8,
  // A Windows console: the text as UTF-16 through the console's
  // wide-character interface (WriteConsoleWide).
  kWide,
};

// What `stream` is. POSIX: kUtf8 when it is a terminal (isatty) and the
// locale's character set is UTF-8 (LocaleIsUtf8 of the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty), else kBytes. Windows:
// kWide when it is a console (GetConsoleMode succeeds on its handle), else
// kBytes. The WebAssembly build (the page, the Node.js tests): kBytes
// always. Asked anew at every write: the streams may be changed under the
// program. Never fails.
ConsoleText ConsoleTextOf(StandardStream stream);

// True when the locale named `locale` ("es_ES.UTF-8", "C.utf8",
// "en_US.UTF-8@euro") has UTF-8 as its character set: the part after the
// '.' and before any '@' is "UTF-8" or "utf8", in any case.
inline bool LocaleIsUtf8(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  if (codeset.size() != 4 && codeset.size() != 5) return false;
  std::string lower;
  for (char c : codeset) {
    lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lower == "utf-8" || lower == "utf8";
}

// Writes all of `text` to the console of `stream` through its
// wide-character interface (Windows: WriteConsoleW); only where
// ConsoleTextOf gives kWide. Fails as WriteStandardOutput on standard
// output; never on standard error, where what the console does not take is
// lost.
void WriteConsoleWide(StandardStream stream, std::u16string_view text);

// Reads one byte of standard input into `c`; false at its end.
bool ReadStandardInputByte(char& c);

// True when a byte of standard input can be read without waiting.
bool IsStandardInputByteWaiting();

// Gives the byte just read back to standard input where it can seek;
// elsewhere the byte stays read.
void UnreadStandardInputByte();

// Writes the fatal report to standard output, or to standard error when
// standard output cannot take it whole. Never fails.
void WriteFatalReport(std::string_view report);

// Sets the process up before the run: a closed pipe on standard output is
// a failed write, the system shows no message box of its own, and an
// interruption (Ctrl-C, SIGTERM, a closed console) first discards the
// written files (DiscardWrittenFiles), then ends the process as it would
// have ended it.
void PrepareProcess();

// The command line as one text, program name first, where the system
// hands the program one to split (Windows); none where it hands over the
// arguments already split.
std::optional<std::string_view> RawCommandLine();

// The running program's file name without its folder ("corvane",
// "corvane.exe"); the last part of `argv0` when the system cannot tell.
std::string ProgramFileName(std::string_view argv0);

// The offset of `where` in the program's image: its address less the
// image's start.
std::uint32_t CodeOffset(const void* where);

// A scratch file for an input that cannot be read twice (a pipe, a FIFO,
// a terminal): a new file in the system's temporary folder (POSIX: TMPDIR,
// else /tmp; Windows: GetTempPath), created anew under a name no other file
// has, that only this process reads and writes, and that leaves no name
// behind: it is removed when closed (Close or CloseQuietly) or when the
// process ends, however it ends. It is read and written with ReadSome,
// WriteAll, ReadPosition and SetReadPosition.
FileHandle CreateScratchFile();

}  // namespace corvane::platform

#endif  // GENERAL_PLATFORM_H_
