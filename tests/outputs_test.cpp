// Whole outputs put in place: which old files are kept as "NAME.bak", under
// which name, when an older "NAME.bak" stays, and what is retired; on real
// files in a scratch folder, through the seam's own file calls.
#include "general/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "general/platform.h"
#include "tests/test_util.h"

namespace corvane {
namespace {

// A file in the folder before the run: its name, its bytes, and how many
// seconds before the run it was last written (the input "in.txt": 600).
struct FileBefore {
  std::string name;
  std::string bytes;
  // Ages are counted from the run. The default of 900 makes a file older than the input at 600,
  // and an age of 10 makes it written after the input.
  int age = 900;
};

// A run: the files before it, the new files it writes (name, bytes), the
// file it retires, whether "Resto.TXT" is its side file; then the copies it
// reports and the files after it (a name without bytes must not exist).
struct OutputsCase {
  const char* what;
  std::vector<FileBefore> before;
  std::vector<std::pair<std::string, std::string>> written;
  // An empty `retire` means that nothing is retired.
  std::string retire;
  std::vector<std::string> kept;
  // `replaced` lists the copies that overwrote a NAME.bak already present.
  std::vector<std::string> replaced;
  std::string retired_as;
  // In `after`, nullopt means the file must not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> after;
};

const std::string kBanner = "// banner\r\n";
// A banner line, an empty line and two records, all ending in CRLF.
const std::string kNew = kBanner + "\r\nADD|INT|A\r\nADD|INT|B\r\n";

// Across these cases, a copy is kept when the old file holds a line, past its first, that the new
// one lacks, or when it differs and is later than the input. Empty lines and LF against CRLF make
// no difference. The first line is ignored for the main output but counts for the side file and
// for a NAME.bak.
const OutputsCase kOutputsCases[] = {
    {"the same conversion again: no copy",
     {{"out.txt", kNew}},
     {{"out.txt", kNew}},
     "",
     {},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", std::nullopt}}},
    {"the same bytes, later than the input: no copy",
     {{"out.txt", kNew, 10}},
     {{"out.txt", kNew}},
     "",
     {},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", std::nullopt}}},
    {"an input that only adds points: no copy",
     {{"out.txt", kBanner + "ADD|INT|B\r\n"}},
     {{"out.txt", kNew}},
     "",
     {},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", std::nullopt}}},
    {"an old output that is a prefix of the new one, older: no copy",
     {{"out.txt", kBanner + "\r\nADD|INT|A\r\n"}},
     {{"out.txt", kNew}},
     "",
     {},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", std::nullopt}}},
    {"an old output that is a prefix of the new one, later: kept",
     {{"out.txt", kBanner + "\r\nADD|INT|A\r\n", 10}},
     {{"out.txt", kNew}},
     "",
     {"out.txt.bak"},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", kBanner + "\r\nADD|INT|A\r\n"}}},
    {"a prefix that ends inside a line: kept",
     {{"out.txt", kBanner + "\r\nADD|INT|A\r\nADD|I"}},
     {{"out.txt", kNew}},
     "",
     {"out.txt.bak"},
     {},
     "",
     {{"out.txt.bak", kBanner + "\r\nADD|INT|A\r\nADD|I"}}},
    {"the same size, one byte changed, older: kept",
     {{"out.txt", kBanner + "\r\nADD|INT|A\r\nADD|INT|C\r\n"}},
     {{"out.txt", kNew}},
     "",
     {"out.txt.bak"},
     {},
     "",
     {{"out.txt", kNew},
      {"out.txt.bak", kBanner + "\r\nADD|INT|A\r\nADD|INT|C\r\n"}}},
    {"the same size, one byte changed, later: kept",
     {{"out.txt", kBanner + "\r\nADD|INT|A\r\nADD|INT|C\r\n", 10}},
     {{"out.txt", kNew}},
     "",
     {"out.txt.bak"},
     {},
     "",
     {{"out.txt.bak", kBanner + "\r\nADD|INT|A\r\nADD|INT|C\r\n"}}},
    {"only the first line differs: no copy",
     {{"out.txt", "// an older banner\r\n\r\nADD|INT|B\r\nADD|INT|A\r\n"}},
     {{"out.txt", kNew}},
     "",
     {},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", std::nullopt}}},
    {"LF line ends and empty lines lose nothing: no copy",
     {{"out.txt", "// banner\n\nADD|INT|A\n\n\nADD|INT|B"}},
     {{"out.txt", kNew}},
     "",
     {},
     {},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", std::nullopt}}},
    {"a NAME.bak that holds every line stays",
     {{"out.txt", kNew + "ADD|INT|EDIT\r\n"},
      {"out.txt.bak", "ADD|INT|EDIT\r\nADD|INT|B\r\n" + kNew}},
     {{"out.txt", "// banner\r\n\r\nADD|INT|A\r\n"}},
     "",
     {},
     {},
     "",
     {{"out.txt", "// banner\r\n\r\nADD|INT|A\r\n"},
      {"out.txt.bak", "ADD|INT|EDIT\r\nADD|INT|B\r\n" + kNew}}},
    {"a NAME.bak that lacks a line is replaced, and says so",
     {{"out.txt", kNew + "ADD|INT|EDIT\r\n"}, {"out.txt.bak", kNew}},
     {{"out.txt", kNew}},
     "",
     {"out.txt.bak"},
     {"out.txt.bak"},
     "",
     {{"out.txt", kNew}, {"out.txt.bak", kNew + "ADD|INT|EDIT\r\n"}}},
    {"the NAME.bak's first line counts: a different one is replaced",
     {{"out.txt", "ADD|INT|EDIT\r\n", 10}, {"out.txt.bak", "otra\r\n"}},
     {{"out.txt", kNew}},
     "",
     {"out.txt.bak"},
     {"out.txt.bak"},
     "",
     {{"out.txt.bak", "ADD|INT|EDIT\r\n"}}},
    {"the side file's first line counts",
     {{"Resto.TXT", "ADD|FRQ|OLD|TWR|1\r\n"}},
     {{"Resto.TXT", "ADD|FRQ|NEW|TWR|1\r\n"}},
     "",
     {"Resto.TXT.bak"},
     {},
     "",
     {{"Resto.TXT", "ADD|FRQ|NEW|TWR|1\r\n"},
      {"Resto.TXT.bak", "ADD|FRQ|OLD|TWR|1\r\n"}}},
    {"both new files keep their copies",
     {{"out.txt", kBanner + "ADD|INT|Z\r\n"},
      {"Resto.TXT", "ADD|FRQ|OLD|TWR|1\r\n"}},
     {{"out.txt", kNew}, {"Resto.TXT", "ADD|FRQ|NEW|TWR|1\r\n"}},
     "",
     {"out.txt.bak", "Resto.TXT.bak"},
     {},
     "",
     {{"out.txt.bak", kBanner + "ADD|INT|Z\r\n"},
      {"Resto.TXT.bak", "ADD|FRQ|OLD|TWR|1\r\n"}}},
    {"a side file retired",
     {{"Resto.TXT", "ADD|FRQ|OLD|TWR|1\r\n"}},
     {{"out.txt", kNew}},
     "Resto.TXT",
     {},
     {},
     "Resto.TXT.bak",
     {{"Resto.TXT", std::nullopt}, {"Resto.TXT.bak", "ADD|FRQ|OLD|TWR|1\r\n"}}},
    {"a side file retired onto a NAME.bak that holds its lines: removed",
     {{"Resto.TXT", "ADD|FRQ|OLD|TWR|1\r\n"},
      {"Resto.TXT.bak", "ADD|FRQ|OLD|TWR|1\r\nADD|FRQ|EDIT|TWR|1\r\n"}},
     {{"out.txt", kNew}},
     "Resto.TXT",
     {},
     {},
     "Resto.TXT.bak",
     {{"Resto.TXT", std::nullopt},
      {"Resto.TXT.bak", "ADD|FRQ|OLD|TWR|1\r\nADD|FRQ|EDIT|TWR|1\r\n"}}},
    {"a side file retired onto a NAME.bak of other lines: replaced",
     {{"Resto.TXT", "ADD|FRQ|OLD|TWR|1\r\n"},
      {"Resto.TXT.bak", "ADD|FRQ|EDIT|TWR|1\r\n"}},
     {{"out.txt", kNew}},
     "Resto.TXT",
     {},
     {"Resto.TXT.bak"},
     "Resto.TXT.bak",
     {{"Resto.TXT", std::nullopt}, {"Resto.TXT.bak", "ADD|FRQ|OLD|TWR|1\r\n"}}},
};

// The name of `path` without its folder.
std::string LastPart(const std::string& path) {
  // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // returned.
  return path.substr(path.find_last_of("/\\") + 1);
}

// Sorting makes the comparison ignore the order in which copies are reported.
std::vector<std::string> LastParts(std::vector<std::string> paths) {
  for (std::string& path : paths) path = LastPart(path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(Outputs, KeepTheCopiesThatNoLineIsLostWithout) {
  for (const OutputsCase& c : kOutputsCases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case keeps one case's files from reaching the next.
    TempDir dir;
    WriteFile(dir.File("in.txt"), "ADD|INT|A\r\n");
    // The input's age of 600 sets the reference time that the ages in `before` are measured
    // against.
    SetFileAge(dir.File("in.txt"), 600);
    for (const FileBefore& f : c.before) {
      WriteFile(dir.File(f.name), f.bytes);
      SetFileAge(dir.File(f.name), f.age);
    }
    // The input stays open, as in a run: no copy takes its name.
    platform::FileHandle input = platform::OpenForReading(dir.File("in.txt"));
    PlacingRules rules;
    rules.input_time = platform::ModificationTime(input);
    ASSERT_TRUE(rules.input_time.has_value());
    for (const auto& [name, bytes] : c.written) {
      // The side file is named only when the case writes Resto.TXT. In the retire cases it is only
      // removed.
      if (name == "Resto.TXT") rules.side_file = dir.File(name);
      platform::FileHandle file = platform::CreateForWriting(dir.File(name));
      platform::WriteAll(file, bytes);
      platform::FinishWriting(file);
    }
    if (!c.retire.empty()) rules.retire = dir.File(c.retire);
    PlacedFiles placed = PutWrittenFilesInPlace(rules);
    // The input is closed only after placing, so it stays open for the whole of placing.
    platform::Close(input);
    EXPECT_EQ(LastParts(placed.kept_copies), LastParts(c.kept));
    EXPECT_EQ(LastParts(placed.replaced_copies), LastParts(c.replaced));
    EXPECT_EQ(placed.retired_as.empty() ? "" : LastPart(placed.retired_as),
              c.retired_as);
    for (const auto& [name, bytes] : c.after) {
      SCOPED_TRACE(name);
      // A name with nullopt must be absent. Any other name must hold exactly the bytes given.
      if (bytes) {
        EXPECT_EQ(ReadFile(dir.File(name)), *bytes);
      } else {
        EXPECT_FALSE(FileExists(dir.File(name)));
      }
    }
    for (const auto& [name, bytes] : c.written) {
      EXPECT_EQ(ReadFile(dir.File(name)), bytes) << name;
      // Every written file must hold its new bytes under its own name, and nothing may remain at
      // its temporary path.
      EXPECT_FALSE(FileExists(dir.File(platform::TemporaryPathOf(name))));
    }
  }
}

// The comparison of lines: what counts as a line, and the first one left
// out.
TEST(Outputs, TellsALineThatTheOtherFileLacks) {
  // HoldsLineNotIn is true when `file` holds a line, past its first `skip` lines, that `other`
  // lacks. These cases show that order is ignored, a last line without an end counts, LF equals
  // CRLF and empty lines are skipped. A lone CR is no line end, so "a\rb" is one line.
  const struct {
    const char* file;
    const char* other;
    int skip;
    bool lacks;
  } kCases[] = {
      {"a\r\nb\r\n", "b\r\na\r\n", 0, false},
      {"a\r\nb\r\n", "a\r\n", 0, true},
      {"a\r\nb", "a\r\nb\r\n", 0, false},
      {"a\nb\n", "a\r\nb\r\n", 0, false},
      {"a\r\n\r\n\r\nb\r\n", "a\r\nb\r\n", 0, false},
      {"x\r\nb\r\n", "y\r\nb\r\n", 1, false},
      {"x\r\nb\r\n", "y\r\nb\r\n", 0, true},
      {"a\rb\r\n", "a\r\nb\r\n", 0, true},
      {"a\r\r\n", "a\r\n", 0, true},
      {"", "a\r\n", 0, false},
  };
  // One folder serves every case, and both files are overwritten each time.
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " | " + c.other);
    WriteFile(dir.File("file"), c.file);
    WriteFile(dir.File("other"), c.other);
    EXPECT_EQ(HoldsLineNotIn(dir.File("file"), dir.File("other"), c.skip),
              c.lacks);
  }
  // A file that cannot be read may hold anything.
  EXPECT_TRUE(HoldsLineNotIn(dir.File("none"), dir.File("other"), 0));
  // Either file being unreadable gives true, in both argument positions.
  EXPECT_TRUE(HoldsLineNotIn(dir.File("other"), dir.File("none"), 0));
}

}  // namespace
}  // namespace corvane
