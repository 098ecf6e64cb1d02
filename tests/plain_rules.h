// tests/plain_rules.h: rules of the program written the plain way, byte by
// byte from the text's ends, for the tests and fuzz targets to check the
// program's own one-pass ways against.
#ifndef TESTS_PLAIN_RULES_H_
#define TESTS_PLAIN_RULES_H_

#include <cstddef>
#include <string_view>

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

#endif  // TESTS_PLAIN_RULES_H_
