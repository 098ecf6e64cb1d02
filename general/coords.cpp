#include "general/coords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "general/numbers.h"
#include "general/numbers_internal.h"

namespace corvane {

namespace {
// Added to every decimal-degree value before it is split, so that a value
// written with six decimals (40.418000 is 40.41799999... as a double) does
// not lose a thousandth of a minute to the truncation of the degrees.
constexpr double kDmmShift = 0.000001;

// Returns the bytes of `text` from 0-based `pos`, at most `count` of them;
// empty when the text is shorter.
std::string_view Slice(std::string_view text, std::size_t pos,
                       std::size_t count) {
  if (pos >= text.size()) return {};
  return text.substr(pos, count);
}

// Decimal degrees in the writers' own form: the sign, and the digits
// without the point, the value in millionths of a degree.
struct FixedDegrees {
  bool negative;
  std::uint32_t millionths;

  // The value as ParseNumber reads the text: one division by an exact
  // power of ten of an integer that a double holds exactly.
  double Value() const {
    double value = static_cast<double>(millionths) / kPowersOfTen[6];
    return negative ? -value : value;
  }
};

// Reads decimal-degree text in the writers' form, an optional "-", one to
// three digits, "." and six decimals; nothing for any other text.
std::optional<FixedDegrees> ReadFixedDegrees(std::string_view text) {
  std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  std::size_t count = text.size() - sign;
  if (std::endian::native == std::endian::little && count >= 8 && count <= 10) {
    const char* p = text.data() + sign;
    // The last eight bytes are the last integer digit, the point and the
    // decimals: with the point taken out and a "0" put in front they are
    // eight digits.
    std::uint64_t bytes;
    std::memcpy(&bytes, p + count - 8, 8);
    bool point = ((bytes >> 8) & 0xFF) == '.';
    std::optional<std::uint32_t> last_eight = EightDigits(
        (bytes & ~std::uint64_t{0xFFFF}) | ((bytes & 0xFF) << 8) | '0');
    // The integer digits before those, none to two, worked out without a
    // branch on their count, which varies from line to line: the first two
    // bytes are always there to read, and only those that count are used.
    std::size_t extra = count - 8;
    unsigned first = DigitValue(p[0]);
    unsigned second = DigitValue(p[1]);
    // What the two bytes weigh with none, one or two digits: from tables,
    // which the compiler does not turn back into a branch.
    static constexpr std::uint32_t kFirstWeight[] = {0, 1, 10};
    static constexpr std::uint32_t kSecondWeight[] = {0, 0, 1};
    std::uint32_t leading =
        kFirstWeight[extra] * first + kSecondWeight[extra] * second;
    bool digits = (extra < 1 || first <= 9) & (extra < 2 || second <= 9);
    if (point && last_eight && digits) {
      return FixedDegrees{sign != 0, leading * 10000000 + *last_eight};
    }
  }
  return std::nullopt;
}

// Writes DMM text for the degrees `degrees` (below 1000) and the minutes
// in thousandths `thousandths` (below 100000) into `room`: the hemisphere
// letter, kGap blanks, the degrees padded to kDegreeWidth digits, "~" and
// "MM.mmm".
template <std::size_t kGap, std::size_t kDegreeWidth>
std::string_view PutDmmText(char hemisphere, std::uint32_t degrees,
                            std::uint32_t thousandths, CoordinateText& room) {
  char* const text = room.text;
  char* p = text;
  *p++ = hemisphere;
  for (std::size_t i = 0; i < kGap; ++i) *p++ = ' ';
  if (kDegreeWidth == 3 || degrees >= 100) {
    *p++ = static_cast<char>('0' + degrees / 100);
  }
  std::memcpy(p, kDigitPairs + 2 * (degrees % 100), 2);
  p += 2;
  *p++ = '~';
  std::memcpy(p, kDigitPairs + 2 * (thousandths / 1000), 2);
  p[2] = '.';
  thousandths %= 1000;
  p[3] = static_cast<char>('0' + thousandths / 100);
  std::memcpy(p + 4, kDigitPairs + 2 * (thousandths % 100), 2);
  p += 6;
  return std::string_view(text, p - text);
}

// The DMM text of decimal degrees in the writers' form, worked out in
// integers, when they settle it as the doubles of PutDmm do; nothing
// otherwise.
//
// PutDmm adds a millionth and splits the sum: the degrees stay and the
// millionths become m + 1 (or m - 1 below zero), and the minutes in
// thousandths are those times 60 / 1000, 6m / 100 rounded. The doubles
// stay within 1e-10 of these exact values; so where the sum is not a whole
// degree (m + 1 = 1000000, or m - 1 = 0, and -0.000000) and the exact
// thousandths are not a half, which 6m / 100 is only for m = 25 modulo 50,
// the doubles truncate and round to the same integers.
template <char kNorth, char kSouth, std::size_t kGap, std::size_t kDegreeWidth>
std::optional<std::string_view> PutFixedDmm(const FixedDegrees& fixed,
                                            CoordinateText& room) {
  constexpr std::uint32_t kMillion = 1000000;
  std::uint32_t degrees = fixed.millionths / kMillion;
  std::uint32_t written = fixed.millionths % kMillion;
  // The sign picks the step without a branch: it changes from line to line
  // as often as not.
  std::uint32_t negative = fixed.negative;
  std::uint32_t millionths = written + 1 - 2 * negative;
  bool whole_degree =
      (negative & (written < 2)) | (!negative & (millionths == kMillion));
  if (whole_degree || millionths % 50 == 25) return std::nullopt;
  std::uint32_t thousandths = (millionths * 6 + 50) / 100;
  return PutDmmText<kGap, kDegreeWidth>(fixed.negative ? kSouth : kNorth,
                                        degrees, thousandths, room);
}

// Latitude or longitude DMM text of decimal-degree text: the hemisphere
// letters, the blanks after the letter (kGap, none or one) and the width of
// the degrees are constants of each, so that each has code of its own.
template <char kNorth, char kSouth, std::size_t kGap, std::size_t kDegreeWidth>
std::string_view PutDmmOfValue(double degrees_value, CoordinateText& room) {
  static_assert(kDegreeWidth == 2 || kDegreeWidth == 3);
  constexpr std::string_view kGapText = std::string_view(" ").substr(0, kGap);
  double x = degrees_value + kDmmShift;
  double whole = WholePart(x);
  double minutes = (x - whole) * 60.0;

  // The degrees as AppendFixed(whole, 0) writes them: "-" for a negative
  // value or negative zero, which picks the south, then the digits of the
  // integral magnitude.
  char hemisphere = std::signbit(whole) ? kSouth : kNorth;
  double magnitude = std::fabs(whole);

  // The usual case, degrees below 1000 padded to two or three digits and
  // minutes that one product rounds, is written straight into the room's
  // buffer: the minutes are then below 100 units, "MM.mmm" with no padding
  // to add.
  constexpr std::uint64_t kMinuteUnitsLimit = 100000;
  std::optional<std::uint64_t> units;
  if (magnitude < 1000.0 && (units = ShortUnits(std::fabs(minutes), 3)) &&
      *units < kMinuteUnitsLimit) {
    return PutDmmText<kGap, kDegreeWidth>(
        hemisphere, static_cast<std::uint32_t>(magnitude),
        static_cast<std::uint32_t>(*units), room);
  }

  // Any other case: the degrees and the minutes as AppendFixed writes
  // them, padded, in the room's string.
  std::string& out = room.spill;
  out.clear();
  out += hemisphere;
  out += kGapText;
  std::size_t degrees_at = out.size();
  AppendFixed(magnitude, 0, out);
  std::size_t degrees_length = out.size() - degrees_at;
  if (degrees_length < kDegreeWidth) {
    out.insert(degrees_at, kDegreeWidth - degrees_length, '0');
  }
  out += '~';
  std::size_t minutes_at = out.size();
  AppendFixed(std::fabs(minutes), 3, out);
  std::size_t minutes_length = out.size() - minutes_at;
  if (minutes_length < 6) out.insert(minutes_at, 6 - minutes_length, '0');
  return out;
}

// Latitude or longitude DMM text of decimal-degree text, as PutDmmOfValue
// writes it for the value that ParseNumber reads.
template <char kNorth, char kSouth, std::size_t kGap, std::size_t kDegreeWidth>
std::string_view PutDmm(std::string_view degrees_text, CoordinateText& room) {
  std::optional<FixedDegrees> fixed = ReadFixedDegrees(degrees_text);
  if (!fixed) {
    return PutDmmOfValue<kNorth, kSouth, kGap, kDegreeWidth>(
        ParseNumber(degrees_text), room);
  }
  if (std::optional<std::string_view> text =
          PutFixedDmm<kNorth, kSouth, kGap, kDegreeWidth>(*fixed, room)) {
    return *text;
  }
  return PutDmmOfValue<kNorth, kSouth, kGap, kDegreeWidth>(fixed->Value(),
                                                           room);
}

// Writes `value` with six decimals into `room`, as AppendFixed writes it,
// and returns a view of the text.
std::string_view PutSixDecimals(double value, CoordinateText& room) {
  static_assert(sizeof room.text >= kShortTextSize + 1);
  char* const end = std::end(room.text);
  // AppendFixed(value, 6), with the sign put in front of the short text
  // rather than appended on its own.
  char* start = WriteFixedShort(std::fabs(value), 6, end);
  if (start == nullptr) {
    room.spill.clear();
    AppendFixed(value, 6, room.spill);
    return room.spill;
  }
  if (std::signbit(value)) *--start = '-';
  return std::string_view(start, end - start);
}

// Any byte 0x00..0x20: what trimming takes off the ends of DMM text typed
// by hand, and what may stand between its letter and its degrees.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The parts of DMM text typed by hand.
struct HandTypedDmm {
  std::uint32_t degrees;
  // One or two digits, then optionally "." or "," and one or more digits.
  std::string_view minutes;
  // The minutes' whole part, and whether a digit after their point is not
  // 0: what the limits of a coordinate are tested on.
  std::uint32_t whole_minutes;
  bool fraction;
  bool negative;
};

// Returns the length of the run of digits of `text` from `pos`.
std::size_t DigitRun(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && DigitValue(text[end]) <= 9) ++end;
  return end - pos;
}

// Returns the length of the degree sign at `pos` of `text`: 1 for 0xB0 or
// 0xBA, the signs of Windows-1252, 2 for the same signs in UTF-8 (0xC2
// 0xB0, 0xC2 0xBA), 0 for anything else.
std::size_t DegreeSignLength(std::string_view text, std::size_t pos) {
  auto is_sign = [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte == 0xB0 || byte == 0xBA;
  };
  if (pos < text.size() && is_sign(text[pos])) return 1;
  if (pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xC2 &&
      is_sign(text[pos + 1])) {
    return 2;
  }
  return 0;
}

// Returns where the parting between the degrees and the minutes of DMM text
// typed by hand ends, when one begins at `pos` of `text`: one or more
// blanks, or "~" or a degree sign with any number of blanks before and
// after it. npos when none begins there.
std::size_t PartingEnd(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && IsBlankByte(text[end])) ++end;
  std::size_t sign =
      end < text.size() && text[end] == '~' ? 1 : DegreeSignLength(text, end);
  if (sign != 0) {
    end += sign;
    while (end < text.size() && IsBlankByte(text[end])) ++end;
  }
  return end > pos ? end : std::string_view::npos;
}

