// Checks number reading, fixed-notation writing and the four coordinate
// conversions.
//
// The first byte chooses what the rest is: a number text, a double and a
// count of decimals, a latitude / longitude built from the bytes, or DMM
// text as it may be typed by hand.
//
// The DMM readers' property: text that begins with the written form ("N
// 40~25.080...", "W003~41.999...") is read from fixed places as it always
// was; text that, trimmed, is a form typed by hand ("s 5~25,08", " W3~41.9
// ", "n 40 28,3", "N 36\xB040.5") is read as meant, to the same bytes as the
// written text of the same value; any other text is read from the fixed
// places. Readable is the text of the first two kinds within the limits
// of a coordinate, as tests/plain_rules.h states it.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "general/coords.h"
#include "general/numbers.h"
#include "tests/forms.h"
#include "tests/plain_rules.h"

namespace corvane {

namespace {

constexpr double kShift = 0.000001;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of `text` that ParseNumber must read, after the
// blanks, without them; empty when there is no digit.
std::string NumberPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return {};
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t first = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > first) end = j;
  }
  return std::string(text.substr(start, end - start));
}

void CheckParseNumber(std::string_view text) {
  double value = ParseNumber(text);
  FUZZ_CHECK(!std::isnan(value));
  std::string prefix = NumberPrefix(text);
  if (prefix.empty()) {
    FUZZ_CHECK(value == 0.0);
  } else {
    // strtod reads a plain decimal text the same in every locale that
    // uses "." as its point, which the fuzzer's C locale does.
    double want = std::strtod(prefix.c_str(), nullptr);
    if (std::fabs(want) < DBL_MIN) {
      // Below the normal range a result of zero is also allowed.
      FUZZ_CHECK(value == want || value == 0.0);
    } else {
      FUZZ_CHECK(value == want);
    }
  }
  std::string blanked = "  " + std::string(text);
  FUZZ_CHECK(ParseNumber(blanked) == value);
  if (text.empty() || (text[0] != ' ' && text[0] != '+' && text[0] != '-')) {
    FUZZ_CHECK(ParseNumber("-" + std::string(text)) == -value);
  }
}

// Checks the shape of FormatFixed's text and that it reads back close to
// `value`.
void CheckFormatFixed(double value, int decimals) {
  std::string text = FormatFixed(value, decimals);
  std::string appended = "x";
  AppendFixed(value, decimals, appended);
  FUZZ_CHECK(appended == "x" + text);

  int kept = decimals < 0 ? 0 : decimals > 20 ? 20 : decimals;
  std::string_view body = text;
  FUZZ_CHECK(std::signbit(value) == (!body.empty() && body[0] == '-'));
  if (!body.empty() && body[0] == '-') body.remove_prefix(1);
  if (std::isnan(value)) {
    FUZZ_CHECK(body == "nan");
    return;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(body == "inf");
    return;
  }
  std::size_t point = body.find('.');
  std::string_view integer = body.substr(0, point);
  FUZZ_CHECK(!integer.empty());
  FUZZ_CHECK(integer.size() == 1 || integer[0] != '0');
  for (char c : integer) FUZZ_CHECK(IsDigit(c));
  if (kept == 0) {
    FUZZ_CHECK(point == std::string_view::npos);
  } else {
    FUZZ_CHECK(point != std::string_view::npos);
    std::string_view fraction = body.substr(point + 1);
    FUZZ_CHECK(fraction.size() == static_cast<std::size_t>(kept));
    for (char c : fraction) FUZZ_CHECK(IsDigit(c));
  }
  double magnitude = std::fabs(value);
  if (magnitude < 1e12) {
    // Half a unit of the last decimal, plus what the 17-decimal first
    // rounding and reading the text back may add.
    double tolerance =
        0.5 * std::pow(10.0, -kept) * (1 + 1e-9) + 1e-17 + magnitude * 2.5e-16;
    FUZZ_CHECK(std::fabs(ParseNumber(text) - value) <= tolerance);
  }
}

