#include "general/bytesearch.h"

namespace corvane {

namespace {

constexpr std::size_t kBlock = sizeof(ByteBlock);

// The line-end bytes of the sixteen bytes from `p`, one bit each.
unsigned LineEndMask(const char* p) {
  ByteBlock block = LoadBlock(p);
  return MaskOf((block == '\r') | (block == '\n'));
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::size_t FindLastLineEnd(std::string_view text) {
  const char* const data = text.data();
  std::size_t i = text.size();
  for (; i >= kBlock; i -= kBlock) {
    if (unsigned mask = LineEndMask(data + i - kBlock)) {
      return i - kBlock +
             (31 - static_cast<std::size_t>(std::countl_zero(mask)));
    }
  }
  while (i > 0) {
    --i;
    if (IsLineEnd(data[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace corvane