// Reads DMM text as it is typed by hand: with blanks trimmed at both ends,
// exactly the hemisphere letter (kNorth or kSouth, in either case), any
// number of blanks, one to kMostDegreeDigits degree digits, the parting
// (PartingEnd), one or two minute digits, then optionally "." or "," and
// one or more digits. Nothing for any other text.
template <char kNorth, char kSouth, std::size_t kMostDegreeDigits>
[[gnu::always_inline]] inline std::optional<HandTypedDmm> ReadHandTypedDmm(
    std::string_view dmm) {
  // A letter with 0x20 set is the lower-case letter: only 'N' and 'n' give
  // 'n', and so on.
  constexpr char kLowerNorth = kNorth | 0x20;
  constexpr char kLowerSouth = kSouth | 0x20;
  std::size_t first = 0;
  while (first < dmm.size() && IsBlankByte(dmm[first])) ++first;
  std::size_t last = dmm.size();
  while (last > first && IsBlankByte(dmm[last - 1])) --last;
  std::string_view text = dmm.substr(first, last - first);
  if (text.empty()) return std::nullopt;
  char letter = static_cast<char>(text[0] | 0x20);
  if (letter != kLowerNorth && letter != kLowerSouth) return std::nullopt;
  std::size_t pos = 1;
  while (pos < text.size() && IsBlankByte(text[pos])) ++pos;
  std::size_t degree_digits = DigitRun(text, pos);
  if (degree_digits < 1 || degree_digits > kMostDegreeDigits) {
    return std::nullopt;
  }
  std::uint32_t degrees = 0;
  for (std::size_t i = pos; i < pos + degree_digits; ++i) {
    degrees = degrees * 10 + DigitValue(text[i]);
  }
  pos = PartingEnd(text, pos + degree_digits);
  if (pos == std::string_view::npos) return std::nullopt;
  std::size_t minutes_start = pos;
  std::size_t minute_digits = DigitRun(text, pos);
  if (minute_digits < 1 || minute_digits > 2) return std::nullopt;
  std::uint32_t whole_minutes = DigitValue(text[pos]);
  if (minute_digits == 2) {
    whole_minutes = whole_minutes * 10 + DigitValue(text[pos + 1]);
  }
  pos += minute_digits;
  bool fraction = false;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    std::size_t decimals_end = ++pos;
    for (unsigned digit; decimals_end < text.size() &&
                         (digit = DigitValue(text[decimals_end])) <= 9;
         ++decimals_end) {
      fraction |= digit != 0;
    }
    if (decimals_end == pos) return std::nullopt;
    pos = decimals_end;
  }
  if (pos != text.size()) return std::nullopt;
  return HandTypedDmm{degrees, text.substr(minutes_start), whole_minutes,
                      fraction, letter == kLowerSouth};
}

