// fuzz/fuzz_check.h: the check that ends a fuzz run with a crash report.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace corvane {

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

}  // namespace corvane

#endif  // FUZZ_FUZZ_CHECK_H_
