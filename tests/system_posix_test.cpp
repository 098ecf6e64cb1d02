// What only a POSIX system has: FIFOs, symbolic links, /dev/full, a limit
// on open files, terminals, and the end-to-end runs that use them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "general/channels.h"
#include "tests/caught_error.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

class PosixChannelsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetChannels(); }
  TempDir dir_;
};

}  // namespace

// A FIFO is an input: the scan copies what it reads from it. Probing it
// does not open it, which would end its writer's pipe.
TEST_F(PosixChannelsTest, InputExistsFollowsLinksAndTakesFifos) {
  WriteFile(dir_.File("in.txt"), "x");
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("in.txt", dir_.File("link").c_str()), 0);
  EXPECT_TRUE(InputExists(dir_.File("link")));
  EXPECT_TRUE(InputExists(dir_.File("fifo")));
}

TEST_F(PosixChannelsTest, CreateOutputOnTheInputByASymbolicLinkFails) {
  const std::string input = dir_.File("in.txt");
  WriteFile(input, "ADD|APT|x\r\n");
  ASSERT_EQ(symlink("in.txt", dir_.File("soft").c_str()), 0);
  OpenInput(input);
  IoError error = CaughtError([&] { CreateOutput(dir_.File("soft")); });
  EXPECT_EQ(error.code, EBUSY);
  EXPECT_TRUE(error.os_number);
  ResetChannels();
  EXPECT_EQ(ReadFile(input), "ADD|APT|x\r\n");
}

TEST_F(PosixChannelsTest, AFullDeviceFailsWithItsErrorNumber) {
  CreateOutput("/dev/full");
  WriteLine(Channel::kOutput, "x");
  IoError error = CaughtError([] { CloseChannels(); });
  EXPECT_EQ(error.code, ENOSPC);
  EXPECT_TRUE(error.os_number);
}

TEST_F(PosixChannelsTest, TooManyOpenFilesHasItsOwnCode) {
  struct rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  std::vector<int> fds;
  struct rlimit low = {16, saved.rlim_max};
  setrlimit(RLIMIT_NOFILE, &low);
  for (int fd; (fd = dup(0)) >= 0;) fds.push_back(fd);
  IoError error = CaughtError([&] { CreateOutput(dir_.File("out.txt")); });
  for (int fd : fds) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(error.code, kTooManyOpenFiles);
}

// The fatal cases that need a symbolic link or a full device: the report,
// status 1, and the input as it was.
TEST(PosixEndToEnd, EndsFailedFileOperationsWithTheReport) {
  const std::string records =
      CrLf({"ADD|APT|LEMD|ESPA\xD1"
            "A|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
            "ADD|FRQ|LEMD|TWR|1"});
  const struct {
    std::string output;
    std::string text;
  } kCases[] = {
      {"soft.txt", "I/O error 16"},
      {"/dev/full", "I/O error 28"},
      // A name without a folder part that cannot be made: a link into a
      // folder that does not exist.
      {"dangling.txt", "File not found"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    TempDir dir;
    WriteFile(dir.File("in.txt"), records);
    ASSERT_EQ(symlink("in.txt", dir.File("soft.txt").c_str()), 0);
    ASSERT_EQ(symlink("no-folder/out.txt", dir.File("dangling.txt").c_str()),
              0);
    RunResult run = RunCorvane(dir.path(), {"in.txt", c.output});
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport(c.text));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), records);
  }
}