// Whether DMM text typed by hand stays within a coordinate's limits: its
// minutes at most 60, and its value at most kLimit degrees.
template <std::uint32_t kLimit>
bool IsWithinLimits(const HandTypedDmm& dmm) {
  bool minutes_within =
      dmm.whole_minutes < 60 || (dmm.whole_minutes == 60 && !dmm.fraction);
  bool value_within =
      dmm.degrees < kLimit ||
      (dmm.degrees == kLimit && dmm.whole_minutes == 0 && !dmm.fraction);
  return minutes_within && value_within;
}

// The decimal degrees of DMM text typed by hand, worked out as for the
// written form: the minutes read as a number (a "," as the point), then
// minutes / 60 + degrees, negative for the south or west.
double HandTypedValue(const HandTypedDmm& dmm) {
  double minutes = 0.0;
  std::size_t comma = dmm.minutes.find(',');
  if (comma == std::string_view::npos) {
    minutes = ParseNumber(dmm.minutes);
  } else {
    std::string with_point(dmm.minutes);
    with_point[comma] = '.';
    minutes = ParseNumber(with_point);
  }
  double value = minutes / 60.0 + static_cast<double>(dmm.degrees);
  return dmm.negative ? -value : value;
}

// The length of the written form of DMM text, "N 40~25.080" or
// "W003~41.999": what follows it in a field is no part of the coordinate.
constexpr std::size_t kWrittenFormLength = 11;

