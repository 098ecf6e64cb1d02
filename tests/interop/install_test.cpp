// What users get besides the program: the manual page as groff and man
// render it, the files `cmake --install` puts in place, and the Debian
// package that `make package` builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/interop/interop_util.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

const std::string kManPage = std::string(CORVANE_SOURCE_DIR) + "/man/corvane.1";
const std::string kExample =
    std::string(CORVANE_SOURCE_DIR) + "/examples/puntos.txt";

// groff with the man macros, UTF-8 terminal output and every warning on (-ww) reports any problem
// on standard error, which must stay empty.
TEST(ManPage, RendersWithoutWarnings) {
  if (!HasTool("groff")) GTEST_SKIP() << "groff is not installed";
  TempDir dir;
  ProcessResult run =
      RunTool({"groff", "-man", "-Tutf8", "-ww", kManPage}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "");
  // Bold comes out as each letter overstruck: "N\bN".
  std::string plain;
  // Each backspace drops the letter before it, so the bold "N\bN" becomes "N": the first N is
  // removed and the second is kept.
  for (char c : run.output) {
    if (c == '\b') {
      plain.pop_back();
    } else {
      plain += c;
    }
  }
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES",
                              "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES"}) {
    std::string line = heading;
    // A heading counts only when it fills a whole line, so the same word inside body text does not
    // satisfy the check.
    EXPECT_NE(plain.find('\n' + line + '\n'), std::string::npos) << heading;
  }
  for (const char* text : {"Resto.TXT", "OziExplorer Waypoint File Version 1.1",
                           "ADD|APT|LEMD|", "corvane puntos.txt puntos.wpt"}) {
    EXPECT_NE(plain.find(text), std::string::npos) << text;
  }
}

TEST(ManPage, ManFindsNoProblem) {
  if (!HasTool("man")) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  ProcessResult run =
      RunTool({"man", "--warnings", "-E", "UTF-8", "-l", kManPage}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("corvane"), std::string::npos);
}

// Converts the example in a fresh folder with `binary`; returns the
// waypoint file and the side file.
std::vector<std::string> ConvertExample(const std::string& binary) {
  TempDir dir;
  WriteFile(dir.File("puntos.txt"), ReadFile(kExample));
  // The program runs inside the temporary folder with relative names, so both outputs are written
  // there.
  ProcessResult run = RunTool({binary, "puntos.txt", "puntos.wpt"}, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // The waypoint file comes first and the side file second; the tests index the result as want[0]
  // and want[1].
  return {ReadFile(dir.File("puntos.wpt")), ReadFile(dir.File("Resto.TXT"))};
}

TEST(Install, PutsProgramAndManPageInPlace) {
  TempDir prefix;
  ProcessResult run = RunTool({CORVANE_CMAKE_COMMAND, "--install",
                               CORVANE_BUILD_DIR, "--prefix", prefix.path()},
                              prefix.path());
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  const std::string installed = prefix.File("bin/corvane");
  ASSERT_TRUE(FileExists(installed));
  EXPECT_EQ(ReadFile(prefix.File("share/man/man1/corvane.1")),
            ReadFile(kManPage));
  std::vector<std::string> want = ConvertExample(CorvaneBinary());
  // Without this check, two runs that both wrote nothing would still compare equal.
  ASSERT_NE(want[0], "");
  EXPECT_EQ(ConvertExample(installed), want);
}

// The package that `make package` leaves in this build folder, or "".
std::string BuiltPackage() {
  std::string found;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(CORVANE_BUILD_DIR, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("corvane_") && name.ends_with(".deb")) {
      // When several packages match, the last one the iterator visits wins, and directory order is
      // unspecified.
      found = entry.path().string();
    }
  }
  return found;
}

TEST(Package, InstalledProgramConvertsLikeTheBuiltOne) {
  const std::string deb = BuiltPackage();
  if (deb.empty()) {
    GTEST_SKIP() << "no package in " << CORVANE_BUILD_DIR
                 << " (make package builds and checks one in build-package)";
  }
  if (!HasTool("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir root;
  ProcessResult unpack =
      RunTool({"dpkg-deb", "-x", deb, root.path()}, root.path());
  ASSERT_EQ(unpack.exit_status, 0) << unpack.errors;
  ProcessResult package =
      RunTool({"dpkg-deb", "-f", deb, "Package"}, root.path());
  // -f prints the value of the named control field followed by a newline.
  EXPECT_EQ(package.output, "corvane\n");

  const std::string installed = root.File("usr/bin/corvane");
  ASSERT_TRUE(FileExists(installed));
  EXPECT_EQ(ReadFile(root.File("usr/share/man/man1/corvane.1")),
            ReadFile(kManPage));
  std::vector<std::string> want = ConvertExample(CorvaneBinary());
  ASSERT_NE(want[0], "");
  ASSERT_NE(want[1], "");
  EXPECT_EQ(ConvertExample(installed), want);
}

}  // namespace

}  // namespace corvane
