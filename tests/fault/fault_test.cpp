// The real program under failing files, devices, rights, locks, a full
// disk, interruptions and an input that goes away between the scan and the
// conversion. Every failure ends with the exact fatal report and status 1
// (an interruption by its signal), and leaves the input as it was, and the
// output and the side file as they were before the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/test_util.h"

namespace corvane {

namespace {

// The user a run without rights runs as: "nobody".
constexpr int kNobody = 65534;

const std::string kRecords =
    CrLf({"ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
          "ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110"});

const std::string kRecordsWithSideLines =
    CrLf({"ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
          "ADD|FRQ|LEMD|TWR|118.150"});

const std::string kWaypoints = CrLf(
    {"OziExplorer Waypoint File Version 1.1", "WGS 84", "Reserved 2", "garmin",
     "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ESPANA|MADRID|"
     "BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,"});

// Both formats at once: the run ends with the usage screen.
const std::string kMixed = kRecords + kWaypoints;

// What the console shows when the input has gone at the conversion: the
// message, the name, the pause, then the report for the closed input.
std::string MissingInputScreen(const std::string& name) {
  return "* ERROR * - No existe el fichero de entrada\r\n" + name +
         "\r\n\r\n\r\nPulsar <ENTER> para continuar\r\n" +
         MaskedReport("I/O error 104");
}

// What standard error holds after a failure: the line that names the
// failed file and the cause.
std::string FailureLineOf(const std::string& line) { return line + "\r\n"; }

std::vector<std::string> ShimEnvironment(const std::string& file,
                                         const std::string& action) {
  return {std::string("LD_PRELOAD=") + CORVANE_FAULT_SHIM,
          "CORVANE_SHIM_FILE=" + file, "CORVANE_SHIM_ACTION=" + action,
          // A sanitizer build accepts a library loaded ahead of its runtime.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// A run in `dir` with `arguments` and nothing else changed.
ProcessSetup SetupFor(const TempDir& dir,
                      const std::vector<std::string>& arguments) {
  return CorvaneSetup(dir.path(), arguments);
}

// Gives the folder to `user` and lets everyone into it.
void HandOver(const std::string& folder, int user) {
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chown(folder.c_str(), user, user), 0);
}

std::set<std::string> NamesIn(const std::string& folder);

// True when the program can be run as "nobody": this process is root and
// the program's folders let that user in. The run shows the usage screen.
bool CanRunAsNobody() {
  if (!CanDropRights()) return false;
  TempDir dir;
  HandOver(dir.path(), kNobody);
  ProcessSetup setup = SetupFor(dir, {});
  setup.user_id = kNobody;
  return RunProcess(setup).exit_status == 2;
}

TEST(OutputFailure, ReportsAndLeavesTheInputAlone) {
  enum class Prepare { kNothing, kFolder, kHardLink, kSymlink };
  const struct {
    const char* what;
    const char* input;
    const std::string& bytes;
    const char* output;
    Prepare prepare;
    const char* text;
    const char* line;  // on standard error
  } kCases[] = {
      {"full device", "in.txt", kRecords, "/dev/full", Prepare::kNothing,
       "I/O error 28", "Disco lleno al escribir /dev/full"},
      {"full device, waypoints", "in.txt", kWaypoints, "/dev/full",
       Prepare::kNothing, "I/O error 28", "Disco lleno al escribir /dev/full"},
      {"missing folder", "in.txt", kRecords, "no-such-folder/out.txt",
       Prepare::kNothing, "Invalid filename",
       "No existe la carpeta de no-such-folder/out.txt"},
      {"missing folder, waypoints", "in.txt", kWaypoints,
       "no-such-folder/out.txt", Prepare::kNothing, "Invalid filename",
       "No existe la carpeta de no-such-folder/out.txt"},
      {"a folder", "in.txt", kRecords, "folder", Prepare::kFolder,
       "File access denied", "No se puede crear folder: es una carpeta"},
      {"the input by its name", "in.txt", kRecords, "in.txt", Prepare::kNothing,
       "I/O error 16",
       "No se puede escribir in.txt: es la entrada; cambie el nombre de la "
       "entrada"},
      {"the input by another spelling", "in.txt", kWaypoints, "./in.txt",
       Prepare::kNothing, "I/O error 16",
       "No se puede escribir ./in.txt: es la entrada; cambie el nombre de la "
       "entrada"},
      {"the input by a hard link", "in.txt", kRecords, "link.txt",
       Prepare::kHardLink, "I/O error 16",
       "No se puede escribir link.txt: es la entrada; cambie el nombre de la "
       "entrada"},
      {"the input by a symbolic link", "in.txt", kWaypoints, "link.txt",
       Prepare::kSymlink, "I/O error 16",
       "No se puede escribir link.txt: es la entrada; cambie el nombre de la "
       "entrada"},
      {"side file is the input", "Resto.TXT", kRecordsWithSideLines, "out.txt",
       Prepare::kNothing, "I/O error 16",
       "No se puede escribir Resto.TXT: es la entrada; cambie el nombre de la "
       "entrada"},
      {"side file is the output", "in.txt", kRecordsWithSideLines, "Resto.TXT",
       Prepare::kNothing, "I/O error 16",
       "No se puede escribir Resto.TXT: es la salida; cambie el nombre de la "
       "salida"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File(c.input), c.bytes);
    switch (c.prepare) {
      case Prepare::kNothing:
        break;
      case Prepare::kFolder:
        ASSERT_EQ(mkdir(dir.File(c.output).c_str(), 0755), 0);
        break;
      case Prepare::kHardLink:
        ASSERT_EQ(link(dir.File(c.input).c_str(), dir.File(c.output).c_str()),
                  0);
        break;
      case Prepare::kSymlink:
        ASSERT_EQ(symlink(c.input, dir.File(c.output).c_str()), 0);
        break;
    }
    const std::set<std::string> before = NamesIn(dir.path());
    ProcessResult run = RunProcess(SetupFor(dir, {c.input, c.output}));
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport(c.text));
    EXPECT_EQ(run.errors, FailureLineOf(c.line));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(ReadFile(dir.File(c.input)), c.bytes);
    EXPECT_EQ(NamesIn(dir.path()), before);
  }
}

TEST(OutputFailure, ReadOnlyFolderDeniesARunWithoutRights) {
  if (!CanRunAsNobody()) {
    GTEST_SKIP() << "the program cannot be run as user " << kNobody
                 << " (needs root, and folders that user may enter)";
  }
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(HandOver(dir.path(), kNobody));
  WriteFile(dir.File("in.txt"), kRecords);
  const std::string folder = dir.File("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);

  ProcessSetup setup = SetupFor(dir, {"in.txt", "read-only/out.txt"});
  setup.user_id = kNobody;
  ProcessResult run = RunProcess(setup);
  EXPECT_EQ(MaskAddresses(run.output), MaskedReport("File access denied"));
  EXPECT_EQ(run.errors,
            FailureLineOf("No se puede crear read-only/out.txt: permiso "
                          "denegado"));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(ReadFile(dir.File("in.txt")), kRecords);
  EXPECT_FALSE(FileExists(folder + "/out.txt"));
}

// A folder of this test's own that no one may write, root included: the
// folder bound onto itself, read-only.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = std::strerror(errno);
      return;
    }
    bound_ = true;
    if (mount(nullptr, folder.c_str(), nullptr,
              MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~ReadOnlyFolder() {
    if (bound_) umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool read_only() const { return bound_ && error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  bool bound_ = false;
  std::string error_;
};

// Run from a working folder that takes no file, with an output elsewhere:
// the side file cannot be made, and the line says which file and where.
TEST(OutputFailure, ReadOnlyWorkingFolderNamesTheSideFile) {
  TempDir dir;
  const std::string work = dir.File("work");
  const std::string elsewhere = dir.File("elsewhere");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  WriteFile(work + "/in.txt", kRecordsWithSideLines);
  ReadOnlyFolder read_only(work);
  if (!read_only.read_only()) {
    GTEST_SKIP() << "cannot make a read-only folder here (" << read_only.error()
                 << "): needs root and a system that allows mounts";
  }
  const std::string output = elsewhere + "/out.wpt";
  ProcessResult run = RunProcess(CorvaneSetup(work, {"in.txt", output}));
  EXPECT_EQ(MaskAddresses(run.output), MaskedReport("File access denied"));
  EXPECT_EQ(run.errors,
            FailureLineOf("No se puede crear Resto.TXT en la carpeta de "
                          "trabajo: permiso denegado"));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(ReadFile(work + "/in.txt"), kRecordsWithSideLines);
  EXPECT_EQ(NamesIn(work), std::set<std::string>{"in.txt"});
  EXPECT_EQ(NamesIn(elsewhere), std::set<std::string>{});
}

// A file that may be written in a folder that takes no new file cannot
// have a temporary file beside it: it is written in place, as before.
TEST(OutputFailure, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  if (!CanRunAsNobody()) {
    GTEST_SKIP() << "the program cannot be run as user " << kNobody
                 << " (needs root, and folders that user may enter)";
  }
  TempDir plain;
  WriteFile(plain.File("in.txt"), kRecords);
  ASSERT_EQ(RunCorvane(plain.path(), {"in.txt", "out.txt"}).exit_status, 0);
  const std::string converted = ReadFile(plain.File("out.txt"));

  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(HandOver(dir.path(), kNobody));
  WriteFile(dir.File("in.txt"), kRecords);
  const std::string folder = dir.File("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteFile(folder + "/out.txt", "old\r\n");
  ASSERT_EQ(chown((folder + "/out.txt").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

  ProcessSetup setup = SetupFor(dir, {"in.txt", "read-only/out.txt"});
  setup.user_id = kNobody;
  ProcessResult run = RunProcess(setup);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(folder + "/out.txt"), converted);
  EXPECT_EQ(NamesIn(folder), std::set<std::string>{"out.txt"});
}

TEST(ConsoleFailure, UsageScreenOnClosedOrFullStandardOutput) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    StdoutTo stdout_to;
    const char* text;
    const char* line;  // after the report, on standard error
  } kCases[] = {
      {"no arguments, closed",
       {},
       StdoutTo::kClosed,
       "I/O error 9",
       "No se puede escribir en la salida est\xE1ndar: error 9 del sistema"},
      {"no arguments, full",
       {},
       StdoutTo::kFile,
       "I/O error 28",
       "Disco lleno al escribir en la salida est\xE1ndar"},
      {"mixed input, closed",
       {"mixed.txt", "out.txt"},
       StdoutTo::kClosed,
       "I/O error 9",
       "No se puede escribir en la salida est\xE1ndar: error 9 del sistema"},
      {"mixed input, full",
       {"mixed.txt", "out.txt"},
       StdoutTo::kFile,
       "I/O error 28",
       "Disco lleno al escribir en la salida est\xE1ndar"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("mixed.txt"), kMixed);
    ProcessSetup setup = SetupFor(dir, c.arguments);
    setup.stdout_to = c.stdout_to;
    setup.stdout_path = "/dev/full";
    ProcessResult run = RunProcess(setup);
    // Standard output cannot take the report, so it goes to standard error,
    // in front of the line that names the failure.
    EXPECT_EQ(MaskAddresses(run.errors),
              MaskedReport(c.text) + FailureLineOf(c.line));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(ReadFile(dir.File("mixed.txt")), kMixed);
    EXPECT_FALSE(FileExists(dir.File("out.txt")));
  }
}

TEST(InputFailure, InputGoneBetweenScanAndConversion) {
  const struct {
    const char* action;
    const std::string& bytes;
    bool without_rights;
  } kCases[] = {
      {"unlink", kRecords, false},
      {"rename", kWaypoints, false},
      {"rename", kRecords, false},
      // Root reads a file whatever its mode says.
      {"chmod", kRecords, true},
  };
  const bool can_drop = CanRunAsNobody();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.action);
    if (c.without_rights && !can_drop) continue;
    TempDir dir;
    const std::string input = dir.File("in.txt");
    WriteFile(input, c.bytes);
    ProcessSetup setup = SetupFor(dir, {"in.txt", "out.txt"});
    setup.environment = ShimEnvironment(input, c.action);
    if (c.without_rights) {
      ASSERT_NO_FATAL_FAILURE(HandOver(dir.path(), kNobody));
      ASSERT_EQ(chown(input.c_str(), kNobody, kNobody), 0);
      setup.user_id = kNobody;
    }
    ProcessResult run = RunProcess(setup);
    EXPECT_EQ(MaskAddresses(run.output), MissingInputScreen("in.txt"));
    EXPECT_EQ(run.errors,
              FailureLineOf("No existe el fichero de entrada: in.txt"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.signal, 0);
    if (std::string(c.action) == "unlink") {
      EXPECT_FALSE(FileExists(input));
    } else if (std::string(c.action) == "rename") {
      EXPECT_EQ(ReadFile(input + ".aside"), c.bytes);
    } else {
      EXPECT_EQ(ReadFile(input), c.bytes);
    }
  }
}

TEST(ConcurrentRuns, LockedFileFailsTheRunAndStaysUnchanged) {
  const struct {
    const char* what;
    const char* locked;
    const std::string& input;
    short lock_type;
    const char* line;  // on standard error
  } kCases[] = {
      {"output, writer", "out.txt", kRecords, F_WRLCK,
       "out.txt est\xE1 abierto por otro programa"},
      {"output, reader", "out.txt", kWaypoints, F_RDLCK,
       "out.txt est\xE1 abierto por otro programa"},
      {"side file, writer", "Resto.TXT", kRecordsWithSideLines, F_WRLCK,
       "Resto.TXT est\xE1 abierto por otro programa"},
  };
  const std::string kOld = "what another run wrote\r\n";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("in.txt"), c.input);
    WriteFile(dir.File(c.locked), kOld);
    int fd = open(dir.File(c.locked).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock = {};
    lock.l_type = c.lock_type;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);

    ProcessResult run = RunProcess(SetupFor(dir, {"in.txt", "out.txt"}));
    close(fd);
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport("I/O error 16"));
    EXPECT_EQ(run.errors, FailureLineOf(c.line));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ReadFile(dir.File(c.locked)), kOld);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), c.input);
  }
}

