// tests/plain_rules.h: rules of the program written the plain way, byte by
// byte from the text's ends, for the tests and fuzz targets to check the
// program's own one-pass ways against.
#ifndef TESTS_PLAIN_RULES_H_
#define TESTS_PLAIN_RULES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Where `bytes` end as an input, worked out from their end: at the first
// Ctrl-Z behind the last byte that is neither Ctrl-Z, CR nor LF, or at
// their end when no Ctrl-Z stands there.
inline std::size_t InputEndOf(std::string_view bytes) {
  std::size_t text_end = bytes.find_last_not_of("\x1A\r\n");
  text_end = text_end == std::string_view::npos ? 0 : text_end + 1;
  std::size_t ctrl_z = bytes.find('\x1A', text_end);
  return ctrl_z == std::string_view::npos ? bytes.size() : ctrl_z;
}

// The text of a record line that holds its fields: in front of its first
// "//|", less the blanks (bytes 0 to 32) at its end; the whole line when it
// has no "//|".
inline std::string_view RecordFieldText(std::string_view line) {
  std::size_t end = line.find("//|");
  if (end == std::string_view::npos) return line;
  while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 0x20) --end;
  return line.substr(0, end);
}

// True when `text` begins with DMM text as the writers write it: "N" or
// "S", a blank, two digits (a latitude), or "E" or "W" and three digits (a
// longitude), then "~", two digits, "." and three digits.
inline bool BeginsWithWrittenDmm(std::string_view text, bool longitude) {
  std::string_view form = longitude ? "W999~99.999" : "S 99~99.999";
  if (text.size() < form.size()) return false;
  bool letter = longitude ? text[0] == 'E' || text[0] == 'W'
                          : text[0] == 'N' || text[0] == 'S';
  if (!letter) return false;
  for (std::size_t i = 1; i < form.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == '9' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

// The parts of DMM text typed by hand.
struct PlainHandTypedDmm {
  std::string_view degrees;        // the degree digits
  std::string_view whole_minutes;  // one or two digits
  std::string_view decimals;       // behind "." or ","; empty without
  bool negative;                   // the letter is of the south or west
};

// Reads `text` as DMM text typed by hand, when, trimmed of bytes
// 0x00..0x20, it is exactly a hemisphere letter in either case, such
// bytes, one or two degree digits (one to three for a longitude), the
// parting, one or two minute digits, and optionally "." or "," and digits.
// The parting is one or more such bytes, or "~" or a degree sign (0xB0,
// 0xBA, or 0xC2 0xB0 or 0xC2 0xBA, as UTF-8 writes them) with any number of
// such bytes before and after it.
inline std::optional<PlainHandTypedDmm> ReadPlainHandTypedDmm(
    std::string_view text, bool longitude) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  auto digits = [&text](std::size_t from) {
    std::size_t to = from;
    while (to < text.size() && text[to] >= '0' && text[to] <= '9') ++to;
    return to;
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string_view letters = longitude ? "EWew" : "NSns";
  std::size_t letter = letters.find(text[0]);
  if (letter == std::string_view::npos) return std::nullopt;
  PlainHandTypedDmm dmm;
  dmm.negative = letter % 2 == 1;
  std::size_t i = 1;
  while (i < text.size() && blank(text[i])) ++i;
  std::size_t end = digits(i);
  if (end == i || end - i > (longitude ? 3u : 2u)) return std::nullopt;
  dmm.degrees = text.substr(i, end - i);
  i = end;
  std::size_t parting = i;
  while (i < text.size() && blank(text[i])) ++i;
  std::string_view rest = text.substr(i);
  for (std::string_view sign : {"~", "\xB0", "\xBA", "\xC2\xB0", "\xC2\xBA"}) {
    if (rest.substr(0, sign.size()) == sign) {
      i += sign.size();
      while (i < text.size() && blank(text[i])) ++i;
      break;
    }
  }
  if (i == parting) return std::nullopt;
  end = digits(i);
  if (end == i || end - i > 2) return std::nullopt;
  dmm.whole_minutes = text.substr(i, end - i);
  i = end;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    end = digits(i + 1);
    if (end == i + 1) return std::nullopt;
    dmm.decimals = text.substr(i + 1, end - i - 1);
    i = end;
  }
  if (i != text.size()) return std::nullopt;
  return dmm;
}

// Whether the written form at the start of `text` is followed, blanks
// aside, by nothing but the letter of the other hemisphere, in either case.
inline bool WrittenDmmContradictsItself(std::string_view text) {
  std::string_view rest = text.substr(11);
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
  if (rest.size() != 1) return false;
  std::string_view other;
  switch (text[0]) {
    case 'N':
      other = "Ss";
      break;
    case 'S':
      other = "Nn";
      break;
    case 'E':
      other = "Ww";
      break;
    case 'W':
      other = "Ee";
      break;
  }
  return other.find(rest[0]) != std::string_view::npos;
}

// Whether DMM text is read as meant: it begins with the written form not
// followed by the other hemisphere's letter alone, or it is typed by hand;
// and its minutes are at most 60 and its value at most 90 degrees
// (longitude 180), taken from the digits that are read (the written form's
// fixed places, or every digit typed by hand).
inline bool IsPlainReadableDmm(std::string_view text, bool longitude) {
  auto number = [](std::string_view digits) {
    unsigned long value = 0;
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
  };
  const unsigned long limit = longitude ? 180 : 90;
  unsigned long degrees = 0;
  unsigned long whole_minutes = 0;
  bool fraction = false;
  if (BeginsWithWrittenDmm(text, longitude)) {
    if (WrittenDmmContradictsItself(text)) return false;
    degrees = number(longitude ? text.substr(1, 3) : text.substr(2, 2));
    whole_minutes = number(text.substr(5, 2));
    fraction = text.substr(8, 3) != "000";
  } else if (std::optional<PlainHandTypedDmm> dmm =
                 ReadPlainHandTypedDmm(text, longitude)) {
    degrees = number(dmm->degrees);
    whole_minutes = number(dmm->whole_minutes);
    fraction = dmm->decimals.find_first_not_of('0') != std::string_view::npos;
  } else {
    return false;
  }
  bool minutes_within =
      whole_minutes < 60 || (whole_minutes == 60 && !fraction);
  bool value_within =
      degrees < limit || (degrees == limit && whole_minutes == 0 && !fraction);
  return minutes_within && value_within;
}

// The characters of the Windows-1252 bytes 0x80..0x9F, in order; the five
// places that it leaves free hold the C1 controls of the same number.
inline constexpr char32_t kPlainWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The character of the Windows-1252 byte `c`.
inline char32_t PlainCharacterOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte < 0xA0 ? kPlainWindows1252High[byte - 0x80]
                                     : char32_t{byte};
}