// "/?" names a file here, not an option: a missing input, so the usage
// screen with the pause; an existing one is converted.
TEST(PosixEndToEnd, SlashQuestionMarkIsAnInputName) {
  TempDir dir;
  RunResult run = RunCorvane(dir.path(), {"/?"});
  EXPECT_NE(run.output.find("\r\nPulsar <ENTER> para continuar\r\n"),
            std::string::npos);
  EXPECT_EQ(run.exit_status, 2);
  std::filesystem::create_directory(dir.File("x"));
  WriteFile(dir.File("x/?"),
            CrLf({"ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110"}));
  run = RunCorvane(dir.path(), {"x/?", "out.wpt"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(ReadFile(dir.File("out.wpt")).find("-1,NASOS,"), std::string::npos);
}

// A Ctrl-Z read from a device, with only end marks behind it so far: the
// channel reads on to decide it, and the text that comes later makes it an
// ordinary byte. What it read on is then read from where it was kept, since
// a device cannot be put back; a Ctrl-Z further on with text after it is
// ordinary too, even where the kept bytes fill more than one buffer and it
// is the last byte of one. A terminal in raw mode passes the bytes as they
// are written to its other side.
TEST_F(PosixChannelsTest, ACtrlZFromADeviceWaitsForWhatFollowsIt) {
  // The Ctrl-Z read alone, then LFs, then text around a Ctrl-Z: the bytes
  // kept pass one buffer, which ends with that Ctrl-Z.
  const std::size_t kLfs = kChannelBufferSize - 2;
  std::vector<std::string> long_run(kLfs + 1);
  long_run.front() = "\x1A";
  long_run.back() = "X\x1AY";
  const struct {
    const char* name;
    // Written before the channel opens, then each of `later` after a pause,
    // once the channel has read what came before and waits for more.
    std::string first;
    std::vector<std::string> later;
    std::vector<std::string> lines;
  } kCases[] = {
      {"a Ctrl-Z with its line end",
       "a\x1A\r\n",
       {"\x1A\nb\r\nc\r\n"},
       {"a\x1A", "\x1A", "b", "c"}},
      {"kept bytes past a buffer",
       "\x1A",
       {std::string(kLfs, '\n'), "X\x1AY\r\n"},
       long_run},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0) GTEST_SKIP() << "this system gives no pseudo-terminal";
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string device = ptsname(terminal);
    // Kept open, so that the device stays in raw mode while the channel
    // opens it.
    int device_fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(device_fd, 0);
    struct termios raw;
    ASSERT_EQ(tcgetattr(device_fd, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(device_fd, TCSANOW, &raw), 0);

    ASSERT_EQ(write(terminal, c.first.data(), c.first.size()),
              static_cast<ssize_t>(c.first.size()));
    std::thread later([terminal, &c] {
      for (const std::string& part : c.later) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string_view rest = part;
        while (!rest.empty()) {
          ssize_t n = write(terminal, rest.data(), rest.size());
          if (n <= 0) return;
          rest.remove_prefix(static_cast<std::size_t>(n));
        }
      }
    });
    OpenInput(device);
    std::size_t number = 0;
    for (const std::string& expected : c.lines) {
      ++number;
      LineRead read = ReadNextLine();
      if (read.line != expected || read.at_end) {
        ADD_FAILURE() << "line " << number << ": "
                      << ::testing::PrintToString(std::string(read.line))
                      << (read.at_end ? " at the end" : "") << " instead of "
                      << ::testing::PrintToString(expected);
        break;
      }
    }
    // With the device's side closed, a write still waiting fails.
    CloseInput();
    close(device_fd);
    later.join();
    close(terminal);
  }
}

namespace {

const std::string kSideRecords =
    CrLf({"ADD|APT|LEMD|ESPA\xD1"
          "A|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
          "ADD|FRQ|LEMD|TWR|1"});

// The output and side file of kSideRecords, from a run that nothing
// disturbs.
struct Converted {
  std::string output;
  std::string side_file;
};

Converted ConvertedSideRecords() {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kSideRecords);
  EXPECT_EQ(RunCorvane(dir.path(), {"in.txt", "out.wpt"}).exit_status, 0);
  return {ReadFile(dir.File("out.wpt")), ReadFile(dir.File("Resto.TXT"))};
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// The new output and side file keep the old files' permission bits; new
// names get those of a new file.
TEST(PosixEndToEnd, ReplacedFilesKeepTheirPermissionBits) {
  const Converted converted = ConvertedSideRecords();
  for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    WriteFile(dir.File("in.txt"), kSideRecords);
    for (const char* name : {"out.wpt", "Resto.TXT"}) {
      WriteFile(dir.File(name), "old\r\n");
      ASSERT_EQ(chmod(dir.File(name).c_str(), mode), 0);
    }
    RunResult run = RunCorvane(dir.path(), {"in.txt", "out.wpt"});
    // Root may write a read-only file; the run does as it would in place.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir.File("out.wpt")), converted.output);
    EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), converted.side_file);
    EXPECT_EQ(ModeOf(dir.File("out.wpt")), mode);
    EXPECT_EQ(ModeOf(dir.File("Resto.TXT")), mode);
  }
}

