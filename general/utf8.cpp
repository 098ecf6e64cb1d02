#include "general/utf8.h"

#include <bit>
#include <cstdint>
#include <string>

#include "general/bytesearch.h"

namespace corvane {

namespace {

// The place of the first byte from 0x80 up at or after `i` in
// `bytes[0..size)`, or `size`. Text is mostly ASCII: it is passed over
// sixty-four bytes a step, four blocks at once.
std::size_t SkipAscii(const unsigned char* bytes, std::size_t i,
                      std::size_t size) {
  const char* const text = reinterpret_cast<const char*>(bytes);
  auto high = [](ByteBlock block) {
    return MaskOf((block & static_cast<char>(0x80)) != 0);
  };
  for (; i + 64 <= size; i += 64) {
    const char* p = text + i;
    if (high(LoadBlock(p) | LoadBlock(p + 16) | LoadBlock(p + 32) |
             LoadBlock(p + 48))) {
      break;
    }
  }
  for (; i + 16 <= size; i += 16) {
    if (unsigned mask = high(LoadBlock(text + i))) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  while (i < size && bytes[i] < 0x80) ++i;
  return i;
}

// What a byte from 0x80 up begins: how many continuation bytes follow it
// and the range of the first of them; `needed` is 0 for a byte that
// begins no character (a continuation byte, or 0xC0, 0xC1 and 0xF5..0xFF,
// which only overlong forms and values past U+10FFFF would use).
struct Lead {
  unsigned char needed;
  unsigned char low;
  unsigned char high;
};

Lead LeadOf(unsigned char byte) {
  if (byte < 0xC2) return {0, 0, 0};
  if (byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};  // no overlong form
  if (byte == 0xED) return {2, 0x80, 0x9F};  // no surrogate
  if (byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};  // no overlong form
  if (byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

// The payload bits of a lead byte that `needed` continuation bytes follow.
unsigned LeadBits(unsigned char byte, unsigned needed) {
  return byte & (0x7Fu >> (needed + 1));
}

}  // namespace

void CheckUtf8(Utf8Check& check, std::string_view piece) {
  if (!check.valid) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  std::size_t i = 0;
  while (i < size) {
    if (check.needed == 0) {
      i = SkipAscii(bytes, i, size);
      if (i == size) break;
      Lead lead = LeadOf(bytes[i++]);
      if (lead.needed == 0) {
        check.valid = false;
        return;
      }
      check.multibyte = true;
      check.needed = lead.needed;
      check.low = lead.low;
      check.high = lead.high;
      continue;
    }
    unsigned char byte = bytes[i++];
    if (byte < check.low || byte > check.high) {
      check.valid = false;
      return;
    }
    --check.needed;
    check.low = 0x80;
    check.high = 0xBF;
  }
}

bool IsMultibyteUtf8(const Utf8Check& check) {
  return check.valid && check.needed == 0 && check.multibyte;
}

// The characters of the Windows-1252 bytes 0x80..0x9F, in order.
constexpr char32_t kHighCharacters[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char Windows1252ByteOf(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighCharacters[i] == code_point) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::size_t Utf8ToWindows1252(char* text, std::size_t size) {
  std::uint64_t unmapped = 0;
  return Utf8ToWindows1252(text, size, unmapped);
}

std::size_t Utf8ToWindows1252(char* text, std::size_t size,
                              std::uint64_t& unmapped) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  std::size_t from = SkipAscii(bytes, 0, size);
  std::size_t to = from;
  while (from < size) {
    const unsigned char byte = bytes[from];
    if (byte < 0x80) {
      bytes[to++] = byte;
      ++from;
      continue;
    }
    const Lead lead = LeadOf(byte);
    bool complete = lead.needed > 0 && lead.needed < size - from;
    if (complete) {
      const unsigned char second = bytes[from + 1];
      complete = second >= lead.low && second <= lead.high;
      for (unsigned k = 2; complete && k <= lead.needed; ++k) {
        complete = bytes[from + k] >= 0x80 && bytes[from + k] <= 0xBF;
      }
    }
    if (!complete) {
      // Kept as it is; the reading goes on with the next byte.
      bytes[to++] = byte;
      ++from;
      continue;
    }
    char32_t code_point = LeadBits(byte, lead.needed);
    for (unsigned k = 1; k <= lead.needed; ++k) {
      code_point = (code_point << 6) | (bytes[from + k] & 0x3Fu);
    }
    const char converted = Windows1252ByteOf(code_point);
    // Every character here is from U+0080 up: a '?' stands for one that
    // Windows-1252 lacks.
    unmapped += converted == '?';
    bytes[to++] = static_cast<unsigned char>(converted);
    from += lead.needed + 1u;
  }
  return to;
}

char32_t CharacterOfWindows1252(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (value >= 0x80 && value < 0xA0) return kHighCharacters[value - 0x80];
  return value;
}

std::string Windows1252AsUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char byte : text) {
    const char32_t c = CharacterOfWindows1252(byte);
    if (c < 0x80) {
      utf8 += byte;
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Every character of Windows-1252 is below U+10000.
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

std::size_t MultibyteUtf8Length(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (text.empty()) return 0;
  const Lead lead = LeadOf(bytes[0]);
  if (lead.needed == 0 || lead.needed >= text.size()) return 0;
  if (bytes[1] < lead.low || bytes[1] > lead.high) return 0;
  for (unsigned k = 2; k <= lead.needed; ++k) {
    if (bytes[k] < 0x80 || bytes[k] > 0xBF) return 0;
  }
  return lead.needed + 1u;
}

std::string Windows1252AsUtf8KeepingUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::string utf8;
  utf8.reserve(size);
  std::size_t i = 0;
  while (i < size) {
    const std::size_t ascii = SkipAscii(bytes, i, size);
    utf8.append(text.data() + i, ascii - i);
    i = ascii;
    if (i == size) break;
    if (const std::size_t length = MultibyteUtf8Length(text.substr(i))) {
      utf8.append(text.data() + i, length);
      i += length;
    } else {
      utf8 += Windows1252AsUtf8(text.substr(i, 1));
      ++i;
    }
  }
  return utf8;
}

std::u16string Windows1252AsUtf16(std::string_view text) {
  std::u16string utf16;
  utf16.reserve(text.size());
  for (char byte : text) {
    utf16 += static_cast<char16_t>(CharacterOfWindows1252(byte));
  }
  return utf16;
}

}  // namespace corvane
