// What only Windows has: the command line that the program splits itself,
// names in any case and with backslashes, Windows' error numbers, the NUL
// device, the .exe's own name, a standard handle that is not there, and
// the console's wide-character interface.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "general/channels.h"
#include "general/platform.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

const std::string kRecords =
    CrLf({"ADD|APT|LEMD|ESPA\xD1"
          "A|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
          "ADD|FRQ|LEMD|TWR|118.150"});

const std::string kWaypointHeader = CrLf({
    "OziExplorer Waypoint File Version 1.1 generado por corvane 1.1A",
    "WGS 84",
    "Reserved 2",
    "garmin",
});

const std::string kMadridWaypoint =
    CrLf({"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ESPA\xD1"
          "A|MADRID|BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,"});

// Runs the built program in `dir` on the command line `text` (which
// begins with the program's name, as the system hands it over).
ProcessResult RunCommandLine(const TempDir& dir, const std::string& text) {
  ProcessSetup setup = CorvaneSetup(dir.path(), {});
  setup.command_line = text;
  return RunProcess(setup);
}

// `path` with backslashes for slashes.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

// The program splits the command line itself: quotes anywhere in an
// argument, "" dropped wherever it stands, no escape, and the program's
// name as the system wrote it.
TEST(WindowsCommandLine, IsSplitByTheProgram) {
  const struct {
    const char* line;
    const char* input;   // the file made in the folder
    const char* output;  // the file the run must write
  } kCases[] = {
      {"corvane.exe \"mis puntos.txt\" \"sal ida.wpt\"", "mis puntos.txt",
       "sal ida.wpt"},
      {"corvane mis\" \"puntos.txt sal\" \"ida.wpt A", "mis puntos.txt",
       "sal ida.wpt"},
      {"\"C:\\Program Files\\corvane.exe\" \"\" in.txt \"\" out.wpt \"\"",
       "in.txt", "out.wpt"},
      {"corvane.exe\tin.txt\t\t\"out.wpt", "in.txt", "out.wpt"},
      {"corvane.exe .\\in.txt .\\sub\\out.wpt", "in.txt", "sub\\out.wpt"},
      // A backslash before a quote escapes nothing.
      {"corvane.exe in.txt \"sub\\\"out.wpt", "in.txt", "sub\\out.wpt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    CreateDirectoryA(dir.File("sub").c_str(), nullptr);
    WriteFile(dir.File(c.input), kRecords);
    ProcessResult run = RunCommandLine(dir, c.line);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(dir.File(c.output)), kWaypointHeader + kMadridWaypoint);
  }
}

// Arguments that are no arguments: the usage screen, status 2, and no wait
// with standard input at its end.
TEST(WindowsCommandLine, EmptyArgumentsLeaveTooFewForARun) {
  for (const char* line :
       {"corvane.exe", "corvane.exe \"\" \"\"", "corvane.exe in.txt \"\"",
        "corvane.exe \"\" in.txt", "corvane.exe in.txt \""}) {
    SCOPED_TRACE(line);
    TempDir dir;
    WriteFile(dir.File("in.txt"), kRecords);
    ProcessResult run = RunCommandLine(dir, line);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.output.find("Pulsar <ENTER> para continuar\r\n"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), kRecords);
  }
}

// The input is held against writers whatever the spelling of the output:
// any case, backslashes, the full path, a hard link.
TEST(WindowsFiles, TheInputByAnySpellingIsHeld) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kRecords);
  CreateHardLinkA(dir.File("hard.txt").c_str(), dir.File("in.txt").c_str(),
                  nullptr);
  for (const std::string& output :
       {std::string("IN.TXT"), std::string("In.Txt"), std::string(".\\in.txt"),
        Backslashed(dir.File("in.txt")), dir.File("IN.txt"),
        std::string("hard.txt")}) {
    SCOPED_TRACE(output);
    ProcessResult run = RunCorvane(dir.path(), {"in.txt", output});
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport("I/O error 32"));
    EXPECT_EQ(run.errors, "No se puede escribir " + output +
                              ": es la entrada; cambie el nombre de la "
                              "entrada\r\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), kRecords);
  }
}