// An output named by a symbolic link (or a chain of them, relative or
// absolute, as long as the system follows) is written to the file that the
// link names: the link stays a link, the file takes the new bytes and keeps
// its mode, and a failed run leaves it as it was.
TEST(PosixEndToEnd, AnOutputByASymbolicLinkReplacesTheFileItNames) {
  const Converted converted = ConvertedSideRecords();
  const struct {
    const char* what;
    std::string link_to;  // relative to the folder, or absolute
  } kCases[] = {
      {"relative link", "files/out.wpt"},
      {"link to a link", "chain1"},
      {"absolute link", ""},
      // Forty links in all, the most that the system follows.
      {"chain of forty links", "chain39"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("in.txt"), kSideRecords);
    std::filesystem::create_directory(dir.File("files"));
    const std::string target = dir.File("files/out.wpt");
    WriteFile(target, "old\r\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // chain1 names the file, each further chainN names chainN-1.
    ASSERT_EQ(symlink("files/out.wpt", dir.File("chain1").c_str()), 0);
    for (int n = 2; n < 40; ++n) {
      const std::string link = "chain" + std::to_string(n);
      const std::string to = "chain" + std::to_string(n - 1);
      ASSERT_EQ(symlink(to.c_str(), dir.File(link).c_str()), 0);
    }
    const std::string to = c.link_to.empty() ? target : c.link_to;
    ASSERT_EQ(symlink(to.c_str(), dir.File("link.wpt").c_str()), 0);
    // A run that fails once the output is open, on a side file that cannot
    // be made, leaves the file as it was.
    std::filesystem::create_directory(dir.File("Resto.TXT"));
    RunResult failed = RunCorvane(dir.path(), {"in.txt", "link.wpt"});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_EQ(ReadFile(target), "old\r\n");
    std::filesystem::remove(dir.File("Resto.TXT"));

    RunResult run = RunCorvane(dir.path(), {"in.txt", "link.wpt"});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(target), converted.output);
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.wpt")));
    EXPECT_EQ(ReadFile(dir.File("link.wpt")), converted.output);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("chain1")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("chain39")));
    // The target's folder holds the target alone: no temporary file.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.File("files")),
                      std::filesystem::directory_iterator()),
        1);
    // One link more, which the system does not follow, fails as the
    // opening fails, and leaves the file alone.
    if (c.link_to == "chain39") {
      ASSERT_EQ(symlink("link.wpt", dir.File("link41.wpt").c_str()), 0);
      WriteFile(target, "old\r\n");
      RunResult refused = RunCorvane(dir.path(), {"in.txt", "link41.wpt"});
      EXPECT_EQ(refused.exit_status, 1);
      EXPECT_EQ(ReadFile(target), "old\r\n");
      EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link41.wpt")));
    }
  }
}