// Whether what follows the written form of `dmm`, trimmed of blanks, is
// one letter of the hemisphere other than its own, in either case: "N
// 40~25.080S" and "S 40~25.080 n" say both, and are read as neither.
template <char kNorth, char kSouth>
bool ContradictsItsHemisphere(std::string_view dmm) {
  if (dmm.size() <= kWrittenFormLength) return false;
  std::string_view rest = dmm.substr(kWrittenFormLength);
  while (!rest.empty() && IsBlankByte(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && IsBlankByte(rest.back())) rest.remove_suffix(1);
  const char other = dmm[0] == kNorth ? kSouth : kNorth;
  return rest.size() == 1 && (rest[0] | 0x20) == (other | 0x20);
}

// Latitude or longitude decimal degrees of DMM text. Text that begins with
// the written form (the letter kNorth or kSouth, the blank of a latitude,
// kDegreesCount digits, "~", "MM.mmm") takes the degrees from
// `degrees_pos`, the minutes from 0-based 5 to 10 and its sign from its
// first letter alone: a note behind it ("N 39~28.010 SALIDA") is not read.
// Any text that is neither that nor typed by hand as ReadHandTypedDmm
// reads it is read from the same places and is negative with kSouth
// anywhere. With kReadableOnly, text that is not readable gives the empty
// text: readable is the text that begins with the written form, not
// followed by the other hemisphere's letter alone, or is typed by hand,
// with minutes of at most 60 and a value of at most kLimit degrees.
template <char kNorth, char kSouth, std::size_t kDegreesCount,
          std::uint32_t kLimit, bool kReadableOnly>
std::string_view PutDegrees(std::string_view dmm, std::size_t degrees_pos,
                            CoordinateText& room) {
  char* const end = std::end(room.text);
  std::optional<std::uint64_t> degree_digits =
      ReadFixedDigits<kDegreesCount, kDegreesCount>(dmm, degrees_pos);
  std::optional<std::uint64_t> minute_digits = ReadFixedDigits<6, 2>(dmm, 5);
  // With both groups of digits in place, the text is at least eleven bytes
  // long and only the letter, the blank and the "~" are left to test.
  bool written = degree_digits && minute_digits && dmm[4] == '~' &&
                 (dmm[0] == kNorth || dmm[0] == kSouth) &&
                 (kDegreesCount == 3 || dmm[1] == ' ');
  if (!written) {
    if (std::optional<HandTypedDmm> hand =
            ReadHandTypedDmm<kNorth, kSouth, kDegreesCount>(dmm)) {
      if (kReadableOnly && !IsWithinLimits<kLimit>(*hand)) return {};
      return PutSixDecimals(HandTypedValue(*hand), room);
    }
    if (kReadableOnly) return {};
  } else if (kReadableOnly && ContradictsItsHemisphere<kNorth, kSouth>(dmm)) {
    return {};
  }
  // The written form's sign is its letter's; other text is negative with
  // the south's letter anywhere.
  auto is_negative = [written, dmm] {
    return written ? dmm[0] == kSouth
                   : dmm.find(kSouth) != std::string_view::npos;
  };
  if (degree_digits && minute_digits) {
    // The value in millionths is degrees x 1000000 plus the thousandths of
    // a minute x 50 / 3, rounded: its fraction is 0, 1/3 or 2/3, never a
    // half, and the doubles below stay within 1e-6 of it, so they round to
    // the same integer.
    auto millionths = static_cast<std::uint32_t>(*degree_digits * 1000000 +
                                                 (*minute_digits * 50 + 1) / 3);
    // Written text is readable with at most 60 minutes and kLimit degrees,
    // 60000 thousandths of a minute and kLimit x 1000000 millionths: the
    // thousandths of those 60 minutes give 1000000 millionths, and fewer
    // give fewer.
    if (kReadableOnly &&
        (*minute_digits > 60000 || millionths > kLimit * 1000000)) {
      return {};
    }
    if (millionths < kShortLimit) {
      bool negative = is_negative();
      char* start = WriteMillionths(millionths, end);
      // The "-" is always written and kept only when negative: the sign
      // changes from line to line as often as not.
      start[-1] = '-';
      start -= negative;
      return std::string_view(start, end - start);
    }
  }
  double degrees =
      degree_digits
          ? FixedFormValue<kDegreesCount, kDegreesCount>(*degree_digits)
          : ParseNumber(Slice(dmm, degrees_pos, kDegreesCount));
  double minutes = minute_digits ? FixedFormValue<6, 2>(*minute_digits)
                                 : ParseNumber(Slice(dmm, 5, 6));
  double value = minutes / 60.0 + degrees;
  if (is_negative()) value = -value;
  return PutSixDecimals(value, room);
}

}  // namespace