// The decimal degrees of DMM text typed by hand, by its definition, when
// `text` is such text as ReadPlainHandTypedDmm reads it: minutes / 60 +
// degrees, negative for the south or west.
std::optional<double> HandTypedValue(std::string_view text, bool longitude) {
  std::optional<PlainHandTypedDmm> dmm = ReadPlainHandTypedDmm(text, longitude);
  if (!dmm) return std::nullopt;
  std::string minutes(dmm->whole_minutes);
  if (!dmm->decimals.empty()) {
    minutes += '.';
    minutes += dmm->decimals;
  }
  double degrees = std::strtod(std::string(dmm->degrees).c_str(), nullptr);
  double value = std::strtod(minutes.c_str(), nullptr) / 60.0 + degrees;
  return dmm->negative ? -value : value;
}

// Decimal degrees as the readers of DMM text write them: six decimals, and
// a zero without a sign.
std::string WrittenDegrees(double value) {
  std::string degrees = FormatFixed(value, 6);
  return degrees == "-0.000000" ? degrees.substr(1) : degrees;
}

// What DmmToLat (`longitude` false) or DmmToLon gives for `text`, by its
// definition: text that begins with the written form, and any text not
// typed by hand, from fixed places (degrees from byte 3 or 2, two or three
// of them, the minutes from bytes 6 to 11); the written form negative when
// it begins with "S" or "W", other text with an "S" or "W" anywhere; text
// typed by hand as HandTypedValue reads it.
std::string DegreesByDefinition(std::string_view text, bool longitude) {
  const bool written = BeginsWithWrittenDmm(text, longitude);
  if (!written) {
    if (std::optional<double> value = HandTypedValue(text, longitude)) {
      return WrittenDegrees(*value);
    }
  }
  auto slice = [text](std::size_t pos, std::size_t count) {
    return pos < text.size() ? text.substr(pos, count) : std::string_view();
  };
  double value = ParseNumber(slice(5, 6)) / 60.0 +
                 ParseNumber(longitude ? slice(1, 3) : slice(2, 2));
  const char south = longitude ? 'W' : 'S';
  if (written ? text[0] == south : text.find(south) != std::string_view::npos) {
    value = -value;
  }
  return WrittenDegrees(value);
}

// Checks that the readers tell readable text as the plain rule does, and
// give for it what DmmToLat and DmmToLon give, and the empty text for any
// other.
void CheckReadable(std::string_view text) {
  bool readable_lat = IsPlainReadableDmm(text, false);
  bool readable_lon = IsPlainReadableDmm(text, true);
  FUZZ_CHECK(IsReadableLat(text) == readable_lat);
  FUZZ_CHECK(IsReadableLon(text) == readable_lon);
  CoordinateText room;
  FUZZ_CHECK(ReadableDmmToLat(text, room) ==
             (readable_lat ? DmmToLat(text) : ""));
  FUZZ_CHECK(ReadableDmmToLon(text, room) ==
             (readable_lon ? DmmToLon(text) : ""));
}

// Checks the conversions on any text: they give text of their shape, and
// the decimal degrees that their definition gives.
void CheckAnyText(std::string_view text) {
  FUZZ_CHECK(DmmToLat(text) == DegreesByDefinition(text, false));
  FUZZ_CHECK(DmmToLon(text) == DegreesByDefinition(text, true));
  CheckReadable(text);
  for (const std::string& dmm : {LatToDmm(text), LonToDmm(text)}) {
    FUZZ_CHECK(dmm.size() >= 10);
    FUZZ_CHECK(dmm.find('~') != std::string::npos);
  }
  // A leading blank changes no value; it only sends the text through the
  // general number reader.
  std::string blanked = " " + std::string(text);
  FUZZ_CHECK(LatToDmm(text) == LatToDmm(blanked));
  FUZZ_CHECK(LonToDmm(text) == LonToDmm(blanked));
  char first = LatToDmm(text)[0];
  FUZZ_CHECK(first == 'N' || first == 'S');
  first = LonToDmm(text)[0];
  FUZZ_CHECK(first == 'E' || first == 'W');
  // Six decimals, or an infinity when the minutes are too big for a double
  // ("9E+999").
  for (const std::string& degrees : {DmmToLat(text), DmmToLon(text)}) {
    if (degrees == "inf" || degrees == "-inf") continue;
    std::size_t point = degrees.find('.');
    FUZZ_CHECK(point != std::string::npos && degrees.size() - point == 7);
    FUZZ_CHECK(ParseNumber(degrees) == std::strtod(degrees.c_str(), nullptr));
  }
}