TEST(ConcurrentRuns, SecondWriterFailsWhileTheFirstConverts) {
  const struct {
    const char* what;
    const std::string& input;
    const char* second_output;
    const char* line;  // the second run's, on standard error
  } kCases[] = {
      {"the same output", kRecords, "out.txt",
       "out.txt est\xE1 abierto por otro programa"},
      // Two record conversions in one folder: the side file is the same.
      {"the same side file", kRecordsWithSideLines, "other.txt",
       "Resto.TXT est\xE1 abierto por otro programa"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The converted bytes, from a run that nothing disturbs.
    TempDir plain;
    WriteFile(plain.File("in.txt"), c.input);
    ASSERT_EQ(RunCorvane(plain.path(), {"in.txt", "out.txt"}).exit_status, 0);
    const std::string converted = ReadFile(plain.File("out.txt"));
    ASSERT_FALSE(converted.empty());

    TempDir dir;
    WriteFile(dir.File("in.txt"), c.input);
    WriteFile(dir.File("out.txt"), "");
    const std::string held = dir.File("held");
    const std::string release = dir.File("release");
    ProcessSetup first = SetupFor(dir, {"in.txt", "out.txt"});
    first.environment = ShimEnvironment(dir.File("out.txt"), "hold");
    first.environment.push_back("CORVANE_SHIM_HELD=" + held);
    first.environment.push_back("CORVANE_SHIM_RELEASE=" + release);

    ProcessResult first_run;
    std::thread runner([&] { first_run = RunProcess(first); });
    // The first run now holds the output, stopped before its first write.
    for (int i = 0; i < 3000 && !FileExists(held); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool was_held = FileExists(held);
    ProcessResult second;
    if (was_held) {
      second = RunProcess(SetupFor(dir, {"in.txt", c.second_output}));
    }
    WriteFile(release, "");
    runner.join();

    ASSERT_TRUE(was_held) << "the first run never reached its first write";
    EXPECT_EQ(MaskAddresses(second.output), MaskedReport("I/O error 16"));
    EXPECT_EQ(second.errors, FailureLineOf(c.line));
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(first_run.output, "");
    EXPECT_EQ(first_run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir.File("out.txt")), converted);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), c.input);
    EXPECT_FALSE(FileExists(dir.File(c.second_output)) &&
                 std::string(c.second_output) != "out.txt");
  }
}

