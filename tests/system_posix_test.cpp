// What only a POSIX system has: FIFOs, symbolic links, /dev/full, a limit
// on open files, terminals, and the end-to-end runs that use them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "general/channels.h"
#include "general/platform.h"
#include "tests/caught_error.h"
#include "tests/plain_rules.h"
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

// A locale's character set is UTF-8 only where its name says so after the
// dot, in either spelling and any case.
TEST(LocaleIsUtf8, ReadsTheCharacterSetAfterTheDot) {
  const struct {
    const char* locale;
    bool utf8;
  } kRows[] = {
      {"C.UTF-8", true},
      {"es_ES.utf8", true},
      {"en_US.Utf-8@euro", true},
      {"es_ES.UTF8", true},
      {"C", false},
      {"POSIX", false},
      {"", false},
      {"es_ES.ISO-8859-1", false},
      {"es_ES@euro", false},
      {"es_ES.UTF-16", false},
      {"UTF-8", false},
      {"es_ES.utf-8x", false},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(platform::LocaleIsUtf8(row.locale), row.utf8) << row.locale;
  }
}

namespace {

// Which standard streams of a run are the terminal; the other one goes to
// a file.
enum class OnTerminal { kBoth, kStdout, kStderr };

// What a run showed on a terminal.
struct TerminalRun {
  int exit_status = -1;
  std::string terminal;  // every byte that the terminal received
  std::string other;     // what the stream not on the terminal wrote
};

// Runs the built program in `dir` with `arguments` and standard input from
// the null device; the streams that `on` names are a pseudo-terminal in raw
// mode, which passes the bytes as they are written (a CR LF stays CR LF).
// The locale variables of the environment are only those of `locale`
// ("NAME=value"). False when the system gives no pseudo-terminal.
bool RunOnTerminal(const TempDir& dir,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& locale, OnTerminal on,
                   TerminalRun& run) {
  int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) return false;
  EXPECT_EQ(fcntl(terminal, F_SETFD, FD_CLOEXEC), 0);
  EXPECT_EQ(grantpt(terminal), 0);
  EXPECT_EQ(unlockpt(terminal), 0);
  const int device = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  EXPECT_GE(device, 0);
  struct termios raw;
  EXPECT_EQ(tcgetattr(device, &raw), 0);
  cfmakeraw(&raw);
  EXPECT_EQ(tcsetattr(device, TCSANOW, &raw), 0);

  // Everything the child needs is made before the fork.
  const std::string binary = CorvaneBinary();
  const std::string other_path = dir.File("other-stream");
  std::vector<std::string> argv_texts = {binary};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment_texts = locale;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("LC_") && !text.starts_with("LANG=")) {
      environment_texts.emplace_back(text);
    }
  }
  std::vector<char*> environment;
  for (std::string& text : environment_texts) {
    environment.push_back(text.data());
  }
  environment.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    const int other =
        open(other_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_fd < 0 || other < 0 || dup2(null_fd, 0) < 0 ||
        dup2(on == OnTerminal::kStderr ? other : device, 1) < 0 ||
        dup2(on == OnTerminal::kStdout ? other : device, 2) < 0 ||
        chdir(dir.path().c_str()) != 0) {
      _exit(126);
    }
    execve(binary.c_str(), argv.data(), environment.data());
    _exit(127);
  }
  close(device);
  EXPECT_GT(pid, 0);
  // Read until the program's side is closed (EIO on Linux).
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      run.terminal.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(terminal);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  }
  run.other = ReadFile(other_path);
  return true;
}

}  // namespace