std::string_view LatToDmm(std::string_view degrees, CoordinateText& room) {
  return PutDmm<'N', 'S', 1, 2>(degrees, room);
}

std::string_view LonToDmm(std::string_view degrees, CoordinateText& room) {
  return PutDmm<'E', 'W', 0, 3>(degrees, room);
}

namespace {

// A zero is written without a sign: "S 00~00.000" and "W000~00.000" give
// "0.000000", as their north and east forms do, so that a waypoint file
// reads the same after another trip through a record file.
std::string_view WithoutSignOfZero(std::string_view degrees) {
  constexpr std::string_view kNegativeZero = "-0.000000";
  return degrees == kNegativeZero ? degrees.substr(1) : degrees;
}

}  // namespace

std::string_view DmmToLat(std::string_view dmm, CoordinateText& room) {
  return WithoutSignOfZero(PutDegrees<'N', 'S', 2, 90, false>(dmm, 2, room));
}

std::string_view DmmToLon(std::string_view dmm, CoordinateText& room) {
  return WithoutSignOfZero(PutDegrees<'E', 'W', 3, 180, false>(dmm, 1, room));
}

std::string_view ReadableDmmToLat(std::string_view dmm, CoordinateText& room) {
  return WithoutSignOfZero(PutDegrees<'N', 'S', 2, 90, true>(dmm, 2, room));
}