// What a folder holds before a run that is to fail: the output and the side
// file with old bytes, or neither.
const std::string kOldOutput = "the output of an earlier run\r\n";
const std::string kOldSideFile = "ADD|FRQ|OLD|TWR|1\r\n";

// The names in `folder`.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Checks that the run left the output "out.txt" and the side file in
// `folder` as they were (old bytes, or no file) and no other file there
// but those named in `others`.
void ExpectUntouched(const std::string& folder, bool had_old,
                     std::set<std::string> others) {
  if (had_old) {
    EXPECT_EQ(ReadFile(folder + "/out.txt"), kOldOutput);
    EXPECT_EQ(ReadFile(folder + "/Resto.TXT"), kOldSideFile);
    others.insert({"out.txt", "Resto.TXT"});
  }
  EXPECT_EQ(NamesIn(folder), others);
}

// A record file of `count` copies of a record and a side-file line: a
// record of N lines gives some 130 N bytes of waypoints and 26 N of side file.
std::string ManyRecords(int count) {
  const std::string pair = kRecordsWithSideLines;
  std::string bytes;
  bytes.reserve(pair.size() * count);
  for (int i = 0; i < count; ++i) bytes += pair;
  return bytes;
}

TEST(FailedRun, LeavesTheOutputAndTheSideFileAsTheyWere) {
  const struct {
    const char* what;
    std::string input;
    const char* action;
    const char* name;  // the broken file's last path part
    const char* after;
    const char* file;  // as the line on standard error names it
  } kCases[] = {
      {"write of the output", kRecordsWithSideLines, "fail-write",
       ".out.txt.corvane-tmp", "0", "out.txt"},
      {"write of the output, waypoints", kWaypoints, "fail-write",
       ".out.txt.corvane-tmp", "0", "out.txt"},
      {"write of the output, late", ManyRecords(5000), "fail-write",
       ".out.txt.corvane-tmp", "300000", "out.txt"},
      {"write of the side file", kRecordsWithSideLines, "fail-write",
       ".Resto.TXT.corvane-tmp", "0", "Resto.TXT"},
      {"fsync of the output", kRecordsWithSideLines, "fail-fsync",
       ".out.txt.corvane-tmp", "0", "out.txt"},
      {"fsync of the side file", kRecordsWithSideLines, "fail-fsync",
       ".Resto.TXT.corvane-tmp", "0", "Resto.TXT"},
      {"close of the output", kRecordsWithSideLines, "fail-close",
       ".out.txt.corvane-tmp", "0", "out.txt"},
      {"close of the side file", kRecordsWithSideLines, "fail-close",
       ".Resto.TXT.corvane-tmp", "0", "Resto.TXT"},
      {"rename of the output", kRecordsWithSideLines, "fail-rename",
       ".out.txt.corvane-tmp", "0", "out.txt"},
      {"rename of the output, waypoints", kWaypoints, "fail-rename",
       ".out.txt.corvane-tmp", "0", "out.txt"},
      // The output is in place already: it is put back.
      {"rename of the side file", kRecordsWithSideLines, "fail-rename",
       ".Resto.TXT.corvane-tmp", "0", "Resto.TXT"},
      {"read of the input", ManyRecords(2000), "fail-read", "in.txt", "0",
       "in.txt"},
  };
  for (const auto& c : kCases) {
    for (bool had_old : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (had_old ? ", old files" : ", new"));
      TempDir dir;
      WriteFile(dir.File("in.txt"), c.input);
      if (had_old) {
        WriteFile(dir.File("out.txt"), kOldOutput);
        WriteFile(dir.File("Resto.TXT"), kOldSideFile);
      }
      ProcessSetup setup = SetupFor(dir, {"in.txt", "out.txt"});
      setup.environment = ShimEnvironment(dir.File("none"), c.action);
      setup.environment.push_back(std::string("CORVANE_SHIM_NAME=") + c.name);
      setup.environment.push_back(std::string("CORVANE_SHIM_AFTER=") + c.after);
      ProcessResult run = RunProcess(setup);
      EXPECT_EQ(MaskAddresses(run.output), MaskedReport("I/O error 5"));
      EXPECT_EQ(
          run.errors,
          FailureLineOf(std::string(std::string(c.what).starts_with("read")
                                        ? "No se puede leer "
                                        : "No se puede escribir ") +
                        c.file + ": error 5 del sistema"));
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(ReadFile(dir.File("in.txt")), c.input);
      ExpectUntouched(dir.path(), had_old, {"in.txt"});
    }
  }
}

