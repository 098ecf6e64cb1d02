// Checks number reading, fixed-notation writing and the four coordinate
// conversions.
//
// The first byte chooses what the rest is: a number text, a double and a
// count of decimals, or a latitude / longitude built from the bytes.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "general/coords.h"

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

// Checks the conversions on any text: they give text of their shape.
void CheckAnyText(std::string_view text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 3;
  // A copy of its own, so that a read past the end is caught.
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
  switch (mode) {
    case 0:
      CheckParseNumber(rest);
      CheckAnyText(rest);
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
  }
  return 0;
}