// `text`, Windows-1252, written as UTF-8.
inline std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    const char32_t code = PlainCharacterOf(c);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// A UTF-8 character: its value and how many bytes it takes; 0 bytes when
// none begins where it was looked for.
struct PlainUtf8Character {
  char32_t code;
  std::size_t length;
};

// The character that begins at `at` in `text`: a lead byte, as many
// continuation bytes (0x80..0xBF) as it calls for, and a value that only
// this many bytes can write (no overlong form), no surrogate, at most
// U+10FFFF.
inline PlainUtf8Character PlainUtf8At(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead < 0x80) length = 1;
  if (lead >= 0xC0 && lead < 0xE0) length = 2;
  if (lead >= 0xE0 && lead < 0xF0) length = 3;
  if (lead >= 0xF0 && lead < 0xF8) length = 4;
  if (length == 0 || text.size() - at < length) return {0, 0};
  char32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if ((byte & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (byte & 0x3Fu);
  }
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return {0, 0};
  }
  return {code, length};
}

// True when `text` is UTF-8 through to its end with at least one
// character of two bytes or more.
inline bool IsPlainMultibyteUtf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t at = 0; at < text.size();) {
    PlainUtf8Character character = PlainUtf8At(text, at);
    if (character.length == 0) return false;
    multibyte = multibyte || character.length > 1;
    at += character.length;
  }
  return multibyte;
}

// `text` read as UTF-8 into Windows-1252: each character as the byte that
// has it, '?' when none has; a byte that begins no character as it is.
inline std::string PlainUtf8ToWindows1252(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    PlainUtf8Character character = PlainUtf8At(text, at);
    if (character.length == 0) {
      out += text[at++];
      continue;
    }
    at += character.length;
    char byte = '?';
    for (unsigned b = 0; b < 256; ++b) {
      if (PlainCharacterOf(static_cast<char>(b)) == character.code) {
        byte = static_cast<char>(b);
      }
    }
    out += byte;
  }
  return out;
}

}  // namespace corvane

#endif  // TESTS_PLAIN_RULES_H_