// An old file of many lines, more than one block of a copy.
std::string ManyOldLines() {
  std::string bytes;
  for (int i = 0; i < 1500; ++i) {
    bytes += "ADD|FRQ|OLD" + std::to_string(i) + "|TWR|1\r\n";
  }
  return bytes;
}

// The names in `folder` with the bytes of each.
std::vector<std::pair<std::string, std::string>> FilesIn(
    const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : NamesIn(folder)) {
    files.emplace_back(name, ReadFile(folder + "/" + name));
  }
  return files;
}

// Where the file system makes no second link (a memory card, a file of
// another user under protected links), the copy is made of the bytes.
TEST(CopyWithoutLinks, KeepsTheOldFileByteForByteWithItsPermissionBits) {
  for (const char* name : {"out.txt", "Resto.TXT"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir.File("in.txt"), kRecordsWithSideLines);
    SetFileAge(dir.File("in.txt"), 600);
    const std::string old = ManyOldLines();
    WriteFile(dir.File(name), old);
    ASSERT_EQ(chmod(dir.File(name).c_str(), 0640), 0);
    SetFileAge(dir.File(name), 10);
    ProcessSetup setup = SetupFor(dir, {"in.txt", "out.txt"});
    setup.environment = ShimEnvironment(dir.File("none"), "fail-link");
    setup.environment.push_back("CORVANE_SHIM_ERRNO=1");
    ProcessResult run = RunProcess(setup);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "Copia guardada: " + std::string(name) + ".bak\r\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::string copy = dir.File(std::string(name) + ".bak");
    EXPECT_EQ(ReadFile(copy), old);
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{"in.txt", "out.txt", "Resto.TXT",
                                     std::string(name) + ".bak"}));
  }
}