// A coordinate built from bytes: sign, whole degrees below `limit`,
// `count` decimals (0..9) from the digits of `fraction`.
struct Degrees {
  std::string text;
  double value;
};

Degrees BuildDegrees(const std::uint8_t* b, int limit) {
  bool negative = b[0] & 1;
  int count = (b[0] >> 1) % 10;
  int whole = (b[1] | b[2] << 8) % limit;
  std::uint64_t fraction = 0;
  for (int i = 3; i < 8; ++i) fraction = fraction << 8 | b[i];
  std::string text = negative ? "-" : "";
  text += std::to_string(whole);
  if (count > 0) {
    std::string digits = std::to_string(fraction % 1000000000ULL);
    digits.insert(0, 9 - digits.size(), '0');
    text += "." + digits.substr(0, static_cast<std::size_t>(count));
  }
  return {text, std::strtod(text.c_str(), nullptr)};
}

// A point of the DMM grid: whole degrees and thousandths of a minute below
// 60, written as decimal degrees with six decimals.
Degrees BuildGridPoint(const std::uint8_t* b, int limit) {
  bool negative = b[0] & 1;
  int whole = (b[1] | b[2] << 8) % limit;
  int thousandths = (b[3] | b[4] << 8 | b[5] << 16) % 60000;
  double value = whole + thousandths / 60000.0;
  if (negative) value = -value;
  std::string text = FormatFixed(value, 6);
  return {text, std::strtod(text.c_str(), nullptr)};
}

bool IsDmmShape(std::string_view dmm, std::size_t degree_digits) {
  if (dmm.size() < degree_digits + 7) return false;
  std::string_view tail = dmm.substr(dmm.size() - (degree_digits + 7));
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    bool ok = i == degree_digits       ? c == '~'
              : i == degree_digits + 3 ? c == '.'
                                       : IsDigit(c);
    if (!ok) return false;
  }
  return std::strtod(std::string(tail.substr(degree_digits + 1)).c_str(),
                     nullptr) <= 60.0;
}

void CheckRoundTrip(const std::uint8_t* b) {
  const struct {
    int limit;
    std::string (*to_dmm)(std::string_view);
    std::string (*to_degrees)(std::string_view);
    std::string_view prefix_north;
    std::string_view prefix_south;
    std::size_t digits;
  } kAxes[] = {
      {90, LatToDmm, DmmToLat, "N ", "S ", 2},
      {180, LonToDmm, DmmToLon, "E", "W", 3},
  };
  for (const auto& axis : kAxes) {
    for (int grid = 0; grid < 2; ++grid) {
      Degrees d =
          grid ? BuildGridPoint(b, axis.limit) : BuildDegrees(b, axis.limit);
      std::string dmm = axis.to_dmm(d.text);
      FUZZ_CHECK(dmm.size() == axis.prefix_north.size() + axis.digits + 7);
      bool south =
          dmm.compare(0, axis.prefix_south.size(), axis.prefix_south) == 0;
      FUZZ_CHECK(south || dmm.compare(0, axis.prefix_north.size(),
                                      axis.prefix_north) == 0);
      FUZZ_CHECK(IsDmmShape(dmm, axis.digits));
      double back = std::strtod(axis.to_degrees(dmm).c_str(), nullptr);
      // Back within a millionth plus the shift; minutes keep three
      // decimals, so off the grid also half a thousandth of a minute.
      double tolerance = kShift + kShift + (grid ? 0.0 : 0.0005 / 60);
      FUZZ_CHECK(std::fabs(back - d.value) <= tolerance + 1e-12);
      // The DMM text of a grid point survives the way there and back, but
      // for a south or west zero, which comes back north or east.
      if (grid && !(south &&
                    std::strtod(dmm.c_str() + dmm.size() - 6, nullptr) == 0.0 &&
                    back == 0.0)) {
        FUZZ_CHECK(axis.to_dmm(axis.to_degrees(dmm)) == dmm);
      }
    }
  }
}

