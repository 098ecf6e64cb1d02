// Runs the built program on real files in a scratch folder and compares
// bytes: standard output, exit status, the output file and the side file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/plain_rules.h"
#include "tests/test_util.h"

namespace corvane {

namespace {

const std::string kBannerLine =
    "corvane conversor de puntos aeronauticos version 1.1A 12/Dic/2003 "
    "contacto: corvane@example.org";

const std::string kUsageScreen = CrLf({
    kBannerLine,
    "",
    "Transforma un fichero de texto en formato Vantrel al",
    "formato wpt de OZIEXPLORER y viceversa.",
    "",
    "El programa analiza el fichero de entrada y realiza la conversion en "
    "sentido",
    "correcto, puede crear un fichero vtl para editar con archivos seg\xFAn el "
    "tercer",
    "par\xE1metro optativo. (vale Aeropuerto, Vor, NDB, Int, solo procesa "
    "primera letra)",
    "",
    "Se necesita los nombres de los fichero de entrada y salida:",
    "corvane input.fil output.fil [A|V|N|I]",
    "",
    "",
    "",
    "",
    "",
    "",
    "Pulsar <ENTER> para continuar",
});

const std::vector<std::string> kWaypointHeader = {
    "OziExplorer Waypoint File Version 1.1 generado por corvane 1.1A",
    "WGS 84",
    "Reserved 2",
    "garmin",
};

const std::vector<std::string> kRecordFileStart = {"// " + kBannerLine, ""};

const std::string kMadridRecord =
    "ADD|APT|LEMD|ESPA\xD1"
    "A|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998";
const std::string kMadridWaypoint =
    "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ESPA\xD1"
    "A|MADRID|BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,";

std::vector<std::string> Concat(std::vector<std::string> a,
                                const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of a file written with CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The report's text for a file that another channel or program holds.
std::string HeldFileText() {
  return "I/O error " + std::to_string(kHeldFileErrorNumber);
}

class EndToEnd : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::string& bytes) const {
    WriteFile(Path(name), bytes);
  }
  std::string Read(const std::string& name) const {
    return ReadFile(Path(name));
  }
  bool Exists(const std::string& name) const { return FileExists(Path(name)); }
  RunResult Run(const std::vector<std::string>& arguments) const {
    return RunCorvane(dir_.path(), arguments);
  }

  TempDir dir_;
};

}  // namespace

TEST_F(EndToEnd, ShowsTheUsageScreenWhenItCannotRun) {
  Write("in.txt", CrLf({kMadridRecord}));
  std::filesystem::create_directory(Path("folder"));
  // A named input that cannot be read is named on standard error, with
  // the reason.
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } kCases[] = {
      {{}, ""},
      // A single input, as dropping a file on the program gives.
      {{"in.txt"}, CrLf({"Falta el nombre del fichero de salida"})},
      // A kind letter, in either case, in the output's place.
      {{"in.txt", "I", "out.wpt"},
       CrLf({"\xBFLa letra de tipo va en tercer lugar? corvane entrada "
             "salida [A|V|N|I]"})},
      {{"in.txt", "v", "out.wpt", "A"},
       CrLf({"\xBFLa letra de tipo va en tercer lugar? corvane entrada "
             "salida [A|V|N|I]"})},
      {{"missing.txt", "out.wpt"},
       CrLf({"No existe el fichero de entrada: missing.txt"})},
      {{"missing.txt"}, CrLf({"No existe el fichero de entrada: missing.txt"})},
      {{"folder", "out.wpt"}, CrLf({"La entrada es una carpeta: folder"})},
      // An empty argument is dropped: a single input again.
      {{"", "in.txt"}, CrLf({"Falta el nombre del fichero de salida"})},
      // A path through a file names nothing.
      {{"in.txt/x", "out.wpt"},
       CrLf({"No existe el fichero de entrada: in.txt/x"})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunResult run = Run(c.arguments);
    EXPECT_EQ(run.output, kUsageScreen);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_FALSE(Exists("out.wpt"));
  EXPECT_FALSE(Exists("I"));
  EXPECT_FALSE(Exists("v"));
  EXPECT_FALSE(Exists("Resto.TXT"));
}

// A one-letter output that is no kind letter, or a kind letter with
// nothing behind it, is an output name like any other.
TEST_F(EndToEnd, TakesALetterOutputThatNoKindLetterFollows) {
  Write("in.txt", CrLf({kMadridRecord}));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"in.txt", "I"},
        std::vector<std::string>{"in.txt", "x", "A"},
        std::vector<std::string>{"in.txt", "AV", "A"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunResult run = Run(arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(Exists(arguments[1]));
  }
}

// The pause returns at a LF, a CR, a CR LF or a Ctrl-Z without waiting for
// more, while standard input stays open. It reads up to and including the
// Enter key and no further: the rest is left for whoever reads standard
// input next.
TEST_F(EndToEnd, ThePauseEndsAtTheEnterKey) {
  const struct {
    std::string input;
    std::string unread;
  } kCases[] = {
      {"\n", ""},
      {"\r", ""},
      {"\r\n", ""},
      {"abc\n", ""},
      {"\x1A", ""},  // a pipe cannot give a byte back
      {"abc\r\nrest", "rest"},
      {"\r\n\r\n", "\r\n"},  // the second Enter is not taken
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    RunResult run = RunCorvaneWithPipedInput(dir_.path(), {}, c.input);
    EXPECT_EQ(run.output, kUsageScreen);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.unread_input, c.unread);
  }
}

// A help option as the first argument: the usage screen without the
// pause, or the banner, with status 0, and nothing read or written.
TEST_F(EndToEnd, AnswersTheHelpOptions) {
  const std::string pause = CrLf({"", "Pulsar <ENTER> para continuar"});
  const std::string usage =
      kUsageScreen.substr(0, kUsageScreen.size() - pause.size());
  ASSERT_EQ(kUsageScreen.substr(usage.size()), pause);
  Write("in.txt", CrLf({kMadridRecord}));
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } kCases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--help", "in.txt", "out.wpt"}, usage},
      {{"", "-h", "in.txt", "out.wpt"}, usage},  // an empty one is dropped
      {{"--version"}, CrLf({kBannerLine})},
      {{"--version", "in.txt", "out.wpt"}, CrLf({kBannerLine})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // Standard input stays open: a pause would wait until the run is
    // killed.
    RunResult run = RunCorvaneWithPipedInput(dir_.path(), c.arguments, "", 20);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, 0);
  }
  EXPECT_FALSE(Exists("out.wpt"));
  EXPECT_FALSE(Exists("Resto.TXT"));
}

// Any other first argument is an input name, and only the first argument
// can be an option. (What "/?" is depends on the system: see
// system_posix_test.cpp and system_win32_test.cpp.)
TEST_F(EndToEnd, TakesEveryOtherFirstArgumentAsTheInputName) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--HELP", "out.wpt"},
                                             {"-?", "out.wpt"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunResult run = Run(arguments);
    EXPECT_EQ(run.output, kUsageScreen);  // no such input
    EXPECT_EQ(run.exit_status, 2);
  }
  const std::string records = CrLf({kMadridRecord});
  const std::string waypoints =
      CrLf(Concat(kWaypointHeader, {kMadridWaypoint}));
  Write("--help", records);
  RunResult run = Run({"./--help", "out.wpt"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Read("out.wpt"), waypoints);
  Write("in.txt", records);
  run = Run({"in.txt", "--version"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Read("--version"), waypoints);
}

TEST_F(EndToEnd, ConvertsTheMadridRecordBothWays) {
  Write("in.txt", CrLf({"// aeropuertos", kMadridRecord}));
  RunResult there = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(there.output, "");
  EXPECT_EQ(there.errors, "");
  EXPECT_EQ(there.exit_status, 0);
  EXPECT_EQ(Read("out.wpt"), CrLf(Concat(kWaypointHeader, {kMadridWaypoint})));
  EXPECT_FALSE(Exists("Resto.TXT"));

  RunResult back = Run({"out.wpt", "back.txt"});
  EXPECT_EQ(back.output, "");
  EXPECT_EQ(back.errors, "");
  EXPECT_EQ(back.exit_status, 0);
  EXPECT_EQ(Read("back.txt"),
            CrLf(Concat(kRecordFileStart,
                        {"ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|"
                         "W003~33.650|1998"})));
}

// Coordinates typed by hand with the usual slips convert to the places
// they mean, and come back in the written form.
TEST_F(EndToEnd, ReadsHandTypedCoordinatesAsMeant) {
  Write("in.txt",
        CrLf({
            "ADD|INT|AAAAA|ES|N40~28.300|W003~33.650",
            "ADD|INT|BBBBB|ES|N 5~25.080| W3~41.999 ",
            "ADD|INT|CCCCC|ES|s 40~25.080|e3~33,65",
            "ADD|APT|LEMD|ES|MADRID|BARAJAS|N 40~28,300|w 3~33.65|1998",
            "ADD|INT|DDDDD|ES|N 40~28.3|W3~33.65  //|Cruce",
            // A note behind a coordinate is no part of it; "~" may have
            // blanks around it.
            "ADD|INT|NASOS|ESPANA|N 39~28.010 SALIDA|E000~29.110  // W side",
            "ADD|INT|EEEEE|ES|N 40 ~ 25.08|W 3 ~ 41.999",
        }));
  RunResult run = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Read("out.wpt"),
            CrLf(Concat(kWaypointHeader,
                        {"-1,AAAAA,40.471667,-3.560833,,70,1,4,65535,8388736,"
                         "AAAAA|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                         "-1,BBBBB,5.418000,-3.699983,,70,1,4,65535,8388736,"
                         "BBBBB|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                         "-1,CCCCC,-40.418000,3.560833,,70,1,4,65535,8388736,"
                         "CCCCC|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                         "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|"
                         "ES|MADRID|BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,"
                         ",,",
                         "-1,DDDDD,40.471667,-3.560833,,70,1,4,65535,8388736,"
                         "Cruce|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                         "-1,NASOS,39.466833,0.485167,,70,1,4,65535,8388736,"
                         "NASOS|I*|ESPANA|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                         "-1,EEEEE,40.418000,-3.699983,,70,1,4,65535,8388736,"
                         "EEEEE|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,"})));
  EXPECT_EQ(Run({"out.wpt", "back.txt"}).exit_status, 0);
  EXPECT_EQ(Read("back.txt"),
            CrLf(Concat(kRecordFileStart,
                        {"ADD|INT|AAAAA|ES|N 40~28.300|W003~33.650",
                         "ADD|INT|BBBBB|ES|N 05~25.080|W003~41.999",
                         "ADD|INT|CCCCC|ES|S 40~25.080|E003~33.650",
                         "ADD|APT|LEMD|ES|MADRID|BARAJAS|N 40~28.300|"
                         "W003~33.650|1998",
                         "ADD|INT|DDDDD|ES|N 40~28.300|W003~33.650  //|Cruce",
                         "ADD|INT|NASOS|ESPANA|N 39~28.010|E000~29.110",
                         "ADD|INT|EEEEE|ES|N 40~25.080|W003~41.999"})));
}