// The reason the usage screen gives for a symbolic link that leads
// nowhere: a dangling link names no file; a link to itself names one that
// cannot be read.
TEST(PosixEndToEnd, NamesTheReasonForLinksThatLeadNowhere) {
  TempDir dir;
  ASSERT_EQ(symlink("missing.txt", dir.File("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);
  const struct {
    const char* input;
    const char* errors;
  } kCases[] = {
      {"dangling", "No existe el fichero de entrada: dangling\r\n"},
      {"loop", "No se puede leer el fichero de entrada: loop\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    RunResult run = RunCorvane(dir.path(), {c.input, "out.wpt"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.errors, c.errors);
  }
  EXPECT_FALSE(FileExists(dir.File("out.wpt")));
}

// An input that cannot be read twice (a pipe, a FIFO) converts as the file
// of the same bytes: the scan copies it into a scratch file in the
// temporary folder, which the pass reads and which no name keeps after the
// run.
TEST(PosixEndToEnd, AnInputThatCannotBeReadTwiceConvertsAsAFile) {
  const Converted converted = ConvertedSideRecords();
  TempDir scratch;
  // The same records as UTF-16, little-endian: every byte of them is the
  // character of the same number.
  std::string utf16 = "\xFF\xFE";
  for (char c : kSideRecords) {
    utf16 += c;
    utf16 += '\0';
  }
  // Runs the program in `dir` on `input` with `arguments`, the scratch
  // folder as the temporary one; through `shell` when not empty.
  auto run_in = [&](const TempDir& dir, std::vector<std::string> arguments,
                    const char* shell) {
    ProcessSetup setup = CorvaneSetup(dir.path(), arguments);
    setup.environment = {"TMPDIR=" + scratch.path()};
    if (shell != nullptr) setup.wrapper = {"/bin/sh", "-c", shell};
    setup.limit_seconds = 60;
    return RunProcess(setup);
  };
  for (const std::string& bytes : {kSideRecords, utf16}) {
    SCOPED_TRACE(bytes.size());
    {
      SCOPED_TRACE("cat in.txt | corvane /dev/stdin out.wpt");
      TempDir dir;
      WriteFile(dir.File("in.txt"), bytes);
      ProcessResult run =
          run_in(dir, {"/dev/stdin", "out.wpt"}, "cat in.txt | \"$0\" \"$@\"");
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(ReadFile(dir.File("out.wpt")), converted.output);
      EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), converted.side_file);
    }
    {
      SCOPED_TRACE("a FIFO");
      TempDir dir;
      ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
      std::thread writer([&] { WriteFile(dir.File("fifo"), bytes); });
      ProcessResult run = run_in(dir, {"fifo", "out.wpt"}, nullptr);
      writer.join();
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(ReadFile(dir.File("out.wpt")), converted.output);
      EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), converted.side_file);
    }
  }
  {
    SCOPED_TRACE("waypoints through a pipe");
    TempDir dir;
    WriteFile(dir.File("in.wpt"), converted.output);
    WriteFile(dir.File("a.wpt"), converted.output);
    ASSERT_EQ(run_in(dir, {"a.wpt", "a.txt"}, nullptr).exit_status, 0);
    ProcessResult run =
        run_in(dir, {"/dev/stdin", "out.txt"}, "cat in.wpt | \"$0\" \"$@\"");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir.File("out.txt")), ReadFile(dir.File("a.txt")));
  }
  // No copy is left in the temporary folder.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// What is not a regular file of one link is written in place, as it goes:
// standard output, a FIFO, a file with a second name (both names show the
// new bytes).
TEST(PosixEndToEnd, DevicesPipesAndLinkedFilesAreWrittenInPlace) {
  const Converted converted = ConvertedSideRecords();
  {
    SCOPED_TRACE("/dev/stdout");
    TempDir dir;
    WriteFile(dir.File("in.txt"), kSideRecords);
    RunResult run = RunCorvane(dir.path(), {"in.txt", "/dev/stdout"});
    EXPECT_EQ(run.output, converted.output);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), converted.side_file);
  }
  {
    SCOPED_TRACE("FIFO");
    TempDir dir;
    WriteFile(dir.File("in.txt"), kSideRecords);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    std::string read_back;
    std::thread reader([&] { read_back = ReadFile(dir.File("fifo")); });
    RunResult run = RunCorvane(dir.path(), {"in.txt", "fifo"});
    reader.join();
    EXPECT_EQ(read_back, converted.output);
    EXPECT_EQ(run.exit_status, 0);
    struct stat st;
    ASSERT_EQ(lstat(dir.File("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  {
    SCOPED_TRACE("hard link");
    TempDir dir;
    WriteFile(dir.File("in.txt"), kSideRecords);
    WriteFile(dir.File("out.wpt"), "old\r\n");
    ASSERT_EQ(link(dir.File("out.wpt").c_str(), dir.File("second").c_str()), 0);
    RunResult run = RunCorvane(dir.path(), {"in.txt", "out.wpt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir.File("out.wpt")), converted.output);
    EXPECT_EQ(ReadFile(dir.File("second")), converted.output);
  }
}

// A temporary file that a killed run left behind is replaced, and gone
// after the run.
TEST(PosixEndToEnd, ATemporaryFileLeftBehindIsReplaced) {
  const Converted converted = ConvertedSideRecords();
  TempDir dir;
  WriteFile(dir.File("in.txt"), kSideRecords);
  WriteFile(dir.File(".out.wpt.corvane-tmp"), std::string(200000, 'k'));
  ASSERT_EQ(symlink("in.txt", dir.File(".Resto.TXT.corvane-tmp").c_str()), 0);
  RunResult run = RunCorvane(dir.path(), {"in.txt", "out.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("out.wpt")), converted.output);
  EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), converted.side_file);
  EXPECT_EQ(ReadFile(dir.File("in.txt")), kSideRecords);
  EXPECT_FALSE(FileExists(dir.File(".out.wpt.corvane-tmp")));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.File(".Resto.TXT.corvane-tmp")));
}

}  // namespace corvane