// The parting of degrees and minutes typed by hand, picked by `pick`: "~"
// most often, else blanks, or "~" or a degree sign of Windows-1252 or
// UTF-8 with or without a blank before and after it.
std::string Parting(std::uint8_t pick) {
  static constexpr std::string_view kSigns[] = {"~", "\xB0", "\xBA", "\xC2\xB0",
                                                "\xC2\xBA"};
  std::size_t kind = pick % 8;
  if (kind < 2) return "~";
  if (kind == 2) return (pick & 0x10) ? " \t" : " ";
  std::string parting = (pick & 0x10) ? " " : "";
  parting += kSigns[kind - 3];
  if (pick & 0x20) parting += '\t';
  return parting;
}

// DMM text as it may be typed by hand, built from the bytes `b` (at least
// eight): blanks around it and after the letter, the letter in either
// case, a digit more or less than a form allows, any parting, a decimal
// comma and now and then one byte of `b` put in at some place. Checked
// against the definition; where it is well formed with the minutes to the
// thousandth, it must also give what the written text of the same value
// gives, and with a capital letter, one blank, two latitude degree digits,
// "~" and six bytes of minutes, what the same text read from fixed places
// gives.
void CheckHandTyped(const std::uint8_t* b, std::size_t size) {
  static constexpr char kBlanks[] = {' ', '\t', '\0', '\r'};
  bool longitude = b[0] & 1;
  bool negative = b[0] & 2;
  bool lower = b[0] & 4;
  std::size_t blanks_after = (b[0] >> 3) % 4;
  std::size_t blanks_around = (b[0] >> 5) % 3;
  std::size_t degree_digits = 1 + b[1] % (longitude ? 4 : 3);
  std::size_t minute_digits = 1 + (b[1] >> 2) % 3;
  std::size_t decimals = (b[1] >> 4) % 8;
  char mark = b[1] & 0x80 ? ',' : '.';
  char letter = longitude ? (negative ? 'W' : 'E') : (negative ? 'S' : 'N');
  if (lower) letter = static_cast<char>(letter | 0x20);
  std::size_t next = 2;
  auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += static_cast<char>('0' + b[next % size] % 10);
      ++next;
    }
    return text;
  };
  std::string degrees = digits(degree_digits);
  std::string minutes = digits(minute_digits);
  std::string fraction = digits(decimals);
  std::string parting = Parting(b[next++ % size]);
  std::string body(1, letter);
  for (std::size_t i = 0; i < blanks_after; ++i) {
    body += kBlanks[(b[next++ % size]) % 4];
  }
  body += degrees + parting + minutes;
  if (decimals > 0 || (b[0] & 0x80) != 0) body += mark + fraction;
  std::string text;
  for (std::size_t i = 0; i < blanks_around; ++i) text += kBlanks[i];
  text += body;
  for (std::size_t i = 0; i < blanks_around; ++i) text += kBlanks[3 - i];
  bool damaged = size > 8 && b[7] % 4 == 0;
  if (damaged) {
    std::size_t at = b[8] % (text.size() + 1);
    text.insert(at, 1, static_cast<char>(b[next++ % size]));
  }

  std::string got = longitude ? DmmToLon(text) : DmmToLat(text);
  FUZZ_CHECK(got == DegreesByDefinition(text, longitude));
  CheckReadable(text);

  bool well_formed = !damaged && degree_digits <= (longitude ? 3u : 2u) &&
                     minute_digits <= 2 && (decimals > 0 || (b[0] & 0x80) == 0);
  if (!well_formed) return;
  std::optional<double> value = HandTypedValue(text, longitude);
  FUZZ_CHECK(value.has_value());
  // Text that begins with the written form keeps its fixed places: "N
  // 40~25.0801" reads 25.080 minutes.
  if (!BeginsWithWrittenDmm(text, longitude)) {
    FUZZ_CHECK(got == WrittenDegrees(*value));
  }
  if (decimals <= 3) {
    // The written text of the same degrees and minutes.
    std::string written(1, static_cast<char>(letter & ~0x20));
    if (!longitude) written += ' ';
    written += std::string((longitude ? 3 : 2) - degrees.size(), '0') + degrees;
    written += "~" + std::string(2 - minutes.size(), '0') + minutes + ".";
    written += fraction + std::string(3 - decimals, '0');
    FUZZ_CHECK(got == (longitude ? DmmToLon(written) : DmmToLat(written)));
  }
  if (!longitude && !lower && blanks_around == 0 && body.size() == 11 &&
      blanks_after == 1 && body[1] == ' ' && degree_digits == 2 &&
      parting == "~" && mark == '.') {
    // One byte more after the minutes makes it no form typed by hand: it
    // is read from the fixed places, which hold the same numbers.
    FUZZ_CHECK(got == DmmToLat(body + "x"));
  }
}

}  // namespace

