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

std::size_t FindLineEnd(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    if (unsigned mask = LineEndMask(data + i)) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  if (i == size) return size;
  if (size >= kBlock) {
    // The last bytes, fewer than a block, from the block that ends the
    // text; the bytes it shares with the block before are shifted out.
    const std::size_t start = size - kBlock;
    unsigned mask = LineEndMask(data + start) >> (i - start);
    return mask != 0 ? i + static_cast<std::size_t>(std::countr_zero(mask))
                     : size;
  }
  for (; i < size; ++i) {
    if (IsLineEnd(data[i])) return i;
  }
  return size;
}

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