// Windows' own error numbers: 3 for a folder that is not there, 5 for a
// folder, any other as its number (123 for a name Windows refuses), and
// the report names the .exe, and the line on standard error names the
// file and the cause in words. (A read-only file is not among them: under
// Wine run as root, as the tests are, it can be written.)
TEST(WindowsFiles, ErrorsAreWindowsOwn) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kRecords);
  CreateDirectoryA(dir.File("folder").c_str(), nullptr);
  const struct {
    const char* output;
    const char* text;
    const char* line;  // on standard error
  } kCases[] = {
      {"no-folder\\out.wpt", "Invalid filename.",
       "No existe la carpeta de no-folder\\out.wpt"},
      {"folder", "File access denied.",
       "No se puede crear folder: es una carpeta"},
      {"out<1>.wpt", "I/O error 123.",
       "No se puede crear out<1>.wpt: el nombre no es v\xE1lido"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    ProcessResult run = RunCorvane(dir.path(), {"in.txt", c.output});
    EXPECT_EQ(MaskAddresses(run.output),
              std::string("Exception EInOutError in module corvane.exe at "
                          "XXXXXXXX.\n") +
                  c.text + "\r\n");
    EXPECT_EQ(run.errors, std::string(c.line) + "\r\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), kRecords);
  }
}

// The NUL device reads as an empty input and takes an output whole.
TEST(WindowsFiles, TheNulDeviceIsAFile) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kRecords);
  ProcessResult run = RunCorvane(dir.path(), {"in.txt", "NUL"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exit_status, 0);
  run = RunCorvane(dir.path(), {"NUL", "out.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(FileExists(dir.File("out.wpt")));
}

// Without a standard output handle the usage screen cannot be shown: the
// report goes to standard error, with Windows' number for a bad handle,
// and the line that names the failed stream follows it.
TEST(WindowsConsole, NoStandardOutputSendsTheReportToStandardError) {
  TempDir dir;
  ProcessSetup setup = CorvaneSetup(dir.path(), {});
  setup.stdout_to = StdoutTo::kClosed;
  ProcessResult run = RunProcess(setup);
  EXPECT_EQ(MaskAddresses(run.errors),
            MaskedReport("I/O error 6") +
                "No se puede escribir en la salida est\xE1ndar: error 6 del "
                "sistema\r\n");
  EXPECT_EQ(run.exit_status, 1);
}

// "/?" asks for help, as with Windows' own programs: the usage screen
// without the pause, status 0, nothing read or written.
TEST(WindowsCommandLine, SlashQuestionMarkAsksForHelp) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kRecords);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"/?"},
                                             {"/?", "in.txt", "out.wpt"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    // Standard input stays open: a pause would wait until the run is killed.
    ProcessResult run = RunCorvaneWithPipedInput(dir.path(), arguments, "", 20);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output.find("Pulsar"), std::string::npos);
    EXPECT_EQ(run.output.substr(0, 8), "corvane ");
    EXPECT_NE(run.output.find("corvane input.fil output.fil [A|V|N|I]\r\n"),
              std::string::npos);
  }
  EXPECT_FALSE(FileExists(dir.File("out.wpt")));
}

TEST(WindowsModuleName, IsTheExeFileName) {
  EXPECT_EQ(ModuleName(""), "corvane_tests.exe");
  EXPECT_EQ(CorvaneModuleName(), "corvane.exe");
}

// Standard output that is a file gets the Windows-1252 bytes and CR LF;
// one that is a console gets the letters meant through the console's
// wide-character interface, whatever the console's code page (850 here,
// which has other letters at those bytes). The console part runs where the
// system offers a console.
TEST(WindowsConsole, AConsoleGetsTheLettersAndAFileTheBytes) {
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  TempDir dir;
  const std::string path = dir.File("out.txt");
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  EXPECT_EQ(platform::ConsoleTextOf(platform::StandardStream::kOutput),
            platform::ConsoleText::kBytes);
  WriteLine(Channel::kStdout, "seg\xFAn");
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(file);
  EXPECT_EQ(ReadFile(path), "seg\xFAn\r\n");

  auto open_console = [] {
    return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  HANDLE console = open_console();
  bool allocated = false;
  // A console made here takes the standard handles: they are put back.
  const HANDLE saved_input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE saved_error = GetStdHandle(STD_ERROR_HANDLE);
  if (console == INVALID_HANDLE_VALUE && AllocConsole()) {
    allocated = true;
    SetStdHandle(STD_INPUT_HANDLE, saved_input);
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    SetStdHandle(STD_ERROR_HANDLE, saved_error);
    console = open_console();
  }
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    if (allocated) FreeConsole();
    GTEST_SKIP() << "no console here";
  }
  const UINT code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(850);
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  EXPECT_EQ(platform::ConsoleTextOf(platform::StandardStream::kOutput),
            platform::ConsoleText::kWide);
  const COORD start = {0, 0};
  SetConsoleCursorPosition(console, start);
  WriteLine(Channel::kStdout, "seg\xFAn par\xE1metro \x80");
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  wchar_t shown[16] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadConsoleOutputCharacterW(console, shown, 16, start, &read));
  EXPECT_EQ(std::wstring(shown, read < 16 ? read : 16),
            L"seg\u00FAn par\u00E1metro \u20AC");
  SetConsoleOutputCP(code_page);
  CloseHandle(console);
  if (allocated) FreeConsole();
}

}  // namespace corvane