std::string_view ReadableDmmToLon(std::string_view dmm, CoordinateText& room) {
  return WithoutSignOfZero(PutDegrees<'E', 'W', 3, 180, true>(dmm, 1, room));
}

std::string_view FormatSixDecimals(double value, CoordinateText& room) {
  return PutSixDecimals(value, room);
}

namespace {

using Reading = WaypointDegreesReading;

// The degree sign of Windows-1252, 0xB0 or 0xBA. A UTF-8 input reaches
// the passes already read as Windows-1252, its signs as these bytes.
bool IsDegreeSign(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte == 0xB0 || byte == 0xBA;
}

// Returns `pos` moved past the blanks (bytes 0x00..0x20) of `text` there.
std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlankByte(text[pos])) ++pos;
  return pos;
}

// The end of an unsigned decimal number at `pos` of `text`: digits, an
// optional point and digits, at least one digit in all, and, with
// `exponent`, an optional "e" or "E", optional sign and digits. `pos` when
// no number starts there.
std::size_t NumberEnd(std::string_view text, std::size_t pos, bool exponent) {
  std::size_t end = pos + DigitRun(text, pos);
  std::size_t digits = end - pos;
  if (end < text.size() && text[end] == '.') {
    const std::size_t decimals = DigitRun(text, end + 1);
    digits += decimals;
    end += 1 + decimals;
  }
  if (digits == 0) return pos;
  if (exponent && end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t at = end + 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent_digits = DigitRun(text, at);
    if (exponent_digits > 0) end = at + exponent_digits;
  }
  return end;
}

// The value of degrees, minutes and optionally seconds typed by hand in
// `body` (no sign, no letter): whole degrees, the parting (blanks, or the
// degree sign with blanks around it), the minutes (whole when seconds
// follow) and optionally "'", then the seconds, parted by blanks or "'",
// and optionally '"'. Nothing when `body` is not of that form or its
// minutes or seconds are not below 60.
std::optional<double> DegreesMinutesSeconds(std::string_view body) {
  const std::size_t degrees_end = DigitRun(body, 0);
  if (degrees_end == 0) return std::nullopt;
  std::size_t pos = SkipBlanks(body, degrees_end);
  if (pos < body.size() && IsDegreeSign(body[pos])) {
    pos = SkipBlanks(body, pos + 1);
  }
  if (pos == degrees_end) return std::nullopt;
  const std::size_t minutes_at = pos;
  const std::size_t minutes_end = NumberEnd(body, minutes_at, false);
  if (minutes_end == minutes_at || DigitValue(body[minutes_at]) > 9) {
    return std::nullopt;
  }
  const double minutes =
      ParseNumber(body.substr(minutes_at, minutes_end - minutes_at));
  pos = SkipBlanks(body, minutes_end);
  if (pos < body.size() && body[pos] == '\'') pos = SkipBlanks(body, pos + 1);
  double seconds = 0.0;
  if (pos < body.size()) {
    // Seconds follow whole minutes, parted from them.
    const bool whole_minutes =
        DigitRun(body, minutes_at) == minutes_end - minutes_at;
    const std::size_t seconds_at = pos;
    const std::size_t seconds_end = NumberEnd(body, seconds_at, false);
    if (!whole_minutes || seconds_at == minutes_end ||
        seconds_end == seconds_at || DigitValue(body[seconds_at]) > 9) {
      return std::nullopt;
    }
    seconds = ParseNumber(body.substr(seconds_at, seconds_end - seconds_at));
    pos = SkipBlanks(body, seconds_end);
    if (pos < body.size() && body[pos] == '"') pos = SkipBlanks(body, pos + 1);
    if (pos != body.size() || !(seconds < 60.0)) return std::nullopt;
  }
  if (!(minutes < 60.0)) return std::nullopt;
  const double degrees = ParseNumber(body.substr(0, degrees_end));
  return (minutes + seconds / 60.0) / 60.0 + degrees;
}