TEST_F(EndToEnd, CopiesFrqAndRwyLinesToTheSideFileInOrder) {
  const std::string input = CrLf({
      "// puntos",
      "ADD|FRQ|LEMD|TWR|118.150",
      "ADD|INT|ABCDE|ES|N 40~28.340|W003~33.680",
      "// otro",
      "ADD|RWY|LEMD|14L|32R",
      "",
      "ADD|FRQ|LEMD|GND|121.700",
      "ADD|RWY|ABCD|ADD|APT|",
      "add|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998",
      "// ADD mal escrito:",
      "ADD |INT|FGHIJ|ES|N 40~28.340|W003~33.680",
  });
  Write("in.txt", input);
  RunResult run = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  // FRQ and RWY lines are no news; the mistyped records are.
  EXPECT_EQ(
      run.errors,
      CrLf({"2 l\xEDneas como registro sin marcador conocido, en Resto.TXT "
            "(l\xEDneas 9, 11)"}));
  // The RWY line that also holds an APT marker has no coordinates: it
  // gives no waypoint, and goes to the side file once. The mistyped
  // records, which begin as records but hold no marker, go there too; the
  // comments do not.
  EXPECT_EQ(Read("out.wpt"),
            CrLf(Concat(kWaypointHeader,
                        {"-1,ABCDE,40.472333,-3.561333,,70,1,4,65535,8388736,"
                         "ABCDE|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,"})));
  EXPECT_EQ(Read("Resto.TXT"),
            CrLf({"ADD|FRQ|LEMD|TWR|118.150", "ADD|RWY|LEMD|14L|32R",
                  "ADD|FRQ|LEMD|GND|121.700", "ADD|RWY|ABCD|ADD|APT|",
                  "add|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998",
                  "ADD |INT|FGHIJ|ES|N 40~28.340|W003~33.680"}));
  EXPECT_EQ(Read("in.txt"), input);
}

// The side file holds the last records run's lines: an earlier run's is
// kept under another name when no line is due, never deleted.
TEST_F(EndToEnd, RetiresAnEarlierSideFileWhenNoLineIsDue) {
  Write("in.txt", CrLf({kMadridRecord}));
  Write("Resto.TXT", "from an earlier run\r\n");
  RunResult run = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            CrLf({"Resto.TXT anterior guardado como Resto.TXT.bak"}));
  EXPECT_FALSE(Exists("Resto.TXT"));
  EXPECT_EQ(Read("Resto.TXT.bak"), "from an earlier run\r\n");
}

// An edit of the side file outlives the runs after it: kept as a copy by
// the run that replaces it, and not lost when a later run retires the
// side file onto that copy.
TEST_F(EndToEnd, AnEditedSideFileIsKeptThroughLaterRuns) {
  const std::string frq = "ADD|FRQ|LEMD|TWR|1";
  const std::string edit = "ADD|FRQ|LEMD|GND|121.700";
  Write("in.txt", CrLf({kMadridRecord, frq}));
  SetFileAge(Path("in.txt"), 600);
  RunResult first = Run({"in.txt", "out.wpt"});
  ASSERT_EQ(first.exit_status, 0);
  EXPECT_EQ(Read("Resto.TXT"), CrLf({frq}));
  Write("Resto.TXT", CrLf({frq, edit}));
  SetFileAge(Path("Resto.TXT"), 300);
  RunResult second = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.errors, CrLf({"Copia guardada: Resto.TXT.bak"}));
  EXPECT_EQ(Read("Resto.TXT"), CrLf({frq}));
  EXPECT_EQ(Read("Resto.TXT.bak"), CrLf({frq, edit}));
  // Nothing set aside: the side file is retired, its lines in the copy.
  Write("in.txt", CrLf({kMadridRecord}));
  RunResult third = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(third.exit_status, 0);
  EXPECT_EQ(third.errors,
            CrLf({"Resto.TXT anterior guardado como Resto.TXT.bak"}));
  EXPECT_FALSE(Exists("Resto.TXT"));
  EXPECT_EQ(Read("Resto.TXT.bak"), CrLf({frq, edit}));
  EXPECT_TRUE(Exists("out.wpt"));
  EXPECT_FALSE(Exists(".Resto.TXT.corvane-old"));
}

// Lone CRs, a LF inside a line, NUL bytes and a Ctrl-Z that hides the rest.
TEST_F(EndToEnd, ReadsEveryLineEndAndWritesCrLf) {
  std::string input =
      "ADD|INT|AAAAA|ES|N 40~28.340|W003~33.680\r"
      "ADD|INT|BB\nADD|INT|B|ES|N 40~28.340|W003~33.680\r\r\n"
      "ADD|FRQ|X" +
      std::string(1, '\0') +
      "Y\n"
      "ADD|INT|CC\x1A"
      "CCC|ES|S 01~00.000|E001~00.000\n"
      "ADD|INT|DDDDD|ES|N 40~28.340|W003~33.680\r\n\x1A\r\n\x1A";
  Write("in.txt", input);
  EXPECT_EQ(Run({"in.txt", "out.wpt"}).exit_status, 0);
  EXPECT_EQ(
      Read("out.wpt"),
      CrLf(Concat(kWaypointHeader,
                  {"-1,AAAAA,40.472333,-3.561333,,70,1,4,65535,8388736,AAAAA|"
                   "I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                   "-1,B,40.472333,-3.561333,,70,1,4,65535,8388736,B|"
                   "I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                   "-1,CC\x1A"
                   "CCC,-1.000000,1.000000,,70,1,4,65535,8388736,"
                   "CC\x1A"
                   "CCC|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                   "-1,DDDDD,40.472333,-3.561333,,70,1,4,65535,8388736,DDDDD|"
                   "I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,"})));
  // "ADD|INT|BB", cut off by the LF, has no coordinates: set aside.
  EXPECT_EQ(Read("Resto.TXT"),
            "ADD|INT|BB\r\nADD|FRQ|X" + std::string(1, '\0') + "Y\r\n");
  EXPECT_EQ(Read("in.txt"), input);
}

