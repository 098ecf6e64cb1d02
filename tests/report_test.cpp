// The report's lines: one a fact, in a fixed order, none for a clean run.
#include "general/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {

namespace {

// Builds a report of a run that converted 3 points and found nothing else. Every case below starts
// from it, so a case's lines come only from what its own set function adds. The "no point
// converted" case is the one that undoes a field here, setting points back to 0.
ConversionReport Converted() {
  ConversionReport report;
  report.converted = true;
  report.points = 3;
  return report;
}

}  // namespace

// A default report and a converted one both give an empty list, so only the facts a case sets ever
// produce a line.
TEST(ReportLines, ACleanRunHasNothingToSay) {
  EXPECT_TRUE(ReportLines(ConversionReport()).empty());
  EXPECT_TRUE(ReportLines(Converted()).empty());
}

TEST(ReportLines, SaysEachFactOnALineOfItsOwn) {
  struct Case {
    const char* what;
    // A plain function pointer, so each case's lambda must capture nothing. Such lambdas convert
    // to it, which lets the whole table stay a constant array.
    void (*set)(ConversionReport&);
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"one unreadable record",
       [](ConversionReport& r) { r.unreadable_records.Add(7); },
       {"1 registro con coordenadas ilegibles, en Resto.TXT (l\xEDnea 7)"}},
      {"more set-aside lines than are named",
       [](ConversionReport& r) {
         // Six lines are added but only the first five are named. The sixth shows as "..." while
         // the count still says 6.
         for (std::uint64_t n : {2, 3, 5, 8, 13, 21}) r.unknown_markers.Add(n);
       },
       {"6 l\xEDneas como registro sin marcador conocido, en Resto.TXT "
        "(l\xEDneas 2, 3, 5, 8, 13, ...)"}},
      {"exactly five named",
       [](ConversionReport& r) {
         // Exactly five line numbers are all named, with no "...". The "..." appears only from the
         // sixth on.
         for (std::uint64_t n : {1, 2, 3, 4, 5}) r.unreadable_records.Add(n);
       },
       {"5 registros con coordenadas ilegibles, en Resto.TXT "
        "(l\xEDneas 1, 2, 3, 4, 5)"}},
      {"records on comment lines, converted all the same",
       [](ConversionReport& r) {
         for (std::uint64_t n : {3, 9}) r.commented_records.Add(n);
       },
       {"2 registros en l\xEDneas de comentario (//), convertidos igualmente "
        "(l\xEDneas 3, 9)"}},
      {"one record on a comment line",
       [](ConversionReport& r) { r.commented_records.Add(4); },
       {"1 registro en l\xEDnea de comentario (//), convertido igualmente "
        "(l\xEDnea 4)"}},
      {"no point converted",
       [](ConversionReport& r) { r.points = 0; },
       {"Ning\xFAn punto convertido"}},
      {"waypoints without a record, by reason",
       [](ConversionReport& r) {
         // Each reason gives its own line. The counts choose singular or plural, so 1 gives
         // "waypoint" and 2 gives "waypoints".
         r.waypoints_without_name = 1;
         r.waypoints_without_kind = 2;
         r.waypoints_with_unknown_letter = 1;
         // The unknown letter goes into the quoted text of its line. It is 'X' here because no
         // unknown_letter_text is set.
         r.unknown_letter = 'X';
         for (std::uint64_t n : {9, 10, 12, 20}) {
           r.waypoints_out_of_range.Add(n);
         }
       },
       {"1 waypoint sin nombre, sin registro",
        "2 waypoints sin marca de tipo, sin registro: falta la letra de tipo "
        "(A, V, N o I)",
        "1 waypoint sin marca de tipo, sin registro: letra de tipo \"X\" "
        "desconocida (vale A, V, N o I)",
        "4 waypoints con coordenadas fuera de rango, sin registro "
        "(l\xEDneas 9, 10, 12, 20)"}},
      {"one waypoint with unreadable coordinates, then one out of range",
       [](ConversionReport& r) {
         // The out-of-range line is added before the unreadable one, yet the unreadable line comes
         // first. The order of the lines is the report's own, not the order of the Add calls.
         r.waypoints_out_of_range.Add(5);
         r.waypoints_unreadable.Add(7);
       },
       {"1 waypoint con coordenadas ilegibles, sin registro (l\xEDnea 7)",
        "1 waypoint con coordenadas fuera de rango, sin registro (l\xEDnea "
        "5)"}},
      {"more unreadable waypoints than are named",
       [](ConversionReport& r) {
         for (std::uint64_t n : {5, 6, 7, 8, 9, 11}) {
           r.waypoints_unreadable.Add(n);
         }
       },
       {"6 waypoints con coordenadas ilegibles, sin registro "
        "(l\xEDneas 5, 6, 7, 8, 9, ...)"}},
      {"an unknown datum",
       [](ConversionReport& r) { r.unknown_datum = "Madrid 1870"; },
       {"Datum desconocido \"Madrid 1870\", tomado como WGS 84"}},
      {"a datum line of control bytes, cut at 40 characters",
       [](ConversionReport& r) {
         r.unknown_datum =
             std::string("WG\0S\x01\x1F\x7F", 7) + std::string(40, 'x');
       },
       {"Datum desconocido \"WG?S???" + std::string(33, 'x') +
        "...\", tomado como WGS 84"}},
      {"a datum line of exactly 40 characters is not cut",
       [](ConversionReport& r) { r.unknown_datum = std::string(40, 'd'); },
       {"Datum desconocido \"" + std::string(40, 'd') +
        "\", tomado como WGS 84"}},
      {"an unknown kind letter given as a UTF-8 character",
       [](ConversionReport& r) {
         r.waypoints_with_unknown_letter = 1;
         r.unknown_letter = '\xC3';
         // When unknown_letter_text is set, it is shown instead of the single byte in
         // unknown_letter. Here the two-byte text replaces the lone lead byte 0xC3.
         r.unknown_letter_text = "\xC3\xA9";
       },
       {"1 waypoint sin marca de tipo, sin registro: letra de tipo "
        "\"\xC3\xA9\" desconocida (vale A, V, N o I)"}},
      {"an unknown kind letter that is a control byte",
       [](ConversionReport& r) {
         r.waypoints_with_unknown_letter = 2;
         // With no text and a control byte as the letter, the letter shows as "?". The count of 2
         // makes the line plural.
         r.unknown_letter = '\x07';
       },
       {"2 waypoints sin marca de tipo, sin registro: letra de tipo \"?\" "
        "desconocida (vale A, V, N o I)"}},
      {"characters without a Windows-1252 form",
       [](ConversionReport& r) { r.unmapped_characters = 1; },
       {"1 car\xE1"
        "cter UTF-8 sin forma en Windows-1252, cambiado por \"?\""}},
      {"characters of a UTF-16 input without a Windows-1252 form",
       [](ConversionReport& r) {
         r.unmapped_characters = 3;
         // read_as_utf16 changes the encoding named in the line from UTF-8 to UTF-16.
         r.read_as_utf16 = true;
       },
       {"3 caracteres UTF-16 sin forma en Windows-1252, cambiados por \"?\""}},
      {"copies kept and the side file retired",
       [](ConversionReport& r) {
         // Each kept copy gets a line in list order, followed by the line for the retired side
         // file.
         r.kept_copies = {"salida.txt.bak", "Resto.TXT.bak"};
         r.retired_side_file = "Resto.TXT.bak";
       },
       {"Copia guardada: salida.txt.bak", "Copia guardada: Resto.TXT.bak",
        "Resto.TXT anterior guardado como Resto.TXT.bak"}},
      {"copies that replaced older ones",
       [](ConversionReport& r) {
         r.kept_copies = {"salida.txt.bak", "otra.txt.bak"};
         r.retired_side_file = "Resto.TXT.bak";
         // A name found in replaced_copies adds "(la copia anterior se ha sustituido)" to its
         // line. That applies to a kept copy and to the retired side file alike; salida.txt.bak is
         // not listed, so its line stays plain.
         r.replaced_copies = {"otra.txt.bak", "Resto.TXT.bak"};
       },
       {"Copia guardada: salida.txt.bak",
        "Copia guardada: otra.txt.bak (la copia anterior se ha sustituido)",
        "Resto.TXT anterior guardado como Resto.TXT.bak (la copia anterior se "
        "ha sustituido)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh report, so no fact leaks from one case into the next.
    ConversionReport report = Converted();
    c.set(report);
    EXPECT_EQ(ReportLines(report), c.lines);
  }
}

TEST(ReportLines, NamesTheInputAndTheReasonOfTheUsageScreen) {
  EXPECT_EQ(UsageReasonLine(UsageReason::kMissingInput, "a b.txt"),
            "No existe el fichero de entrada: a b.txt");
  EXPECT_EQ(UsageReasonLine(UsageReason::kInputIsFolder, "datos"),
            "La entrada es una carpeta: datos");
  EXPECT_EQ(UsageReasonLine(UsageReason::kInputUnreadable, "fifo"),
            "No se puede leer el fichero de entrada: fifo");
  // The file name is not used for a missing output name. The kind-letter reason below also leaves
  // it out and shows the expected command form instead.
  EXPECT_EQ(UsageReasonLine(UsageReason::kMissingOutput, "in.txt"),
            "Falta el nombre del fichero de salida");
  EXPECT_EQ(UsageReasonLine(UsageReason::kKindLetterSecond, "in.txt"),
            "\xBFLa letra de tipo va en tercer lugar? corvane entrada salida "
            "[A|V|N|I]");
  // The arguments are the file, the record's line and then the waypoint's line, and they are named
  // in that order.
  EXPECT_EQ(BothFormatsLine("in.txt", 12, 3),
            "in.txt tiene los dos formatos: registro en la l\xEDnea 12, "
            "waypoint en la l\xEDnea 3");
  EXPECT_EQ(NothingToConvertLine("in.txt"),
            "Nada que convertir en in.txt: ni registros ni waypoints");
  EXPECT_EQ(OnlySideFileRecordsLine("f.txt"),
            "Nada que convertir en f.txt: solo registros FRQ o RWY, que no "
            "tienen forma de waypoint");
}

TEST(FailureLine, NamesTheFileAndTheCause) {
  using C = FailureCause;
  using S = FailedStep;
  // Each case fixes the cause, the system error number, the failed step and the file, together
  // with the exact line expected.
  const struct {
    C cause;
    int system_error;
    S step;
    const char* file;
    const char* line;
  } kCases[] = {
      {C::kPermissionDenied, 13, S::kCreate, "Resto.TXT",
       "No se puede crear Resto.TXT en la carpeta de trabajo: permiso "
       "denegado"},
      {C::kPermissionDenied, 30, S::kCreate, "ro/x.wpt",
       "No se puede crear ro/x.wpt: permiso denegado"},
      {C::kPermissionDenied, 13, S::kWrite, "x.wpt",
       "No se puede escribir x.wpt: permiso denegado"},
      {C::kIsTheInput, 16, S::kCreate, "Resto.TXT",
       "No se puede escribir Resto.TXT: es la entrada; cambie el nombre de "
       "la entrada"},
      {C::kIsTheOtherOutput, 16, S::kCreate, "Resto.TXT",
       "No se puede escribir Resto.TXT: es la salida; cambie el nombre de "
       "la salida"},
      {C::kNoSuchFolder, 2, S::kCreate, "nodir/x.wpt",
       "No existe la carpeta de nodir/x.wpt"},
      {C::kNoSuchFile, 2, S::kRead, "x.txt",
       "No se puede leer x.txt: no existe"},
      {C::kIsFolder, 21, S::kCreate, "datos",
       "No se puede crear datos: es una carpeta"},
      {C::kInvalidName, 0, S::kCreate, "a",
       "No se puede crear a: el nombre no "
       "es v\xE1lido"},
      {C::kHeldByAnotherProgram, 16, S::kCreate, "Resto.TXT",
       "Resto.TXT est\xE1 abierto por otro programa"},
      {C::kDiskFull, 28, S::kWrite, "x.wpt", "Disco lleno al escribir x.wpt"},
      {C::kDiskFull, 28, S::kWriteStandardOutput, "",
       "Disco lleno al escribir en la salida est\xE1ndar"},
      {C::kOther, 9, S::kWriteStandardOutput, "",
       "No se puede escribir en la salida est\xE1ndar: error 9 del sistema"},
      {C::kOther, 5, S::kReadStandardInput, "",
       "No se puede leer la entrada est\xE1ndar: error 5 del sistema"},
      {C::kOther, 5, S::kRead, "in.txt",
       "No se puede leer in.txt: error 5 del sistema"},
      {C::kMissingInput, 0, S::kRead, "in.txt",
       "No existe el fichero de entrada: in.txt"},
  };
  for (const auto& c : kCases) {
    // Traced by the expected line, so a failure shows which case broke.
    SCOPED_TRACE(c.line);
    // The first three IoError arguments are held at 5, false and 0 for every case. Only the cause,
    // error number, step and file vary.
    EXPECT_EQ(FailureLine(IoError(5, false, 0, c.cause, c.system_error, c.step,
                                  c.file)),
              c.line);
  }
}

}  // namespace corvane