// A copy of bytes that fails part-way: the run fails, and every file is
// as it was.
TEST(CopyWithoutLinks, ACopyFailingPartWayLeavesEveryFileAsItWas) {
  for (const char* name : {"out.txt", "Resto.TXT"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir.File("in.txt"), kRecordsWithSideLines);
    SetFileAge(dir.File("in.txt"), 600);
    WriteFile(dir.File(name), ManyOldLines());
    SetFileAge(dir.File(name), 10);
    WriteFile(dir.File(std::string(name) + ".bak"), "an older copy\r\n");
    const auto before = FilesIn(dir.path());
    ProcessSetup setup = SetupFor(dir, {"in.txt", "out.txt"});
    setup.environment =
        ShimEnvironment(dir.File("none"), "fail-link+fail-write");
    setup.environment.push_back("CORVANE_SHIM_ERRNO=1");
    setup.environment.push_back("CORVANE_SHIM_NAME=." + std::string(name) +
                                ".bak.corvane-tmp");
    setup.environment.push_back("CORVANE_SHIM_AFTER=8192");
    ProcessResult run = RunProcess(setup);
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport("File access denied"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(FilesIn(dir.path()), before);
  }
}

// A run that retires the side file of an earlier run and then fails to put
// its output in place: the side file is back, byte for byte, and an older
// copy as it was.
TEST(FailedRun, PutsBackARetiredSideFile) {
  const struct {
    const char* what;
    std::optional<std::string> older_copy;
  } kCases[] = {
      {"no copy before", std::nullopt},
      {"a copy of other lines", "ADD|FRQ|OTHER|TWR|1\r\n"},
      {"a copy that holds its lines", kOldSideFile + "ADD|FRQ|MORE|TWR|1\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("in.txt"), kRecords);
    WriteFile(dir.File("out.txt"), kOldOutput);
    WriteFile(dir.File("Resto.TXT"), kOldSideFile);
    if (c.older_copy) WriteFile(dir.File("Resto.TXT.bak"), *c.older_copy);
    const auto before = FilesIn(dir.path());
    ProcessSetup setup = SetupFor(dir, {"in.txt", "out.txt"});
    setup.environment = ShimEnvironment(dir.File("none"), "fail-rename");
    setup.environment.push_back("CORVANE_SHIM_NAME=.out.txt.corvane-tmp");
    ProcessResult run = RunProcess(setup);
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport("I/O error 5"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(FilesIn(dir.path()), before);
  }
}

// A small file system of this test's own, filled up by the run.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder, const char* size)
      : folder_(folder) {
    std::filesystem::create_directory(folder);
    const std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

TEST(FullDisk, LeavesTheOutputAndTheSideFileAsTheyWere) {
  const struct {
    const char* what;
    std::string input;
    const char* line;  // on standard error
  } kCases[] = {
      // Some 650 KB of waypoints and 130 KB of side file: the output fills
      // the disk.
      {"output", ManyRecords(5000), "Disco lleno al escribir out.txt"},
      // Side-file lines alone: the side file fills it.
      {"side file",
       [] {
         std::string bytes =
             CrLf({"ADD|INT|NASOS|ESPANA|N 39~28.010|"
                   "W000~29.110"});
         for (int i = 0; i < 40000; ++i)
           bytes += "ADD|FRQ|LEMD|TWR|118.150\r\n";
         return bytes;
       }(),
       "Disco lleno al escribir Resto.TXT"},
  };
  for (const auto& c : kCases) {
    for (bool had_old : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (had_old ? ", old files" : ", new"));
      TempDir dir;
      const std::string disk = dir.File("disk");
      SmallDisk small(disk, "512k");
      if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs of its own here ("
                     << small.error()
                     << "): needs root and a system that allows mounts";
      }
      WriteFile(dir.File("in.txt"), c.input);
      if (had_old) {
        WriteFile(disk + "/out.txt", kOldOutput);
        WriteFile(disk + "/Resto.TXT", kOldSideFile);
      }
      RunResult run = RunCorvane(disk, {dir.File("in.txt"), "out.txt"});
      EXPECT_EQ(MaskAddresses(run.output), MaskedReport("I/O error 28"));
      EXPECT_EQ(run.errors, FailureLineOf(c.line));
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(ReadFile(dir.File("in.txt")), c.input);
      ExpectUntouched(disk, had_old, {});
    }
  }
}

// Waits up to 30 s for `path` to hold at least `bytes` bytes.
bool WaitForBytes(const std::string& path, off_t bytes) {
  for (int i = 0; i < 30000; ++i) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Ctrl-C, SIGTERM or SIGHUP in the middle of the conversion, once both new
// files have their first bytes on disk: the process ends by the signal (a
// shell shows 130, 143 or 129) and every name is as it was.
TEST(Interruption, LeavesTheOutputAndTheSideFileAsTheyWere) {
  // About 50 MB of input: the conversion takes a good part of a second.
  const std::string input = ManyRecords(400000);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool had_old : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) +
                   (had_old ? ", old files" : ", new"));
      TempDir dir;
      WriteFile(dir.File("in.txt"), input);
      if (had_old) {
        WriteFile(dir.File("out.txt"), kOldOutput);
        WriteFile(dir.File("Resto.TXT"), kOldSideFile);
      }
      ProcessSetup setup = CorvaneSetup(dir.path(), {"in.txt", "out.txt"});
      setup.stdout_to = StdoutTo::kFile;
      setup.stdout_path = kNullDevice;
      bool writing = false;
      setup.while_running = [&](long process_id) {
        // The side file is written out a buffer at a time, after the
        // output's first buffers.
        writing = WaitForBytes(dir.File(".Resto.TXT.corvane-tmp"), 1);
        kill(static_cast<pid_t>(process_id), signal_number);
      };
      ProcessResult run = RunProcess(setup);
      ASSERT_TRUE(writing) << "the run never began to write its side file";
      EXPECT_EQ(run.exit_status, -1);
      EXPECT_EQ(run.signal, signal_number);
      EXPECT_EQ(ReadFile(dir.File("in.txt")), input);
      ExpectUntouched(dir.path(), had_old, {"in.txt"});
    }
  }
}

}  // namespace

}  // namespace corvane