// Records whose coordinates are readable by no form, or outside their
// limits, give no waypoint: they go unchanged to the side file, in input
// order with the FRQ and RWY lines, with status 0; standard error counts
// them, with the first line numbers.
// Coordinates typed by hand, parted by blanks or a degree sign, convert.
TEST_F(EndToEnd, SetsAsideRecordsWhoseCoordinatesAreNotReadable) {
  const std::string input = CrLf({
      "// puntos",
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
      "ADD|INT|X|ES|N 95~00.000|W003~33.650",
      "ADD|FRQ|LEMD|TWR|118.150",
      "ADD|INT|Y|ES|40.471667|-3.560833",
      "ADD|INT|Z|ES|N 40~28.300",
      "ADD|INT|A|ES|N 89~60.000|W180~00.000",
      "ADD|VOR|CPL|ES|A|B|N 40~38.760|-3~44.900|115.35  //|COLMENAR",
      "ADD|INT|B|ES|n 40 28,3|W 003 33.650",
      "ADD|RWY|LEMD|14L|32R",
      "ADD|NDB|GE|ES|A|B|N 40\302\26017.750|W003\260 43.600|408",
      "ADD|INT|C|ES|N 40~60.001|W003~33.650",
      "ADD|INT|D|ES|N 40~25.080S|W003~33.650",  // north and south
      "ADD|INT|E|ES|S 40~25.080|W003~33.650 e",
  });
  Write("in.txt", input);
  RunResult run = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            CrLf({"7 registros con coordenadas ilegibles, en Resto.TXT "
                  "(l\xEDneas 3, 5, 6, 8, 12, ...)"}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(
      Read("out.wpt"),
      CrLf(Concat(
          kWaypointHeader,
          {"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,MADRID|A*|ESPANA|"
           "MADRID|BARAJAS|1998|||,0,0,0,1998,6,0,17,0,10.0,2,,,",
           "-1,A,90.000000,-180.000000,,70,1,4,65535,8388736,A|I*|ES|,0,0,0,"
           "-777,6,0,17,0,10.0,2,,,",
           "-1,B,40.471667,-3.560833,,70,1,4,65535,8388736,B|I*|ES|,0,0,0,"
           "-777,6,0,17,0,10.0,2,,,",
           "-1,GE,40.295833,-3.726667,,108,1,4,255,16776960,A|N*|ES|A|B|408||,"
           "0,0,0,-777,6,0,17,0,10.0,2,,,"})));
  EXPECT_EQ(
      Read("Resto.TXT"),
      CrLf({"ADD|INT|X|ES|N 95~00.000|W003~33.650", "ADD|FRQ|LEMD|TWR|118.150",
            "ADD|INT|Y|ES|40.471667|-3.560833", "ADD|INT|Z|ES|N 40~28.300",
            "ADD|VOR|CPL|ES|A|B|N 40~38.760|-3~44.900|115.35  //|COLMENAR",
            "ADD|RWY|LEMD|14L|32R", "ADD|INT|C|ES|N 40~60.001|W003~33.650",
            "ADD|INT|D|ES|N 40~25.080S|W003~33.650",
            "ADD|INT|E|ES|S 40~25.080|W003~33.650 e"}));
  EXPECT_EQ(Read("in.txt"), input);
}

// A record set aside creates the side file when no FRQ or RWY line does.
TEST_F(EndToEnd, ASideFileOfSetAsideRecordsOnlyIsCreatedForThem) {
  Write("in.txt",
        CrLf({kMadridRecord, "ADD|INT|X|ES|N 95~00.000|W003~33.650"}));
  EXPECT_EQ(Run({"in.txt", "out.wpt"}).exit_status, 0);
  EXPECT_EQ(Read("out.wpt"), CrLf(Concat(kWaypointHeader, {kMadridWaypoint})));
  EXPECT_EQ(Read("Resto.TXT"), CrLf({"ADD|INT|X|ES|N 95~00.000|W003~33.650"}));
}

// A file whose lines end in LF alone, as a Unix editor or a script writes
// it, converts to the same bytes as its CR LF twin, both ways.
TEST_F(EndToEnd, LfOnlyFilesConvertLikeTheirCrLfTwins) {
  const std::vector<std::string> kRecords = {
      "// Puntos",
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
      "ADD|FRQ|LEMD|TWR|118.150",
      "ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N 40~38.760|W003~44.900|115.35|DME",
      "ADD|NDB|NVS|ESPANA|NAVAS|X|N 40~21.700|W004~08.100|380",
      "ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110  //|Salida Valencia",
  };
  auto join = [](const std::vector<std::string>& lines, std::string_view end) {
    std::string text;
    for (const std::string& line : lines) text += line + std::string(end);
    return text;
  };
  Write("crlf.txt", join(kRecords, "\r\n"));
  Write("lf.txt", join(kRecords, "\n"));
  ASSERT_EQ(Run({"crlf.txt", "crlf.wpt"}).exit_status, 0);
  std::string side = Read("Resto.TXT");
  ASSERT_EQ(Run({"lf.txt", "lf.wpt"}).exit_status, 0);
  EXPECT_EQ(Read("lf.wpt"), Read("crlf.wpt"));
  EXPECT_EQ(Read("Resto.TXT"), side);
  EXPECT_EQ(side, "ADD|FRQ|LEMD|TWR|118.150\r\n");
  // Header and four waypoints.
  EXPECT_EQ(Lines(Read("lf.wpt")).size(), 8u);

  std::string waypoints = Read("crlf.wpt");
  std::string lf_waypoints;
  for (char c : waypoints) {
    if (c != '\r') lf_waypoints += c;
  }
  Write("lf.wpt", lf_waypoints);
  ASSERT_EQ(Run({"crlf.wpt", "crlf-back.txt"}).exit_status, 0);
  ASSERT_EQ(Run({"lf.wpt", "lf-back.txt"}).exit_status, 0);
  EXPECT_EQ(Read("lf-back.txt"), Read("crlf-back.txt"));
  EXPECT_EQ(Lines(Read("lf-back.txt")).size(), 2u + 4u);
}

// A file saved as UTF-8, with the byte order mark or without it, converts
// both ways to the same bytes as its Windows-1252 twin: the waypoints, the
// side file and the records, written in Windows-1252. A character that
// Windows-1252 lacks is a "?" in the twin.
TEST_F(EndToEnd, Utf8FilesConvertLikeTheirWindows1252Twins) {
  const std::string long_label =
      "Aeropuerto de M\xE1laga-Costa del Sol, Pablo Ruiz Picasso: "
      "terminales T1 T2 y T3 junto a Torremolinos y Alhaur\xEDn";
  const std::string records = CrLf({
      "// Aeropuertos de Espa\xF1"
      "a",
      kMadridRecord,
      "ADD|APT|LEMG|ESPA\xD1"
      "A|M\xC1LAGA|COSTA DEL SOL|N 36~40.500|W004~29.950|52  //|" +
          long_label,
      "ADD|FRQ|LEMG|TWR|118.150|Torre de M\xE1laga \x80",
      "ADD|VOR|\x8A\x9F\x99|ESPA\xD1"
      "A|\x93"
      "C\xC1"
      "DIZ\x94|\x80|N 36~31.600|W006~17.300|115.35",
      "ADD|INT|Q?Q|ES|N 36~31.600|W006~17.300  //|R?R \xBF",
      "ADD|NDB|XYZ|ES|A|B|N 99~00.000|W006~17.300|380 \xE9",
  });
  // The twin's "?" stand for a character of four bytes and one of two.
  std::string records_utf8 = Windows1252ToUtf8(records);
  records_utf8.replace(records_utf8.find("Q?Q"), 3, "Q\xF0\x9F\x9B\xA9Q");
  records_utf8.replace(records_utf8.find("R?R"), 3, "R\xC4\x80R");

  Write("in.txt", records);
  ASSERT_EQ(Run({"in.txt", "out.wpt"}).exit_status, 0);
  const std::string waypoints = Read("out.wpt");
  const std::string side = Read("Resto.TXT");
  EXPECT_EQ(Lines(waypoints).size(), kWaypointHeader.size() + 4);
  EXPECT_EQ(Lines(waypoints)[4], kMadridWaypoint);
  EXPECT_EQ(side, CrLf({"ADD|FRQ|LEMG|TWR|118.150|Torre de M\xE1laga \x80",
                        "ADD|NDB|XYZ|ES|A|B|N 99~00.000|W006~17.300|380 "
                        "\xE9"}));
  for (std::string_view mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "UTF-8" : "UTF-8 with the mark");
    std::filesystem::remove(Path("Resto.TXT"));
    Write("in.txt", std::string(mark) + records_utf8);
    RunResult run = Run({"in.txt", "out.wpt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Read("out.wpt"), waypoints);
    EXPECT_EQ(Read("Resto.TXT"), side);
  }

  // Back: names folded, idents cut, the plain waypoint marked.
  const std::string waypoint_file =
      CrLf(Concat(kWaypointHeader,
                  {"-1,ABC\xD1"
                   "D,36.675000,-4.499167,,0,1,4,0,65535,M\xE1laga|A*|Espa\xF1"
                   "a|C\xE1"
                   "diz|Jerez \x80|27|||,0,0,0,27,6,0,17,0,10.0,2,,,",
                   "-1,c\xE1"
                   "diz \x9C,36.5,-6.3,,0,1,4,0,65535,Puerto de C\xE1"
                   "diz \xAB\xBB,0,0,0,-777,6,0,17,0,10.0,2,,,"}));
  const std::string twins[] = {waypoints, waypoint_file};
  for (const std::string& twin : twins) {
    Write("in.wpt", twin);
    ASSERT_EQ(Run({"in.wpt", "back.txt", "a"}).exit_status, 0);
    const std::string back = Read("back.txt");
    for (std::string_view mark : {"", "\xEF\xBB\xBF"}) {
      SCOPED_TRACE(mark.empty() ? "UTF-8" : "UTF-8 with the mark");
      Write("in.wpt", std::string(mark) + Windows1252ToUtf8(twin));
      RunResult run = Run({"in.wpt", "back.txt", "a"});
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(Read("back.txt"), back);
    }
  }
  EXPECT_EQ(Lines(Read("back.txt")),
            Concat(kRecordFileStart,
                   {"ADD|APT|ABCN|ESPANA|CADIZ|JEREZ \x80|N 36~40.500|"
                    "W004~29.950|27  //|M\xE1laga",
                    "ADD|APT|CADI|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 36~30.000|"
                    "W006~18.000|*ALT*  //|Puerto de C\xE1"
                    "diz \xAB\xBB"}));
}

namespace {

// Windows-1252 `text` as UTF-16 after its mark, little- or big-endian.
std::string Windows1252ToUtf16(std::string_view text, bool big_endian) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char16_t unit =
        byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t{byte};
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

}  // namespace

// A file saved as UTF-16 ("Unicode" in Windows' editor) converts as its
// Windows-1252 twin does, both ways, byte for byte.
TEST_F(EndToEnd, Utf16FilesConvertLikeTheirWindows1252Twins) {
  const std::string records = CrLf({
      "// Aeropuertos de Espa\xF1"
      "a",
      kMadridRecord,
      "ADD|APT|LEMG|ESPA\xD1"
      "A|M\xC1LAGA|COSTA DEL SOL|N 36~40.500|W004~29.950|52  //|M\xE1laga "
      "\x80\x93\x9F",
      "ADD|FRQ|LEMG|TWR|118.150|Torre de M\xE1laga \x80",
      "ADD|INT|Q?Q|ES|N 36~31.600|W006~17.300  //|R\xBF",
  });
  const std::string waypoint_file = CrLf(
      Concat(kWaypointHeader, {kMadridWaypoint,
                               "-1,c\xE1"
                               "diz \x9C,36.5,-6.3,,0,1,4,0,65535,Puerto de "
                               "C\xE1"
                               "diz \xAB\xBB,0,0,0,-777,6,0,17,0,10.0,2,,,"}));
  struct Twin {
    std::string text;
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;
  };
  const Twin kTwins[] = {
      {records, {"in.txt", "out.wpt"}, {"out.wpt", "Resto.TXT"}},
      {waypoint_file, {"in.txt", "out.txt", "a"}, {"out.txt"}},
  };
  for (const Twin& twin : kTwins) {
    Write("in.txt", twin.text);
    ASSERT_EQ(Run(twin.arguments).exit_status, 0);
    std::vector<std::string> want;
    for (const std::string& name : twin.outputs) want.push_back(Read(name));
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(big_endian ? "UTF-16 BE" : "UTF-16 LE");
      for (const std::string& name : twin.outputs) {
        std::filesystem::remove(Path(name));
      }
      Write("in.txt", Windows1252ToUtf16(twin.text, big_endian));
      RunResult run = Run(twin.arguments);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, "");
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(Read(twin.outputs[i]), want[i]);
      }
    }
  }
  // A character that Windows-1252 lacks is "?", and counted.
  Write("in.txt", CrLf({kMadridRecord + " ?"}));
  ASSERT_EQ(Run({"in.txt", "out.wpt"}).exit_status, 0);
  const std::string question = Read("out.wpt");
  std::string arrow = Windows1252ToUtf16(CrLf({kMadridRecord + " "}), false);
  arrow.insert(arrow.size() - 4, "\x92\x21");  // U+2192 before the CR LF
  Write("in.txt", arrow);
  RunResult run = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(
      run.errors,
      CrLf({"1 car\xE1"
            "cter UTF-16 sin forma en Windows-1252, cambiado por \"?\""}));
  EXPECT_EQ(Read("out.wpt"), question);
}

