// fuzz/fuzz_check.h: the check that ends a fuzz run with a crash report,
// and the plain forms of the rules that the targets check against.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Aborts, naming the broken property, when `condition` is false; libFuzzer
// then saves the input as a crash.
#define FUZZ_CHECK(condition)                                                  \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
                   #condition);                                                \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

// The text of a record line that holds its fields: in front of its first
// "//|", less the blanks (bytes 0 to 32) at its end; the whole line when it
// has no "//|".
inline std::string_view RecordFieldText(std::string_view line) {
  std::size_t end = line.find("//|");
  if (end == std::string_view::npos) return line;
  while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 0x20) --end;
  return line.substr(0, end);
}

#endif  // FUZZ_FUZZ_CHECK_H_