// Reads a waypoint coordinate typed in any way but the writers' form, as
// ReadWaypointLatitude says; kPositive and kNegative are the axis's
// hemisphere letters, kLimit its limit. Kept out of line: programs write
// the writers' form.
template <char kPositive, char kNegative, std::uint32_t kLimit>
[[gnu::noinline]] WaypointDegrees ReadTypedDegrees(std::string_view field,
                                                   CoordinateText& room) {
  constexpr WaypointDegrees kUnreadable{Reading::kUnreadable, {}};
  std::size_t first = SkipBlanks(field, 0);
  std::size_t last = field.size();
  while (last > first && IsBlankByte(field[last - 1])) --last;
  std::string_view text = field.substr(first, last - first);
  if (text.empty()) return {Reading::kEmpty, {}};

  // A hemisphere letter, of either axis, in front or behind.
  auto letter_of = [](char c) -> char {
    const char lower = static_cast<char>(c | 0x20);
    return lower == 'n' || lower == 's' || lower == 'e' || lower == 'w' ? lower
                                                                        : '\0';
  };
  char letter = letter_of(text.front());
  if (letter != '\0') {
    text = text.substr(SkipBlanks(text, 1));
  } else if ((letter = letter_of(text.back())) != '\0') {
    text.remove_suffix(1);
    while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  }
  constexpr char kLowerPositive = kPositive | 0x20;
  constexpr char kLowerNegative = kNegative | 0x20;
  if (letter != '\0' && letter != kLowerPositive && letter != kLowerNegative) {
    return kUnreadable;
  }
  // A sign, which the letter must not contradict.
  char sign = '\0';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    sign = text.front();
    text.remove_prefix(1);
  }
  if (letter != '\0' && sign != '\0' &&
      (sign == '-') != (letter == kLowerNegative)) {
    return kUnreadable;
  }
  const bool negative = sign == '-' || letter == kLowerNegative;

  // A plain number, perhaps with the degree sign behind it.
  const std::size_t number_end = NumberEnd(text, 0, true);
  if (number_end > 0) {
    std::size_t rest = SkipBlanks(text, number_end);
    if (rest < text.size() && IsDegreeSign(text[rest])) ++rest;
    if (rest == text.size()) {
      const std::string_view number = text.substr(0, number_end);
      if (!(ParseNumber(number) <= kLimit)) return {Reading::kOutOfRange, {}};
      // The number is written as it stands, behind "-" when negative: the
      // value is read from it as from a plain decimal number.
      if (letter == '\0' && number_end == text.size()) {
        return {Reading::kRead, field.substr(first, last - first)};
      }
      if (number.size() + 1 <= sizeof room.text) {
        char* p = room.text;
        if (negative) *p++ = '-';
        std::memcpy(p, number.data(), number.size());
        return {Reading::kRead,
                std::string_view(room.text, p + number.size() - room.text)};
      }
      room.spill.clear();
      if (negative) room.spill += '-';
      room.spill += number;
      return {Reading::kRead, room.spill};
    }
  }

  std::optional<double> value = DegreesMinutesSeconds(text);
  if (!value) return kUnreadable;
  if (!(*value <= kLimit)) return {Reading::kOutOfRange, {}};
  // Seventeen decimals keep the value: ParseNumber reads it back.
  room.spill.clear();
  AppendFixed(negative ? -*value : *value, 17, room.spill);
  return {Reading::kRead, room.spill};
}

// The writers' form read at once ("-3.560833"), any other text by
// ReadTypedDegrees.
template <char kPositive, char kNegative, std::uint32_t kLimit>
WaypointDegrees ReadWaypointDegrees(std::string_view field,
                                    CoordinateText& room) {
  if (std::optional<FixedDegrees> fixed = ReadFixedDegrees(field)) {
    if (fixed->millionths <= kLimit * 1000000) return {Reading::kRead, field};
    return {Reading::kOutOfRange, {}};
  }
  return ReadTypedDegrees<kPositive, kNegative, kLimit>(field, room);
}

}  // namespace

WaypointDegrees ReadWaypointLatitude(std::string_view field,
                                     CoordinateText& room) {
  return ReadWaypointDegrees<'N', 'S', 90>(field, room);
}

WaypointDegrees ReadWaypointLongitude(std::string_view field,
                                      CoordinateText& room) {
  return ReadWaypointDegrees<'E', 'W', 180>(field, room);
}

}  // namespace corvane