// A Ctrl-Z inside a text is a byte like any other: no point after it is
// lost. Only the end mark of the file, behind the last line, ends it.
TEST_F(EndToEnd, KeepsEveryPointPastACtrlZInsideAText) {
  Write("in.wpt",
        CrLf(Concat(kWaypointHeader,
                    {"-1,AAA,40.471667,-3.560833,,0,1,4,0,65535,Uno\x1A"
                     "dos|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                     "-1,B\x1A"
                     "B,40.471667,-3.560833,,0,1,4,0,65535,"
                     "B|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                     "-1,CCC,40.471667,-3.560833,,0,1,4,0,65535,"
                     "CCC|I*|ES|,0,0,0,-777,6,0,17,0,10.0,2,,,"})) +
            "\x1A");
  ASSERT_EQ(Run({"in.wpt", "out.txt"}).exit_status, 0);
  EXPECT_EQ(Lines(Read("out.txt")),
            (std::vector<std::string>{
                "// " + kBannerLine, "",
                "ADD|INT|AAA|ES|N 40~28.300|W003~33.650  //|Uno\x1A"
                "dos",
                "ADD|INT|B\x1A"
                "B|ES|N 40~28.300|W003~33.650  //|B",
                "ADD|INT|CCC|ES|N 40~28.300|W003~33.650"}));
}

// Labelled records of every kind come back from a round trip as they were;
// records made from plain waypoints with a kind letter stay the same over
// round trip after round trip.
TEST_F(EndToEnd, LabelledRecordsComeBackUnchanged) {
  const std::vector<std::string> kRecords = {
      "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.300|W003~33.650|1998  //|MI LUGAR",
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998|X1|X2"
      "  //|Madrid Barajas",
      "ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N 40~38.760|W003~44.900|115.35|DME"
      "  //|Colmenar",
      "ADD|NDB|NVS|ESPANA|NAVAS|X|N 40~21.700|W004~08.100|380|H24  //|navas",
      "ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110  //|Salida Valencia",
  };
  std::vector<std::string> file = {"// " + kBannerLine, ""};
  file.insert(file.end(), kRecords.begin(), kRecords.end());
  Write("in.txt", CrLf(file));
  ASSERT_EQ(Run({"in.txt", "out.wpt"}).exit_status, 0);
  EXPECT_EQ(Read("out.wpt").find("  //"), std::string::npos);
  ASSERT_EQ(Run({"out.wpt", "back.txt"}).exit_status, 0);
  EXPECT_EQ(Read("back.txt"), Read("in.txt"));

  Write("plain.wpt",
        CrLf(Concat(kWaypointHeader,
                    {"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,Madrid "
                     "Barajas,0,0,0,-777,6,0,17,0,10.0,2,,,",
                     "-1,TOBEKXX,40.872167,-3.410167,,,,,,,TOBEK"})));
  ASSERT_EQ(Run({"plain.wpt", "r0.txt", "A"}).exit_status, 0);
  const std::string first = Read("r0.txt");
  EXPECT_NE(first.find("|*ALT*  //|Madrid Barajas\r\n"), std::string::npos);
  std::string records = "r0.txt";
  for (int trip = 1; trip <= 3; ++trip) {
    SCOPED_TRACE(trip);
    std::string waypoints = "w" + std::to_string(trip) + ".wpt";
    std::string back = "r" + std::to_string(trip) + ".txt";
    ASSERT_EQ(Run({records, waypoints}).exit_status, 0);
    ASSERT_EQ(Run({waypoints, back, "A"}).exit_status, 0);
    EXPECT_EQ(Read(back), first);
    records = back;
  }
}

