/*
 * Tests the record-line writer AppendRecordLine and the small readers beside it: RecordLabel,
 * KindNamed, BeginsAsRecord and the banner. Most tests start from the airport that Apt builds,
 * change one or two values, and compare the line that Compose writes with an exact expected text,
 * walking tables of cases under SCOPED_TRACE so that a failure names the line it wanted. Compose
 * also checks every written line against RecordLineBound. The last two tests have no expected text
 * of their own: they compare the lines of the same values given two ways, cut from one shared text
 * or apart, and folded by the writer or folded beforehand.
 */
#include "general/records.h"

#include <gtest/gtest.h>

#include <string>

#include "general/fields.h"
#include "tests/forms.h"

namespace corvane {

namespace {

// The record line of `values`, which must fit the room that
// RecordLineBound gives it.
std::string Compose(const RecordValues& values) {
  // Starting from an empty string makes the bound check below measure this one line alone.
  std::string out;
  AppendRecordLine(values, out);
  EXPECT_LE(out.size(), RecordLineBound(values)) << out;
  return out;
}

RecordValues Apt() {
  // The label equals NOMBRE1, so a line from these values has no trailer unless a test changes one
  // of the two.
  RecordValues v{};
  v.kind = Kind::kApt;
  v.ident = "ABCD";
  v.pais = "ES";
  v.nombre1 = "NORTE";
  v.nombre2 = "SUR";
  v.latitude = "N 40~28.340";
  v.longitude = "W003~33.680";
  v.measure = "1998";
  v.label = "NORTE";
  return v;
}

}  // namespace

TEST(AppendRecordLine, WritesOptionalFieldsOneByOne) {
  const struct {
    Kind kind;
    const char* field10;
    const char* field11;
    const char* want;
  } kCases[] = {
      {Kind::kApt, "", "",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998"},
      {Kind::kApt, "X1", "X2",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1|X2"},
      {Kind::kApt, "", "X2",  // field 11 moves up to field 10
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X2"},
      {Kind::kVor, "X1", "",
       "ADD|VOR|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1"},
      {Kind::kNdb, "X1", "X2",  // an NDB has no field 11
       "ADD|NDB|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|1998|X1"},
  };
  // Each case starts from the same airport, so only the kind and the two optional fields differ
  // between expected lines.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    RecordValues v = Apt();
    v.kind = c.kind;
    v.field10 = c.field10;
    v.field11 = c.field11;
    EXPECT_EQ(Compose(v), c.want);
  }
}

TEST(AppendRecordLine, WritesTheTrailerWhenTheLabelDiffers) {
  const struct {
    Kind kind;
    const char* label;
    const char* want;
  } kCases[] = {
      {Kind::kApt, "NORTE",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*"},
      {Kind::kApt, "Norte",  // case counts
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*  //|Norte"},
      {Kind::kApt, "",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*  //|"},
      {Kind::kInt, "ABCD", "ADD|INT|ABCD|ES|N 40~28.340|W003~33.680"},
      {Kind::kInt, "NORTE",
       "ADD|INT|ABCD|ES|N 40~28.340|W003~33.680  //|NORTE"},
      {Kind::kInt, "", "ADD|INT|ABCD|ES|N 40~28.340|W003~33.680  //|"},
      // The label is written and compared without blanks at its ends.
      {Kind::kApt, " NORTE\t",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*"},
      {Kind::kApt, "\x1A MI LUGAR ",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*  //|MI LUGAR"},
      {Kind::kInt, " ABCD ", "ADD|INT|ABCD|ES|N 40~28.340|W003~33.680"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    RecordValues v = Apt();
    v.kind = c.kind;
    // A placeholder measure shows that the trailer follows field 9 as written, whatever that field
    // holds.
    v.measure = "*ALT*";
    // An APT label is compared with NOMBRE1 and an INT label with the ident, which is why "ABCD"
    // gives no trailer for INT; an empty label still writes the mark with nothing behind it.
    v.label = c.label;
    EXPECT_EQ(Compose(v), c.want);
  }
}

// In front of a trailer the line ends in no blank: a reader could not tell
// the last field's blanks from the trailer's own.
TEST(AppendRecordLine, EndsTheFieldsWithoutBlanksBeforeATrailer) {
  const struct {
    const char* nombre1;
    const char* field11;
    const char* label;
    const char* want;
  } kCases[] = {
      {"NORTE", "X2 ", "L",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*|X1|X2  //|L"},
      {"NORTE", "X2\t \x1A", "L",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*|X1|X2  //|L"},
      {"NORTE", "   ", "L",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*|X1|  //|L"},
      // Without a trailer the blanks stay.
      {"NORTE", "X2 ", "NORTE",
       "ADD|APT|ABCD|ES|NORTE|SUR|N 40~28.340|W003~33.680|*ALT*|X1|X2 "},
      // NOMBRE1 with blanks at its ends is its own label.
      {" NORTE ", "X2", "NORTE",
       "ADD|APT|ABCD|ES| NORTE |SUR|N 40~28.340|W003~33.680|*ALT*|X1|X2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    RecordValues v = Apt();
    v.nombre1 = c.nombre1;
    v.measure = "*ALT*";
    // Field 10 is always set, so field 11 keeps its own place even when it is only blanks and
    // comes out empty before the trailer.
    v.field10 = "X1";
    v.field11 = c.field11;
    v.label = c.label;
    EXPECT_EQ(Compose(v), c.want);
  }
}

TEST(RecordLabel, TakesTheTrimmedTextBehindTheFirstMark) {
  // Only the first "//|" counts: later marks stay in the label; "//x" is no mark, and with no mark
  // the second argument is returned.
  EXPECT_EQ(RecordLabel("ADD|INT|A|B|C|D  //|  PUNTO \t", "A"), "PUNTO");
  EXPECT_EQ(RecordLabel("ADD|INT|A|B|C|D  //|x//|y", "A"), "x//|y");
  EXPECT_EQ(RecordLabel("ADD|INT|A|B|C|D  //|", "A"), "");
  EXPECT_EQ(RecordLabel("ADD|INT|A|B|C|D", "A"), "A");
  EXPECT_EQ(RecordLabel("ADD|INT|A|B|C|D //x", "A"), "A");
}

TEST(KindNamed, TakesOnlyTheExactWord) {
  EXPECT_EQ(KindNamed("APT"), Kind::kApt);
  EXPECT_EQ(KindNamed("VOR"), Kind::kVor);
  EXPECT_EQ(KindNamed("NDB"), Kind::kNdb);
  EXPECT_EQ(KindNamed("INT"), Kind::kInt);
  for (const char* other : {"apt", "APT ", "FRQ", "RWY", "", "AP"}) {
    EXPECT_FALSE(KindNamed(other).has_value()) << other;
  }
}

TEST(KindNamed, TakesNoNameWithAByteChanged) {
  // Every byte value is tried in every place of each kind name, the unchanged byte skipped, so
  // letter case, blanks and bytes above 0x7F are all covered; ASSERT stops at the first name taken
  // instead of reporting hundreds.
  for (std::string name : {"APT", "VOR", "NDB", "INT"}) {
    ASSERT_TRUE(KindNamed(name).has_value()) << name;
    for (std::size_t at = 0; at < name.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string changed = name;
        if (changed[at] == static_cast<char>(byte)) continue;
        changed[at] = static_cast<char>(byte);
        ASSERT_FALSE(KindNamed(changed).has_value())
            << name << " " << at << " " << byte;
      }
    }
  }
}

// "ADD" in any letter case, any blanks and "|", behind any blanks: the
// line was meant as a record. Comments and other text were not.
TEST(BeginsAsRecord, TakesAddInAnyCaseThenBlanksAndABar) {
  const struct {
    const char* line;
    bool want;
  } kCases[] = {
      {"ADD|INT|X|ES|N 40~28.300|W003~33.650", true},
      {"add|INT|X|ES|N 40~28.300|W003~33.650", true},
      {"ADD|int|X|ES|N 40~28.300|W003~33.650", true},
      {"Add|Apt|LEMD|ES|A|B|N 40~28.300|W003~33.650|1998", true},
      {"aDd|", true},
      {"ADD |INT|X", true},
      {"ADD\t \x1A|INT|X", true},
      {"ADD|INT |X", true},
      {"ADD|XYZ|X|ES", true},
      {"  \tADD|FRQ|LEMD|TWR|1", true},
      {"ADD|", true},
      // Not a record: a comment, other text, a glued or missing part.
      {"// ADD|INT|X|ES|N 40~28.300|W003~33.650", false},
      {"//ADD|INT|X", false},
      {"xADD|INT|X", false},
      {"ADDX|INT|X", false},
      {"AD|INT|X", false},
      {"ADD", false},
      {"ADD ", false},
      {"ADD INT|X", false},
      {"A DD|INT|X", false},
      {"!ADD|INT|X", false},
      {"\301DD|INT|X", false},  // an accented A
      {"ADD!|INT|X", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // The cases show that "ADD" may differ in letter case and be followed by blanks before the
    // bar, while anything glued to it or in front of it other than blanks makes the line no
    // record.
    EXPECT_EQ(BeginsAsRecord(c.line), c.want);
  }
}

TEST(Banner, HoldsTheVersionAndNoSeparators) {
  std::string_view banner = kBanner;
  // The banner must begin with "corvane " and hold none of "|", ",", CR or LF.
  EXPECT_EQ(banner.substr(0, 8), "corvane ");
  EXPECT_NE(banner.find(" version 1.1A 12/Dic/2003 "), std::string_view::npos);
  EXPECT_EQ(banner.find_first_of("|,\r\n"), std::string_view::npos);
}

// Values that follow each other in one text, as those read from one
// description do, give the line that the same values apart give, whatever
// byte stands between them.
TEST(AppendRecordLine, WritesValuesFromOneTextAsValuesApart) {
  for (Kind kind : {Kind::kApt, Kind::kVor, Kind::kNdb, Kind::kInt}) {
    for (char between : {'|', ',', 'x'}) {
      for (const char* field10 : {"", "X1"}) {
        for (const char* field11 : {"", "X2"}) {
          const std::string sep(1, between);
          // For "X1" the text is "ES" sep "NORTE" sep "SUR#1998" sep "X1" sep "X2": the measure
          // starts at 13, field 10 at 18 and field 11 at 21 (19 when field 10 is empty).
          const std::string text = "ES" + sep + "NORTE" + sep + "SUR" + "#" +
                                   "1998" + sep + field10 + sep + field11;
          const std::string_view all = text;
          const std::size_t measure_at = all.find('#') + 1;
          const std::size_t field10_at = measure_at + 5;
          const std::size_t field11_at =
              field10_at + std::string_view(field10).size() + 1;
          // Every value of joined is a view into the one text, with another value's bytes right
          // behind it; the writer must stop at each view's end, or the byte between would leak
          // into the line.
          RecordValues joined = Apt();
          joined.kind = kind;
          joined.pais = all.substr(0, 2);
          joined.nombre1 = all.substr(3, 5);
          joined.nombre2 = all.substr(9, 3);
          joined.measure = all.substr(measure_at, 4);
          joined.field10 =
              all.substr(field10_at, std::string_view(field10).size());
          joined.field11 = all.substr(field11_at);
          RecordValues apart = Apt();
          apart.kind = kind;
          apart.field10 = field10;
          apart.field11 = field11;
          SCOPED_TRACE(text);
          // These checks prove the offsets above cut the intended values before the two lines are
          // compared.
          ASSERT_EQ(joined.pais, apart.pais);
          ASSERT_EQ(joined.nombre2, apart.nombre2);
          ASSERT_EQ(joined.field11, apart.field11);
          EXPECT_EQ(Compose(joined), Compose(apart));
        }
      }
    }
  }
}

// Values to be folded give the line of the same values folded beforehand;
// the label is compared with the folded NOMBRE1 (INT: ident).
TEST(AppendRecordLine, FoldsTheIdentAndNamesWhenAsked) {
  // "Espa\xF1" and "a" are split because a hex escape takes every hex digit behind it and would
  // swallow the "a".
  const std::string kLower[] = {"abcd",
                                "Espa\xF1"
                                "a",
                                "norte", "s\xFAr"};
  // VOR is left out of this loop.
  for (Kind kind : {Kind::kApt, Kind::kNdb, Kind::kInt}) {
    for (const std::string& label :
         {std::string("NORTE"), std::string("norte"), std::string("ABCD"),
          std::string("abcd"), std::string("otro")}) {
      // Once as values apart, once following each other in one text.
      const std::string joined_text =
          kLower[0] + "#" + kLower[1] + "|" + kLower[2] + "|" + kLower[3];
      const std::string_view joined = joined_text;
      RecordValues apart = Apt();
      apart.kind = kind;
      apart.fold_names = true;
      apart.ident = kLower[0];
      apart.pais = kLower[1];
      apart.nombre1 = kLower[2];
      apart.nombre2 = kLower[3];
      apart.label = label;
      RecordValues together = apart;
      // In "abcd#Espa\xF1a|norte|s\xFAr" the ident is bytes 0 to 3, PAIS 5 to 10, NOMBRE1 12 to 16
      // and NOMBRE2 from 18 to the end.
      together.ident = joined.substr(0, 4);
      together.pais = joined.substr(5, 6);
      together.nombre1 = joined.substr(12, 5);
      together.nombre2 = joined.substr(18);
      // The expected line comes from values already upper case, with the bytes \xF1 and \xFA
      // written as plain N and U, and folding turned off.
      RecordValues folded = apart;
      folded.fold_names = false;
      folded.ident = "ABCD";
      folded.pais = "ESPANA";
      folded.nombre1 = "NORTE";
      folded.nombre2 = "SUR";
      SCOPED_TRACE(label);
      ASSERT_EQ(together.nombre2, apart.nombre2);
      std::string want = Compose(folded);
      // Both ways must give the same line for every label, so the trailer decision uses the folded
      // NOMBRE1, or the folded ident for INT, and not the text as given.
      EXPECT_EQ(Compose(apart), want);
      EXPECT_EQ(Compose(together), want);
    }
  }
}

}  // namespace corvane
