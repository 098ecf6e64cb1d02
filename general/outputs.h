// general/outputs.h: whole outputs, written once for every system. The
// finished temporary files of a run (general/platform's table of written
// files) take their names together; an old file whose lines would be lost
// is kept as "NAME.bak"; the side file of an earlier run is retired; and
// when any step fails, every name holds what it held before. The seam
// gives the primitives (put a name in place, copy, rename, remove); the
// order and the choices are here.
#ifndef GENERAL_OUTPUTS_H_
#define GENERAL_OUTPUTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The suffix of a kept copy's name.
inline constexpr std::string_view kKeptCopySuffix = ".bak";

// What PutWrittenFilesInPlace keeps besides the new files.
struct PlacingRules {
  // The input's modification time (platform::ModificationTime), when it
  // has one.
  std::optional<std::int64_t> input_time;
  // A file of an earlier run to retire as "NAME.bak" with the new files,
  // or empty.
  std::string retire;
  // The name of the side file that the run wrote, or empty: its first
  // line is a line like any other, where an output's first line (the
  // banner or header) is left out of the comparison with the new file.
  std::string side_file;
};

// The copies that PutWrittenFilesInPlace kept, by name.
struct PlacedFiles {
  std::vector<std::string> kept_copies;  // of files replaced
  std::string retired_as;  // where the retired file's lines are, or empty
  // The kept copies (and the retired file's name) that replaced an older
  // "NAME.bak".
  std::vector<std::string> replaced_copies;
};

// Puts every finished temporary file in place of its name, so that each
// name holds the whole new file or, when this fails, the old one; then
// lets the names go and forces the folders' new entries to disk. Ctrl-C
// and the like wait until it is done.
//
// An old file that the new one replaces is kept as "NAME.bak" when it is
// later than the input and its bytes differ from the new file's, or when
// it holds a line (after its first, but for the side file) that the new
// file lacks. The file to retire is renamed "NAME.bak". An existing
// "NAME.bak" that already holds every line of the copy (its first too)
// stays as it is:
// then no copy is made (a retired file is removed). Files written in place
// are never copied; no copy takes the name of a file open here (the input)
// or of a new file, and a retired file that is held open stays. When any
// part fails, every name holds what it held before, no copy made, and the
// failure is thrown as IoError.
PlacedFiles PutWrittenFilesInPlace(const PlacingRules& rules);

// True when the file `name` holds a line, after its first `skip` lines,
// that the file `other` lacks after its first `skip` lines; true also
// when that cannot be told (a file that cannot be read). Lines end at LF,
// a CR before it left out; empty lines are left out.
bool HoldsLineNotIn(const std::string& name, const std::string& other,
                    int skip);

// True when the files `a` and `b` hold different bytes, or cannot be read.
bool BytesDiffer(const std::string& a, const std::string& b);

}  // namespace corvane

#endif  // GENERAL_OUTPUTS_H_
