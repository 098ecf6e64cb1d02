#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "general/channels.h"
#include "general/fields.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/plain_rules.h"
#include "tests/test_util.h"

namespace corvane {

TEST(FatalReport, HasALoneLineFeedBetweenItsLines) {
  EXPECT_EQ(FatalReport("EInOutError", "corvane", 0x8EAE, "File not found"),
            "Exception EInOutError in module corvane at 00008EAE.\n"
            "File not found.\r\n");
  EXPECT_EQ(
      FatalReport("EOutOfMemory", "x", 0xDEADBEEF, "Out of memory."),
      "Exception EOutOfMemory in module x at DEADBEEF.\nOut of memory.\r\n");
  EXPECT_EQ(FatalReport("EInOutError", "m", 0, ""),
            "Exception EInOutError in module m at 00000000.\n\r\n");
}

TEST(FailureText, NamesTheConditions) {
  const struct {
    IoError error;
    const char* want;
  } kCases[] = {
      {{2, false, 0}, "File not found"},
      {{3, false, 0}, "Invalid filename"},
      {{4, false, 0}, "Too many open files"},
      {{5, false, 0}, "File access denied"},
      {{104, false, 0}, "I/O error 104"},
      {{28, true, 0}, "I/O error 28"},
      {{16, true, 0}, "I/O error 16"},
      {{5, true, 0}, "I/O error 5"},  // EIO is no access denial
      {{100, true, 0}, "Read beyond end of file"},
      {{101, true, 0}, "Disk full"},
      {{106, true, 0}, "Invalid numeric input"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FailureText(c.error), c.want);
  }
}

TEST(RunArguments, DropsEmptyArguments) {
  std::string program = "corvane", a = "in.txt", empty = "", b = "out.wpt";
  char* argv[] = {program.data(), empty.data(), a.data(), b.data(),
                  empty.data()};
  EXPECT_EQ(RunArguments(std::nullopt, 5, argv),
            (std::vector<std::string>{"in.txt", "out.wpt"}));
  EXPECT_TRUE(RunArguments(std::nullopt, 1, argv).empty());
}

// A command line, where the system gives one, is split by the program and
// the program's name dropped; argv is not looked at.
TEST(RunArguments, SplitsTheCommandLineWhenThereIsOne) {
  std::string program = "corvane", ignored = "ignored.txt";
  char* argv[] = {program.data(), ignored.data()};
  EXPECT_EQ(RunArguments("corvane.exe \"\" in.txt out.wpt \"\"", 2, argv),
            (std::vector<std::string>{"in.txt", "out.wpt"}));
  EXPECT_EQ(RunArguments("\"C:\\Program Files\\corvane.exe\" a", 2, argv),
            std::vector<std::string>{"a"});
  EXPECT_TRUE(RunArguments("corvane.exe", 2, argv).empty());
  EXPECT_TRUE(RunArguments("", 2, argv).empty());
}

TEST(SplitCommandLine, FollowsTheSplittingRules) {
  const struct {
    const char* text;  // what follows the program's name
    std::vector<std::string> want;
  } kCases[] = {
      {"in.txt out.wpt", {"in.txt", "out.wpt"}},
      {"\"Mis puntos.txt\" salida.wpt A",
       {"Mis puntos.txt", "salida.wpt", "A"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\" in.txt out.wpt", {"in.txt", "out.wpt"}},
      {"in.txt out.wpt \"\"", {"in.txt", "out.wpt"}},
      // Any byte from 1 to 32 stands between arguments; bytes from 0x80 up
      // are ordinary.
      {"\tin.txt\x01\x1F out\xD1.wpt\r\n", {"in.txt", "out\xD1.wpt"}},
      // No escape: a backslash is ordinary, and a quote is never kept.
      {"C:\\dir\\ a\\\"b c\\\"d", {"C:\\dir\\", "a\\b c\\d"}},
      // A quoted stretch runs to the next quote or the end, blanks and all.
      {"\"  \" \"open to the end ", {"  ", "open to the end "}},
      {"a\"\"b \"\"\"\"c\"\"", {"ab", "c"}},
      // A lone quote at the very end gives nothing.
      {"in.txt \"", {"in.txt"}},
      {"", {}},
      {" \"\" \"\"\"\"  ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    std::vector<std::string> want = {"corvane.exe"};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(SplitCommandLine(std::string("corvane.exe ") + c.text), want);
  }
  // The program's name is split by the same rules.
  EXPECT_EQ(SplitCommandLine("\"C:\\Mis programas\\corvane.exe\"x y"),
            (std::vector<std::string>{"C:\\Mis programas\\corvane.exex", "y"}));
  EXPECT_TRUE(SplitCommandLine("").empty());
  EXPECT_TRUE(SplitCommandLine(" \t ").empty());
}

TEST(HelpOptionNamed, NamesTheOptionsExactly) {
  const struct {
    const char* argument;
    HelpOption without_slash;  // as the POSIX build passes it
    HelpOption with_slash;     // as the Windows build passes it
  } kCases[] = {
      {"--help", HelpOption::kUsage, HelpOption::kUsage},
      {"-h", HelpOption::kUsage, HelpOption::kUsage},
      {"/?", HelpOption::kNone, HelpOption::kUsage},
      {"--version", HelpOption::kVersion, HelpOption::kVersion},
      // Names of files, however near an option.
      {"--HELP", HelpOption::kNone, HelpOption::kNone},
      {"-H", HelpOption::kNone, HelpOption::kNone},
      {"-help", HelpOption::kNone, HelpOption::kNone},
      {"--help ", HelpOption::kNone, HelpOption::kNone},
      {"./--help", HelpOption::kNone, HelpOption::kNone},
      {"--help=x", HelpOption::kNone, HelpOption::kNone},
      {"/?x", HelpOption::kNone, HelpOption::kNone},
      {"-?", HelpOption::kNone, HelpOption::kNone},
      {"/h", HelpOption::kNone, HelpOption::kNone},
      {"-v", HelpOption::kNone, HelpOption::kNone},
      {"/version", HelpOption::kNone, HelpOption::kNone},
      {"in.txt", HelpOption::kNone, HelpOption::kNone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(HelpOptionNamed(c.argument, false), c.without_slash);
    EXPECT_EQ(HelpOptionNamed(c.argument, true), c.with_slash);
  }
}

// A help option as the first argument writes the usage screen as ShowUsage
// does, without the pause, or the banner, and ends with status 0; "/?" is
// one only when the caller says so.
TEST(RunProgram, AnswersTheHelpOptions) {
  const std::string pause = "\r\n" + std::string(kPausePrompt) + "\r\n";
  std::string screen = CaptureStandardOutput([] { ShowUsage(); });
  ASSERT_GT(screen.size(), pause.size());
  ASSERT_EQ(screen.substr(screen.size() - pause.size()), pause);
  const std::string usage = screen.substr(0, screen.size() - pause.size());
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 16);
  const std::string banner = std::string(kBanner) + "\r\n";
  EXPECT_EQ(usage.substr(0, banner.size()), banner);

  const struct {
    std::vector<std::string_view> arguments;
    bool slash_options;
    const std::string& want;
  } kCases[] = {
      {{"--help"}, false, usage},
      {{"-h", "in.txt", "out.wpt"}, false, usage},
      {{"/?"}, true, usage},
      {{"--version"}, false, banner},
      {{"--version", "--help"}, true, banner},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    int status = -1;
    EXPECT_EQ(CaptureStandardOutput(
                  [&] { status = RunProgram(c.arguments, c.slash_options); }),
              c.want);
    EXPECT_EQ(status, kExitOk);
  }
}

TEST(ModuleName, IsTheProgramFileWithoutItsFolder) {
  std::string name = ModuleName("/some/where/else");
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_EQ(name.find('\\'), std::string::npos);
}

}  // namespace corvane