// The usage screen (standard output) and a report line (standard error)
// show their accented letters on a terminal as its character set has them:
// UTF-8 under a UTF-8 locale, the Windows-1252 bytes under any other; a
// stream that is no terminal gets the Windows-1252 bytes, CR LF, whatever
// the locale and the other stream.
TEST(PosixEndToEnd, ATerminalGetsTheLettersOfItsCharacterSet) {
  TempDir dir;
  WriteFile(dir.File("in.wpt"),
            CrLf({"OziExplorer Waypoint File Version 1.1", "WGS 84",
                  "Reserved 2", "garmin", "-1,UNO,40.5,-3.5,,,,,,,uno"}));
  const std::vector<std::string> help = {"--help"};
  const std::vector<std::string> nothing_converted = {"in.wpt", "out.txt", "x"};
  // Through pipes, under a UTF-8 locale: the bytes as they have always been.
  auto through_pipes = [&dir](const std::vector<std::string>& arguments) {
    ProcessSetup setup = CorvaneSetup(dir.path(), arguments);
    setup.environment = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
    return RunProcess(setup);
  };
  const RunResult usage_run = through_pipes(help);
  const std::string usage = usage_run.output;
  ASSERT_EQ(usage_run.exit_status, 0);
  ASSERT_NE(usage.find("seg\xFAn el tercer\r\npar\xE1metro optativo"),
            std::string::npos);
  const RunResult report_run = through_pipes(nothing_converted);
  const std::string report = report_run.errors;
  ASSERT_EQ(report_run.exit_status, 0);
  ASSERT_TRUE(report.ends_with("\r\nNing\xFAn punto convertido\r\n")) << report;
  ASSERT_EQ(report_run.output, "");

  const struct {
    const char* name;
    std::vector<std::string> locale;
    bool utf8;
  } kLocales[] = {
      {"UTF-8 in LANG", {"LANG=C.UTF-8"}, true},
      {"utf8 in LC_CTYPE", {"LANG=C", "LC_CTYPE=es_ES.utf8"}, true},
      {"an empty LC_ALL counts as unset", {"LC_ALL=", "LANG=C.UTF-8"}, true},
      {"LC_ALL before LANG", {"LC_ALL=C", "LANG=C.UTF-8"}, false},
      {"LC_CTYPE before LANG", {"LC_CTYPE=es_ES", "LANG=es_ES.UTF-8"}, false},
      {"the C locale", {"LANG=C"}, false},
      {"no locale at all", {}, false},
  };
  for (const auto& row : kLocales) {
    SCOPED_TRACE(row.name);
    const std::string usage_shown = row.utf8 ? Windows1252ToUtf8(usage) : usage;
    const std::string report_shown =
        row.utf8 ? Windows1252ToUtf8(report) : report;
    if (row.utf8) {
      EXPECT_NE(usage_shown.find("seg\xC3\xBAn el tercer\r\npar\xC3\xA1metro"),
                std::string::npos);
      EXPECT_TRUE(report_shown.ends_with("Ning\xC3\xBAn punto convertido\r\n"));
    }
    TerminalRun run;
    if (!RunOnTerminal(dir, help, row.locale, OnTerminal::kBoth, run)) {
      GTEST_SKIP() << "this system gives no pseudo-terminal";
    }
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.terminal, usage_shown);

    run = {};
    ASSERT_TRUE(RunOnTerminal(dir, nothing_converted, row.locale,
                              OnTerminal::kBoth, run));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.terminal, report_shown);

    // One stream on the terminal, the other into a file.
    run = {};
    ASSERT_TRUE(RunOnTerminal(dir, help, row.locale, OnTerminal::kStderr, run));
    EXPECT_EQ(run.terminal, "");
    EXPECT_EQ(run.other, usage);
    run = {};
    ASSERT_TRUE(RunOnTerminal(dir, nothing_converted, row.locale,
                              OnTerminal::kStdout, run));
    EXPECT_EQ(run.terminal, "");
    EXPECT_EQ(run.other, report);
    run = {};
    ASSERT_TRUE(RunOnTerminal(dir, nothing_converted, row.locale,
                              OnTerminal::kStderr, run));
    EXPECT_EQ(run.terminal, report_shown);
    EXPECT_EQ(run.other, "");
  }
}

// A name given on the command line is the system's own bytes, UTF-8 under
// a UTF-8 locale: a UTF-8 terminal shows it as it is, beside the program's
// own letters turned into UTF-8; a pipe gets the name's bytes unchanged.
TEST(PosixEndToEnd, ATerminalShowsAUtf8NameAsItIs) {
  TempDir dir;
  const std::string name =
      "p\xC3\xBA"
      "blica.tx";
  TerminalRun run;
  if (!RunOnTerminal(dir, {name, "out.wpt"}, {"LANG=es_ES.UTF-8"},
                     OnTerminal::kBoth, run)) {
    GTEST_SKIP() << "this system gives no pseudo-terminal";
  }
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.terminal.find("seg\xC3\xBAn el tercer\r\n"), std::string::npos);
  EXPECT_NE(run.terminal.find("\r\nNo existe el fichero de entrada: " + name +
                              "\r\n\r\nPulsar <ENTER> para continuar\r\n"),
            std::string::npos)
      << run.terminal;

  ProcessSetup setup = CorvaneSetup(dir.path(), {name, "out.wpt"});
  setup.environment = {"LANG=es_ES.UTF-8"};
  const ProcessResult piped = RunProcess(setup);
  EXPECT_EQ(piped.errors, "No existe el fichero de entrada: " + name + "\r\n");
  EXPECT_NE(piped.output.find("seg\xFAn el tercer\r\n"), std::string::npos);
}

}  // namespace corvane
