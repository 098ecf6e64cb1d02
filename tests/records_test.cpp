#include "general/records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Compose(const RecordValues& values) {
  std::string out;
  AppendRecordLine(values, out);
  return out;
}

RecordValues Apt() {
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    RecordValues v = Apt();
    v.kind = c.kind;
    v.measure = "*ALT*";
    v.label = c.label;
    EXPECT_EQ(Compose(v), c.want);
  }
}

TEST(RecordLabel, TakesTheTrimmedTextBehindTheFirstMark) {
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

TEST(Banner, HoldsTheVersionAndNoSeparators) {
  std::string_view banner = kBanner;
  EXPECT_EQ(banner.substr(0, 8), "corvane ");
  EXPECT_NE(banner.find(" version 1.1A 12/Dic/2003 "), std::string_view::npos);
  EXPECT_EQ(banner.find_first_of("|,\r\n"), std::string_view::npos);
}
