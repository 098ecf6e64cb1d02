#include "general/bytesearch.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sixteen bytes at a time, with the vector types of GCC and Clang (SSE2 on
// x86-64, plain code elsewhere).
using Block = char __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Block);

Block LoadBlock(const char* p) {
  Block block;
  std::memcpy(&block, p, sizeof block);
  return block;
}

// One bit per byte of `matches`, the first the lowest, set where it is set.
unsigned MaskOf(Block matches) {
#if defined(__SSE2__)
  __m128i bytes;
  std::memcpy(&bytes, &matches, sizeof bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    mask |= (static_cast<unsigned>(matches[i]) & 1u) << i;
  }
  return mask;
#endif
}

// The line-end bytes of the sixteen bytes from `p`, one bit each.
unsigned LineEndMask(const char* p) {
  Block block = LoadBlock(p);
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
