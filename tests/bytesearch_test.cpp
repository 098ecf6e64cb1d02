#include "general/bytesearch.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {

TEST(FindLastLineEnd, FindsTheLastCrOrLf) {
  const struct {
    std::string text;
    std::size_t last;
  } kCases[] = {
      {"", std::string::npos},
      {"abc", std::string::npos},
      {"a\rb\nc", 3},
      {"\n", 0},
      {std::string("a\0\r", 3), 2},
      {std::string(40, 'x') + "\r\n" + std::string(20, 'y'), 41},
      {"\x8D\x8A\x0C\x1A", std::string::npos},  // no other byte counts
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(FindLastLineEnd(c.text), c.last);
  }
}

// One line end, or two, at every place of texts around the size of the
// blocks the search takes.
TEST(FindLastLineEnd, FindsEveryPlaceInTextsOfEverySize) {
  for (std::size_t size = 1; size <= 70; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (char end : {'\r', '\n'}) {
        std::string text(size, 'a');
        text[at] = end;
        SCOPED_TRACE(::testing::Message() << size << " " << at);
        EXPECT_EQ(FindLastLineEnd(text), at);
        text[size - 1 - (size - 1 - at) / 2] = '\n';
        EXPECT_EQ(FindLastLineEnd(text), size - 1 - (size - 1 - at) / 2);
      }
    }
  }
}

}  // namespace corvane