TEST_F(EndToEnd, MarksPlainWaypointsWithTheKindLetter) {
  Write("in.wpt", CrLf(Concat(kWaypointHeader,
                              {"-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,"
                               "Madrid Barajas,0,0,0,-777,6,0,17,0,10.0,2,,,",
                               "-1,TOBEKXX,40.872167,-3.410167,,,,,,,TOBEK",
                               "-1,NOCOORD,95,0,,,,,,,x"})));
  const struct {
    std::string letter;
    std::vector<std::string> want;
  } kCases[] = {
      {"A",
       {"ADD|APT|LEMD|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~28.300|W003~33.650|*ALT*"
        "  //|Madrid Barajas",
        "ADD|APT|TOBE|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 40~52.330|W003~24.610|*ALT*"
        "  //|TOBEK"}},
      {"int",
       {"ADD|INT|LEMD|*PAIS*|N 40~28.300|W003~33.650  //|Madrid Barajas",
        "ADD|INT|TOBEK|*PAIS*|N 40~52.330|W003~24.610"}},
      {"x", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.letter);
    RunResult run = Run({"in.wpt", "out.txt", c.letter, "ignored"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Read("out.txt"), CrLf(Concat(kRecordFileStart, c.want)));
  }
  // An empty third argument is dropped: no kind letter.
  EXPECT_EQ(Run({"in.wpt", "out.txt", ""}).exit_status, 0);
  EXPECT_EQ(Read("out.txt"), CrLf(kRecordFileStart));
}

TEST_F(EndToEnd, TakesNamesWithBlanksWhole) {
  Write("mis puntos.txt", CrLf({kMadridRecord}));
  EXPECT_EQ(Run({"mis puntos.txt", "sal ida.wpt", "A"}).exit_status, 0);
  EXPECT_EQ(Read("sal ida.wpt"),
            CrLf(Concat(kWaypointHeader, {kMadridWaypoint})));
}

// Nothing to convert: no file is written, and standard error says so.
TEST_F(EndToEnd, WritesNothingWhenThereIsNothingToConvert) {
  const std::string kNeither = "ni registros ni waypoints";
  const std::string kSideOnly =
      "solo registros FRQ o RWY, que no tienen forma de waypoint";
  const struct {
    std::string input;
    std::string why;
  } kCases[] = {
      {"", kNeither},
      {CrLf({"// nada", "ADD|FRQ|LEMD|TWR|118.150"}), kSideOnly},
      {CrLf({"ADD|RWY|LEMD|18L|36R", "x ADD|FRQ|LEMD|TWR|118.150"}), kSideOnly},
      {CrLf({"add|INT|X|ES|N 40~28.300|W003~33.650",
             "ADD |APT|LEMD|ES|A|B|N 40~28.300|W003~33.650|1998"}),
       kNeither},
      {CrLf(kWaypointHeader), kNeither},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    Write("in.txt", c.input);
    RunResult run = Run({"in.txt", "out.txt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, CrLf({"Nada que convertir en in.txt: " + c.why}));
    EXPECT_FALSE(Exists("out.txt"));
    EXPECT_FALSE(Exists("Resto.TXT"));
  }
}

TEST_F(EndToEnd, ShowsTheUsageScreenForAnInputOfBothKinds) {
  // The first line of each kind is named on standard error, wherever the
  // scan found them.
  Write("in.txt", CrLf({"// mezcla", kMadridWaypoint, "", kMadridRecord,
                        kMadridWaypoint, kMadridRecord}));
  RunResult run = Run({"in.txt", "out.txt"});
  EXPECT_EQ(run.output, kUsageScreen);
  EXPECT_EQ(run.errors,
            CrLf({"in.txt tiene los dos formatos: registro en la l\xEDnea 4, "
                  "waypoint en la l\xEDnea 2"}));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_FALSE(Exists("out.txt"));
}

namespace {

// Waypoints with coordinates as a map program writes them and some that no
// program writes: more than six decimals, a latitude beyond the pole.
const std::vector<std::string> kDatumTestWaypoints = {
    kMadridWaypoint,
    "-1,ATHEN,37.9715,23.7257,,,,,,,ATHEN|I*|GRECIA|",
    "-1,SCLAX,-33.946111,-70.5,,,,,,,SCLAX|I*|CHILE|",
    "-1,FINEX,40.0000083334,-3.0000083334,,,,,,,FINEX|I*|ES|",
    "-1,POLAR,95,10,,,,,,,POLAR|I*|XX|",
};

// The header of a waypoint file whose second line is `datum_line`.
std::vector<std::string> HeaderWithDatum(const std::string& datum_line) {
  return {"OziExplorer Waypoint File Version 1.1", datum_line, "Reserved 2",
          "garmin"};
}

}  // namespace

TEST_F(EndToEnd, MovesPointsInAnotherDatumToWgs84) {
  // GPSBabel reads the first point at 40.470505, -3.562027 in WGS 84: the
  // records are that point, to the DMM text's resolution. Each moved value
  // is rounded to six decimals before it is read, as if a waypoint file
  // had been written in WGS 84; the point beyond the pole gives no record.
  const std::vector<std::string> want = {
      "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.230|W003~33.722|1998",
      "ADD|INT|ATHEN|GRECIA|N 37~58.230|E023~43.506",
      "ADD|INT|SCLAX|CHILE|S 33~56.756|W070~30.074",
      "ADD|INT|FINEX|ES|N 39~59.931|W003~00.071",
  };
  for (const std::string datum_line :
       {"European 1950", " EUROPEAN 1950\t", "european 1950"}) {
    SCOPED_TRACE(datum_line);
    Write("in.wpt",
          CrLf(Concat(HeaderWithDatum(datum_line), kDatumTestWaypoints)));
    RunResult run = Run({"in.wpt", "out.txt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "1 waypoint con coordenadas fuera de rango, sin registro "
              "(l\xEDnea 9)\r\n");
    EXPECT_EQ(Read("out.txt"), CrLf(Concat(kRecordFileStart, want)));
  }
}

// Points that a datum's move takes across the antimeridian or past a pole
// give records that convert back: the longitude comes round, the latitude
// stays at the pole. The datum line may use a short name.
TEST_F(EndToEnd, PointsMovedAcrossTheEdgesOfTheGridReadBack) {
  const std::vector<std::string> points = {
      "-1,DATEL,40.000000,179.999795,,70,1,4,65535,8388736,DATEL|I*|XX|,0,0,"
      "0,-777,6,0,17,0,10.0,2,,,",
      "-1,NORTE,89.999999,10.000000,,70,1,4,65535,8388736,NORTE|I*|XX|,0,0,"
      "0,-777,6,0,17,0,10.0,2,,,",
      "-1,SUR,-89.999999,-180.000000,,70,1,4,65535,8388736,SUR|I*|XX|,0,0,"
      "0,-777,6,0,17,0,10.0,2,,,",
  };
  Write("in.wpt", CrLf(Concat(HeaderWithDatum("ED50"), points)));
  RunResult run = Run({"in.wpt", "out.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Read("out.txt"),
            CrLf(Concat(kRecordFileStart,
                        {"ADD|INT|DATEL|XX|N 39~59.872|W179~59.945",
                         "ADD|INT|NORTE|XX|N 90~00.000|E010~00.000",
                         "ADD|INT|SUR|XX|S 89~59.953|W179~60.000"})));
  run = Run({"out.txt", "back.wpt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(Exists("Resto.TXT"));
  EXPECT_EQ(Read("back.wpt"),
            CrLf(Concat(
                kWaypointHeader,
                {"-1,DATEL,39.997867,-179.999083,,70,1,4,65535,8388736,DATEL|"
                 "I*|XX|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                 "-1,NORTE,90.000000,10.000000,,70,1,4,65535,8388736,NORTE|I*|"
                 "XX|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                 "-1,SUR,-89.999217,-180.000000,,70,1,4,65535,8388736,SUR|I*|"
                 "XX|,0,0,0,-777,6,0,17,0,10.0,2,,,"})));
}

TEST_F(EndToEnd, PointsInWgs84OrAnUnknownDatumConvertAsEver) {
  // The coordinate texts are read as they stand: seven or more decimals
  // count.
  const std::string want = CrLf(
      Concat(kRecordFileStart,
             {"ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998",
              "ADD|INT|ATHEN|GRECIA|N 37~58.290|E023~43.542",
              "ADD|INT|SCLAX|CHILE|S 33~56.767|W070~30.000",
              "ADD|INT|FINEX|ES|N 40~00.001|W003~00.000"}));
  const std::vector<std::string> kHeaders[] = {
      HeaderWithDatum("WGS 84"),
      HeaderWithDatum("wgs84"),
      HeaderWithDatum("WGS-84 "),
      HeaderWithDatum("Madrid 1870"),
      HeaderWithDatum(""),
      // Only the second line names the datum.
      {"OziExplorer Waypoint File Version 1.1", "Reserved 2", "European 1950",
       "garmin"},
      {"European 1950"},
  };
  for (const std::vector<std::string>& header : kHeaders) {
    SCOPED_TRACE(header.size() > 1 ? header[1] : header[0]);
    Write("in.wpt", CrLf(Concat(header, kDatumTestWaypoints)));
    RunResult run = Run({"in.wpt", "out.txt"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(Read("out.txt"), want);
  }
}

TEST_F(EndToEnd, WaypointFileWithoutRecordsGivesTheTwoFirstLines) {
  Write("in.wpt", CrLf(Concat(kWaypointHeader, {"-1,X,1,2,,,,,,,plain"})));
  EXPECT_EQ(Run({"in.wpt", "out.txt"}).exit_status, 0);
  EXPECT_EQ(Read("out.txt"), CrLf(kRecordFileStart));
}

// Every fatal case: the report, status 1, and the input as it was.
TEST_F(EndToEnd, EndsFailedFileOperationsWithTheReport) {
  const std::string records = CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"});
  std::filesystem::create_directory(Path("folder"));
  const struct {
    std::string input;
    std::string output;
    std::string text;
  } kCases[] = {
      {"in.txt", "no-folder/out.wpt", "Invalid filename"},
      {"in.txt", "folder", "File access denied"},
      {"in.txt", "in.txt", HeldFileText()},
      {"in.txt", "./in.txt", HeldFileText()},
      {"in.txt", "hard.txt", HeldFileText()},
      {"in.txt", "Resto.TXT", HeldFileText()},   // the side file is the output
      {"Resto.TXT", "out.wpt", HeldFileText()},  // the side file is the input
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    std::filesystem::remove(Path("hard.txt"));
    std::filesystem::remove(Path("Resto.TXT"));
    Write(c.input, records);
    std::filesystem::create_hard_link(Path("in.txt"), Path("hard.txt"));
    RunResult run = Run({c.input, c.output});
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport(c.text));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(Read(c.input), records);
  }
  EXPECT_FALSE(Exists("no-folder"));
}

// An output that another program holds open fails the run before it is
// changed.
TEST_F(EndToEnd, LeavesAnOutputThatAnotherProgramHoldsAlone) {
  const std::string records = CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"});
  Write("in.txt", records);
  for (const std::string held : {"out.wpt", "Resto.TXT"}) {
    SCOPED_TRACE(held);
    Write(held, "theirs\r\n");
    FileHolder holder(Path(held));
    ASSERT_TRUE(holder.held());
    RunResult run = Run({"in.txt", "out.wpt"});
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport(HeldFileText()));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(Read(held), "theirs\r\n");
    EXPECT_EQ(Read("in.txt"), records);
  }
}

TEST_F(EndToEnd, KeepsWhatReachedTheOutputBeforeAFailure) {
  Write("in.txt", CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"}));
  Write("Resto.TXT", "");
  // The side file is due while "Resto.TXT" is the output: the header and
  // the line before reached the output's temporary file only, and the
  // output keeps what it held before the run.
  RunResult run = Run({"in.txt", "Resto.TXT"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(Read("in.txt"), CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"}));
  EXPECT_EQ(Read("Resto.TXT"), "");
  EXPECT_FALSE(Exists(".Resto.TXT.corvane-tmp"));
}

namespace {

// The names in `folder`.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

// A run that fails after it has begun to write leaves each name as it was:
// the old bytes, or no file; and no temporary file.
TEST_F(EndToEnd, AFailedRunLeavesEveryNameAsItWas) {
  const std::string records = CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"});
  const std::string old_output = "an earlier output\r\n";
  const std::string old_side = "ADD|FRQ|OLD|TWR|1\r\n";
  const struct {
    const char* what;
    const char* output;
    bool old_output;
    // Held by another program: the side file fails once the output is
    // under way.
    bool hold_side_file;
  } kCases[] = {
      {"side file held, old output", "out.wpt", true, true},
      {"side file held, new output", "out.wpt", false, true},
      {"the side file is the output", "Resto.TXT", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("in.txt"), records);
    std::set<std::string> names = {"in.txt", "Resto.TXT"};
    WriteFile(dir.File("Resto.TXT"), old_side);
    if (c.old_output) {
      WriteFile(dir.File(c.output), old_output);
      names.insert(c.output);
    }
    std::optional<FileHolder> holder;
    if (c.hold_side_file) {
      holder.emplace(dir.File("Resto.TXT"));
      ASSERT_TRUE(holder->held());
    }
    RunResult run = RunCorvane(dir.path(), {"in.txt", c.output});
    holder.reset();
    EXPECT_EQ(MaskAddresses(run.output), MaskedReport(HeldFileText()));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(ReadFile(dir.File("in.txt")), records);
    if (std::string(c.output) != "Resto.TXT") {
      EXPECT_EQ(ReadFile(dir.File("Resto.TXT")), old_side);
    }
    if (c.old_output) {
      EXPECT_EQ(ReadFile(dir.File(c.output)), old_output);
    }
    EXPECT_EQ(NamesIn(dir.path()), names);
  }
}

// A finished run replaces the old output and side file whole, however
// much longer they were, and leaves no temporary file.
TEST_F(EndToEnd, ReplacesTheOldFilesWhole) {
  Write("in.txt", CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"}));
  Write("out.wpt", std::string(300000, 'x'));
  Write("Resto.TXT", std::string(300000, 'y'));
  // Older than the input: the output's one line is its header, replaced
  // without a copy; the side file's line, which the new one lacks, is kept.
  SetFileAge(Path("out.wpt"), 3600);
  SetFileAge(Path("Resto.TXT"), 3600);
  RunResult run = Run({"in.txt", "out.wpt"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, CrLf({"Copia guardada: Resto.TXT.bak"}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Read("out.wpt"), CrLf(Concat(kWaypointHeader, {kMadridWaypoint})));
  EXPECT_EQ(Read("Resto.TXT"), CrLf({"ADD|FRQ|LEMD|TWR|1"}));
  EXPECT_EQ(Read("Resto.TXT.bak"), std::string(300000, 'y'));
  EXPECT_EQ(NamesIn(dir_.path()),
            (std::set<std::string>{"in.txt", "out.wpt", "Resto.TXT",
                                   "Resto.TXT.bak"}));
}

namespace {

const std::string kMadridBack =
    "ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998";

// A file in the folder before a run: its name, its bytes, and how many
// seconds before the run it was last written (the input's: 600).
struct FileBefore {
  std::string name;
  std::string bytes;
  int age = 600;
};

// A run of the report's table: the files before it, the arguments, then
// standard error, the exit status and the files after it (a name without
// bytes must not exist).
struct ReportCase {
  const char* what;
  std::vector<FileBefore> before;
  std::vector<std::string> arguments;
  std::vector<std::string> errors;
  int exit_status;
  std::vector<std::pair<std::string, std::optional<std::string>>> after;
};

const std::string kWaypoints = CrLf(Concat(kWaypointHeader, {kMadridWaypoint}));
const std::string kRecordsBack = CrLf(Concat(kRecordFileStart, {kMadridBack}));

const ReportCase kReportCases[] = {
    {"swapped arguments keep the newer, edited record file",
     {{"puntos.wpt", kWaypoints}, {"puntos.txt", "editado\r\n", 10}},
     {"puntos.wpt", "puntos.txt"},
     {"Copia guardada: puntos.txt.bak"},
     0,
     {{"puntos.txt", kRecordsBack}, {"puntos.txt.bak", "editado\r\n"}}},
    {"a copy replaces an older copy",
     {{"puntos.wpt", kWaypoints},
      {"puntos.txt", "editado\r\n", 10},
      {"puntos.txt.bak", "copia vieja\r\n", 5000}},
     {"puntos.wpt", "puntos.txt"},
     {"Copia guardada: puntos.txt.bak (la copia anterior se ha sustituido)"},
     0,
     {{"puntos.txt", kRecordsBack}, {"puntos.txt.bak", "editado\r\n"}}},
    {"swapped arguments keep an edited record file older than the input",
     {{"puntos.wpt", kWaypoints, 10},
      {"puntos.txt",
       kRecordsBack + "ADD|INT|NUEVO|ES|N 40~28.300|W003~33.650\r\n"}},
     {"puntos.wpt", "puntos.txt"},
     {"Copia guardada: puntos.txt.bak"},
     0,
     {{"puntos.txt", kRecordsBack},
      {"puntos.txt.bak",
       kRecordsBack + "ADD|INT|NUEVO|ES|N 40~28.300|W003~33.650\r\n"}}},
    {"an output older than the input is replaced",
     {{"puntos.wpt", kWaypoints}, {"puntos.txt", "viejo\r\n", 5000}},
     {"puntos.wpt", "puntos.txt"},
     {},
     0,
     {{"puntos.txt", kRecordsBack}, {"puntos.txt.bak", std::nullopt}}},
    {"a newer output that the run writes unchanged",
     {{"puntos.wpt", kWaypoints}, {"puntos.txt", kRecordsBack, 10}},
     {"puntos.wpt", "puntos.txt"},
     {},
     0,
     {{"puntos.txt", kRecordsBack}, {"puntos.txt.bak", std::nullopt}}},
    {"a newer side file is kept",
     {{"in.txt", CrLf({kMadridRecord, "ADD|FRQ|LEMD|TWR|1"})},
      {"Resto.TXT", "mio\r\n", 10}},
     {"in.txt", "out.wpt"},
     {"Copia guardada: Resto.TXT.bak"},
     0,
     {{"Resto.TXT", CrLf({"ADD|FRQ|LEMD|TWR|1"})},
      {"Resto.TXT.bak", "mio\r\n"},
      {"out.wpt", kWaypoints}}},
    {"an earlier side file is retired, replacing an older copy",
     {{"in.txt", CrLf({kMadridRecord})},
      {"Resto.TXT", "anterior\r\n", 5000},
      {"Resto.TXT.bak", "mas antiguo\r\n", 9000}},
     {"in.txt", "out.wpt"},
     {"Resto.TXT anterior guardado como Resto.TXT.bak (la copia anterior se "
      "ha sustituido)"},
     0,
     {{"Resto.TXT", std::nullopt}, {"Resto.TXT.bak", "anterior\r\n"}}},
    {"the side file is the input: not retired",
     {{"Resto.TXT", CrLf({kMadridRecord})}},
     {"Resto.TXT", "out.wpt"},
     {},
     0,
     {{"Resto.TXT", CrLf({kMadridRecord})},
      {"Resto.TXT.bak", std::nullopt},
      {"out.wpt", kWaypoints}}},
    {"the side file's copy would take the input's name: not retired",
     {{"Resto.TXT.bak", CrLf({kMadridRecord})}, {"Resto.TXT", "mio\r\n"}},
     {"Resto.TXT.bak", "out.wpt"},
     {},
     0,
     {{"Resto.TXT", "mio\r\n"}, {"Resto.TXT.bak", CrLf({kMadridRecord})}}},
    {"the side file is the output: not retired",
     {{"in.txt", CrLf({kMadridRecord})}, {"Resto.TXT", "viejo\r\n", 5000}},
     {"in.txt", "Resto.TXT"},
     {},
     0,
     {{"Resto.TXT", kWaypoints}, {"Resto.TXT.bak", std::nullopt}}},
    {"a waypoints run leaves an earlier side file alone",
     {{"in.wpt", kWaypoints}, {"Resto.TXT", "anterior\r\n", 5000}},
     {"in.wpt", "out.txt"},
     {},
     0,
     {{"Resto.TXT", "anterior\r\n"}, {"out.txt", kRecordsBack}}},
    {"records set aside, with their first line numbers",
     {{"in.txt",
       CrLf({"ADD|INT|A|ES|N 95~00.000|W003~33.650", "ADD|FRQ|LEMD|TWR|1",
             "add|INT|B|ES|N 40~28.300|W003~33.650",
             "ADD|INT|C|ES|40.5|-3.5"})}},
     {"in.txt", "out.wpt"},
     {"2 registros con coordenadas ilegibles, en Resto.TXT (l\xEDneas 1, 4)",
      "1 l\xEDnea como registro sin marcador conocido, en Resto.TXT (l\xEDnea "
      "3)",
      "Ning\xFAn punto convertido"},
     0,
     {{"out.wpt", CrLf(kWaypointHeader)}}},
    {"records behind \"//\" convert, and the report says so",
     {{"in.txt",
       CrLf({"// ADD|INT|COMM|ES|N 40~00.000|W003~00.000", kMadridRecord,
             " \t//ADD|FRQ|LEMD|TWR|1", "// un comentario",
             "//ADD-INT|OUT|ES|N 40~00.000|W003~00.000"})}},
     {"in.txt", "out.wpt"},
     {"2 registros en l\xEDneas de comentario (//), convertidos igualmente "
      "(l\xEDneas 1, 3)"},
     0,
     {{"out.wpt",
       CrLf(Concat(kWaypointHeader,
                   {"-1,COMM,40.000000,-3.000000,,70,1,4,65535,8388736,COMM|I*|"
                    "ES|,0,0,0,-777,6,0,17,0,10.0,2,,,",
                    kMadridWaypoint}))},
      {"Resto.TXT", CrLf({" \t//ADD|FRQ|LEMD|TWR|1"})}}},
    {"a datum line of control bytes is quoted printable",
     {{"in.wpt", CrLf({"OziExplorer Waypoint File Version 1.1",
                       std::string("WG\0S 84\x01\x1B[2J", 12), "Reserved 2",
                       "garmin", "-1,UNO,40.5,-3.5,,,,,,,uno"})}},
     {"in.wpt", "out.txt", "I"},
     {"Datum desconocido \"WG?S 84??[2J\", tomado como WGS 84"},
     0,
     {{"out.txt", CrLf(Concat(kRecordFileStart,
                              {"ADD|INT|UNO|*PAIS*|N 40~30.000|W003~30.000  "
                               "//|uno"}))}}},
    {"an unknown kind letter typed as a UTF-8 character is quoted whole",
     {{"in.wpt",
       CrLf(Concat(kWaypointHeader, {"-1,UNO,40.5,-3.5,,,,,,,uno"}))}},
     {"in.wpt", "out.txt", "\xC3\xA9"},
     {"1 waypoint sin marca de tipo, sin registro: letra de tipo "
      "\"\xC3\xA9\" desconocida (vale A, V, N o I)",
      "Ning\xFAn punto convertido"},
     0,
     {{"out.txt", CrLf(kRecordFileStart)}}},
    {"a waypoint file with only its header: nothing to convert",
     {{"in.wpt", CrLf(kWaypointHeader)}},
     {"in.wpt", "out.txt"},
     {"Nada que convertir en in.wpt: ni registros ni waypoints"},
     0,
     {{"out.txt", std::nullopt}}},
    {"plain waypoints without a kind letter",
     {{"in.wpt", CrLf(Concat(kWaypointHeader,
                             {kMadridWaypoint, "-1,UNO,40.5,-3.5,,,,,,,uno",
                              "-1,DOS,40.5,-3.5,,,,,,,dos"}))}},
     {"in.wpt", "out.txt"},
     {"2 waypoints sin marca de tipo, sin registro: falta la letra de tipo "
      "(A, V, N o I)"},
     0,
     {{"out.txt", kRecordsBack}}},
    {"plain waypoints with an unknown kind letter",
     {{"in.wpt",
       CrLf(Concat(kWaypointHeader, {"-1,UNO,40.5,-3.5,,,,,,,uno"}))}},
     {"in.wpt", "out.txt", "x"},
     {"1 waypoint sin marca de tipo, sin registro: letra de tipo \"X\" "
      "desconocida (vale A, V, N o I)",
      "Ning\xFAn punto convertido"},
     0,
     {{"out.txt", CrLf(kRecordFileStart)}}},
    {"waypoints without a name or out of range, and an unknown datum",
     {{"in.wpt",
       CrLf({"OziExplorer Waypoint File Version 1.1", " Madrid 1870 ",
             "Reserved 2", "garmin", "-1,,40.5,-3.5,,,,,,,sin nombre",
             "-1,LEJOS,95,-3.5,,,,,,,lejos", "-1,UNO,40.5,-3.5,,,,,,,uno"})}},
     {"in.wpt", "out.txt", "I"},
     {"1 waypoint sin nombre, sin registro",
      "1 waypoint con coordenadas fuera de rango, sin registro (l\xEDnea 6)",
      "Datum desconocido \"Madrid 1870\", tomado como WGS 84"},
     0,
     {{"out.txt", CrLf(Concat(kRecordFileStart,
                              {"ADD|INT|UNO|*PAIS*|N 40~30.000|W003~30.000  "
                               "//|uno"}))}}},
    // Coordinates typed by hand give the records they mean, and those that
    // do not read, or lie beyond the limits, are counted by line, with or
    // without a kind letter and a kind mark.
    {"coordinates typed with hemisphere letters or degrees and minutes",
     {{"in.wpt",
       CrLf(
           Concat(kWaypointHeader,
                  {"1,PT1,N40.5,W3.25,,0,1,3,0,65535,Punto 1,0,0,0,-777,6,0,17",
                   "1,PT2,40.5N,3.25W,,0,1,3,0,65535,Punto 2,0,0,0,-777,6,0,17",
                   "1,PT3,40 30.0,-3 15.0,,0,1,3,0,65535,Punto 3,0,0,0,-777,"
                   "6,0,17"}))}},
     {"in.wpt", "out.txt", "I"},
     {},
     0,
     {{"out.txt",
       CrLf(Concat(
           kRecordFileStart,
           {"ADD|INT|PT1|*PAIS*|N 40~30.000|W003~15.000  //|Punto 1",
            "ADD|INT|PT2|*PAIS*|N 40~30.000|W003~15.000  //|Punto 2",
            "ADD|INT|PT3|*PAIS*|N 40~30.000|W003~15.000  //|Punto 3"}))}}},
    {"a lone waypoint on the antimeridian",
     {{"in.wpt",
       CrLf(Concat(kWaypointHeader, {"1,E180,1.000000,180.000000,,0,1,3,0,"
                                     "65535,e,0,0,0,0,6,0,17"}))}},
     {"in.wpt", "out.txt", "A"},
     {},
     0,
     {{"out.txt",
       CrLf(Concat(kRecordFileStart,
                   {"ADD|APT|E180|*PAIS*|*NOMBRE1*|*NOMBRE2*|N 01~00.000|"
                    "E180~00.000|0  //|e"}))}}},
    // A UTF-8 file's degree signs reach the reading as Windows-1252 bytes.
    {"degree signs in a UTF-8 file",
     {{"in.wpt", CrLf(Concat(kWaypointHeader, {"-1,GRADO,40\xC2\xB0"
                                               "30.0'N,3\xC2\xBA"
                                               "15'00\"W,,,,,,,Espa\xC3\xB1"
                                               "a"}))}},
     {"in.wpt", "out.txt", "I"},
     {},
     0,
     {{"out.txt",
       CrLf(Concat(kRecordFileStart,
                   {"ADD|INT|GRADO|*PAIS*|N 40~30.000|W003~15.000  //|Espa\xF1"
                    "a"}))}}},
    {"waypoints that do not read or lie beyond the limits, no kind letter",
     {{"in.wpt",
       CrLf(
           Concat(kWaypointHeader,
                  {"-1,OUT,95.5,10,,,,,,,out", "-1,OUT2,-90.5,181.2,,,,,,,out2",
                   "-1,MAL,12.5x,3,,,,,,,MAL|I*|XX|", "-1,HEX,0x10,3,,,,,,,hex",
                   "-1,UNO,40.5,-3.5,,,,,,,uno", "-1,SOLO,40.5,,,,,,,,solo",
                   "-1,POLO,90,-180,,,,,,,POLO|I*|XX|"}))}},
     {"in.wpt", "out.txt"},
     {"1 waypoint sin marca de tipo, sin registro: falta la letra de tipo "
      "(A, V, N o I)",
      "3 waypoints con coordenadas ilegibles, sin registro (l\xEDneas 7, 8, "
      "10)",
      "2 waypoints con coordenadas fuera de rango, sin registro "
      "(l\xEDneas 5, 6)"},
     0,
     {{"out.txt", CrLf(Concat(kRecordFileStart,
                              {"ADD|INT|POLO|XX|N 90~00.000|W179~60.000"}))}}},
    {"waypoints that do not read or lie beyond the limits, a kind letter",
     {{"in.wpt",
       CrLf(
           Concat(kWaypointHeader,
                  {"-1,OUT,95.5,10,,,,,,,out", "-1,OUT2,-90.5,181.2,,,,,,,out2",
                   "-1,MAL,12.5x,3,,,,,,,MAL|I*|XX|", "-1,HEX,0x10,3,,,,,,,hex",
                   "-1,UNO,40.5,-3.5,,,,,,,uno", "-1,SOLO,40.5,,,,,,,,solo",
                   "-1,POLO,90,-180,,,,,,,POLO|I*|XX|"}))}},
     {"in.wpt", "out.txt", "I"},
     {"3 waypoints con coordenadas ilegibles, sin registro (l\xEDneas 7, 8, "
      "10)",
      "2 waypoints con coordenadas fuera de rango, sin registro "
      "(l\xEDneas 5, 6)"},
     0,
     {{"out.txt",
       CrLf(Concat(kRecordFileStart,
                   {"ADD|INT|UNO|*PAIS*|N 40~30.000|W003~30.000  //|uno",
                    "ADD|INT|POLO|XX|N 90~00.000|W179~60.000"}))}}},
    {"UTF-8 characters that Windows-1252 lacks",
     {{"in.txt",
       "ADD|INT|A\xE2\x86\x92"
       "B|ES\xC3\xB1|N 40~28.300|W003~33.650  //|\xF0\x9F\x9B\xA9\r\n"}},
     {"in.txt", "out.wpt"},
     {"2 caracteres UTF-8 sin forma en Windows-1252, cambiados por \"?\""},
     0,
     {{"out.wpt",
       CrLf(Concat(kWaypointHeader,
                   {"-1,A?B,40.471667,-3.560833,,70,1,4,65535,8388736,?|I*|"
                    "ES\xF1|,0,0,0,-777,6,0,17,0,10.0,2,,,"}))}}},
};

}  // namespace

// What a run did not convert as written, and the copies it kept, are said
// on standard error, a line a fact; the standard output, the exit status
// and the files are as they always were, but for the copies.
TEST(EndToEndReport, SaysWhatItDidNotConvertAndKeepsWhatItReplaces) {
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const FileBefore& file : c.before) {
      WriteFile(dir.File(file.name), file.bytes);
      SetFileAge(dir.File(file.name), file.age);
    }
    RunResult run = RunCorvane(dir.path(), c.arguments);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors.empty() ? "" : CrLf(c.errors));
    EXPECT_EQ(run.exit_status, c.exit_status);
    for (const auto& [name, bytes] : c.after) {
      SCOPED_TRACE(name);
      if (bytes) {
        EXPECT_EQ(ReadFile(dir.File(name)), *bytes);
      } else {
        EXPECT_FALSE(FileExists(dir.File(name)));
      }
    }
  }
}

namespace {

// A random record line of one of the four kinds, in the form the program
// writes: folded values and placeholders, optional fields, trailers only
// where they come back unchanged (INT), DMM text with minutes that are
// never 00.000 south or west (those come back as 60 minutes of the degree
// below). No value holds "/" or "*": a value ending in "//" would be taken
// for a trailer, and one such as "I*" for a kind mark.
std::string RandomRecord(std::mt19937& random) {
  auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  auto word = [&](int min_length, int max_length) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.";
    std::string text;
    int length = min_length + pick(max_length - min_length + 1);
    for (int i = 0; i < length; ++i)
      text += kLetters[pick(sizeof kLetters - 1)];
    return text;
  };
  auto letters = [&](int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>('A' + pick(26));
    return text;
  };
  auto coordinate = [&](bool longitude) {
    char hemisphere = longitude ? "EW"[pick(2)] : "NS"[pick(2)];
    int degrees = pick(longitude ? 180 : 90);
    int thousandths = pick(60000);
    if (thousandths == 0) thousandths = 1;
    char text[32];
    std::snprintf(text, sizeof text,
                  longitude ? "%c%03d~%02d.%03d" : "%c %02d~%02d.%03d",
                  hemisphere, degrees, thousandths / 1000, thousandths % 1000);
    return std::string(text);
  };
  std::string pais = word(1, 12);
  std::string latitude = coordinate(false);
  std::string longitude = coordinate(true);
  switch (pick(4)) {
    case 0:
    case 1:
    case 2: {
      static const char* kKinds[] = {"APT", "VOR", "NDB"};
      int kind = pick(3);
      std::string nombre1 = pick(8) ? word(1, 20) : "*NOMBRE1*";
      std::string measure = pick(8)     ? word(1, 6)
                            : kind == 0 ? "*ALT*"
                                        : "*FRECU*";
      std::string line = std::string("ADD|") + kKinds[kind] + "|" +
                         letters(kind == 0 ? 4 : 3) + "|" + pais + "|" +
                         nombre1 + "|" + word(1, 20) + "|" + latitude + "|" +
                         longitude + "|" + measure;
      int optional = pick(3);
      if (optional >= 1) line += "|" + word(1, 5);
      if (optional >= 2 && kind != 2) line += "|" + word(1, 5);
      return line;
    }
    default: {
      std::string line = "ADD|INT|" + letters(5) + "|" + pais + "|" + latitude +
                         "|" + longitude;
      if (pick(2)) line += "  //|" + letters(1) + word(0, 30) + letters(1);
      return line;
    }
  }
}

}  // namespace

// Records written the way the program writes them come back unchanged
// through the waypoint file.
TEST_F(EndToEnd, RoundTripKeepsGeneratedRecords) {
  std::mt19937 random(20261216);
  for (int file = 0; file < 5; ++file) {
    std::vector<std::string> records;
    for (int i = 0; i < 400; ++i) records.push_back(RandomRecord(random));
    Write("in.txt", CrLf(records));
    // Each file's own names: a file before would hold other lines, and
    // would be kept as a copy.
    const std::string out = "out" + std::to_string(file) + ".wpt";
    const std::string back_name = "back" + std::to_string(file) + ".txt";
    RunResult there = Run({"in.txt", out});
    ASSERT_EQ(there.exit_status, 0);
    EXPECT_EQ(there.errors, "");
    RunResult back_run = Run({out, back_name});
    ASSERT_EQ(back_run.exit_status, 0);
    EXPECT_EQ(back_run.errors, "");
    std::vector<std::string> back = Lines(Read(back_name));
    std::vector<std::string> want = Concat(kRecordFileStart, records);
    ASSERT_EQ(back.size(), want.size()) << "file " << file;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(back[i], want[i]) << "file " << file << ", line " << i;
    }
  }
}

// A million records convert both ways holding one line at a time.
TEST_F(EndToEnd, LargeFilesStreamInLittleMemory) {
  std::string block;
  for (int i = 0; i < 1000; ++i) {
    block +=
        "ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N 40~38.760|W003~44.900|115.35|"
        "DME|H24\r\n";
  }
  {
    std::string file;
    file.reserve(block.size() * 1000);
    for (int i = 0; i < 1000; ++i) file += block;
    Write("in.txt", file);
  }
  long there_kb = PeakMemoryKb(dir_.path(), {"in.txt", "out.wpt"});
  long back_kb = PeakMemoryKb(dir_.path(), {"out.wpt", "back.txt"});
  if (there_kb < 0 || back_kb < 0) {
    // Without /usr/bin/time: the conversion is still checked.
    ASSERT_EQ(Run({"in.txt", "out.wpt"}).exit_status, 0);
    ASSERT_EQ(Run({"out.wpt", "back.txt"}).exit_status, 0);
  }
  const std::size_t size = std::filesystem::file_size(Path("back.txt"));
  const std::string kBack =
      "ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N 40~38.760|W003~44.900|115.35|DME|"
      "H24\r\n";
  EXPECT_EQ(size, CrLf(kRecordFileStart).size() + kBack.size() * 1000000);
  EXPECT_EQ(Read("back.txt").substr(size - kBack.size()), kBack);
#if !defined(__SANITIZE_ADDRESS__)
  if (there_kb >= 0) {
    EXPECT_LT(there_kb, 10 * 1024);
    EXPECT_LT(back_kb, 10 * 1024);
  }
#endif
}

}  // namespace corvane