// A waypoint's coordinate field: empty exactly when it holds only blanks;
// read, a text that ParseNumber reads within the limit, the field itself,
// trimmed, when that is a plain number ParseNumber reads whole.
void CheckWaypointReading(std::string_view field) {
  std::string_view trimmed = field;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed[0]) <= 0x20) {
    trimmed.remove_prefix(1);
  }
  while (!trimmed.empty() &&
         static_cast<unsigned char>(trimmed.back()) <= 0x20) {
    trimmed.remove_suffix(1);
  }
  for (bool latitude : {true, false}) {
    CoordinateText room;
    const WaypointDegrees read = latitude ? ReadWaypointLatitude(field, room)
                                          : ReadWaypointLongitude(field, room);
    FUZZ_CHECK((read.reading == WaypointDegreesReading::kEmpty) ==
               trimmed.empty());
    const std::string prefix = NumberPrefix(trimmed);
    const bool plain = !prefix.empty() && prefix == trimmed;
    if (plain) {
      FUZZ_CHECK(read.reading == WaypointDegreesReading::kRead ||
                 read.reading == WaypointDegreesReading::kOutOfRange);
    }
    if (read.reading != WaypointDegreesReading::kRead) continue;
    const double value = ParseNumber(read.text);
    FUZZ_CHECK(std::fabs(value) <= (latitude ? 90.0 : 180.0));
    if (plain) FUZZ_CHECK(read.text == trimmed);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 4;
  // A copy of its own, so that a read past the end is caught.
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
  switch (mode) {
    case 0:
      CheckParseNumber(rest);
      CheckAnyText(rest);
      CheckWaypointReading(rest);
      break;
    case 1:
      if (rest.size() >= 9) {
        double value;
        std::memcpy(&value, bytes, sizeof value);
        CheckFormatFixed(value, static_cast<int>(bytes[8] % 24) - 2);
        CheckFormatFixed(value, 6);
        CheckFormatFixed(value, 3);
      }
      break;
    case 2:
      if (rest.size() >= 8) CheckRoundTrip(bytes);
      break;
    case 3:
      if (rest.size() >= 8) CheckHandTyped(bytes, rest.size());
      break;
  }
  return 0;
}

}  // namespace corvane
