// general/platform.h: what the program needs of the operating system, in
// its own words: files opened for reading or created for writing under the
// channels' sharing, bytes read and written, the console, the command
// line, the program's own name. One source file per system implements it
// (platform_posix.cpp, platform_win32.cpp) and the build picks one; no
// other part of the program calls the system.
//
// Every call that can fail either succeeds or throws IoError
// (general/channels.h) with the system's error already turned into the
// report's code: 2..5 for the named conditions, else the system's own
// error number. What is the same on every system (buffers, line ends,
// Ctrl-Z, the report's text) stays above this seam.
#ifndef GENERAL_PLATFORM_H_
#define GENERAL_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Creates `name` for writing, or empties it when it exists. Others may
// read it but not write it while it is open. A file that another channel
// of this run or another program holds fails with kHeldFileError before it
// is changed. A device is written, never emptied.
FileHandle CreateForWriting(std::string_view name);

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
// a failed write, and the system shows no message box of its own.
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

#endif  // GENERAL_PLATFORM_H_
