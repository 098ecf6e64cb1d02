// general/bytesearch.h: searches of byte texts that look at many bytes a
// step. Blocks of sixteen bytes are compared with a byte at once and give
// one bit per byte (a mask); on them rest the searches for pairs of bytes a
// given distance apart, the masks of a few bytes in words of sixty-four, and
// the first and last line-end byte of a text. They find bytes; what the
// bytes mean is their callers' business.
#ifndef GENERAL_BYTESEARCH_H_
#define GENERAL_BYTESEARCH_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

// Sixteen bytes compared at once, with the vector types of GCC and Clang
// (SSE2 on x86-64, plain code elsewhere).
using ByteBlock = char __attribute__((vector_size(16)));

// The sixteen bytes from `p`.
inline ByteBlock LoadBlock(const char* p) {
  ByteBlock block;
  std::memcpy(&block, p, sizeof block);
  return block;
}

// The sixteen bytes from `p`, each 0xFF where the byte is `first` and the
// byte `gap` further on is `second`, 0x00 elsewhere.
inline ByteBlock PairBlock(const char* p, char first, std::size_t gap,
                           char second) {
  return (LoadBlock(p) == first) & (LoadBlock(p + gap) == second);
}

// One bit per byte of `matches`, the first the lowest, set where it is set.
inline unsigned MaskOf(ByteBlock matches) {
#if defined(__SSE2__)
  // One bit per byte in a single instruction.
  __m128i bytes;
  std::memcpy(&bytes, &matches, sizeof bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < sizeof(ByteBlock); ++i) {
    mask |= (static_cast<unsigned>(matches[i]) & 1u) << i;
  }
  return mask;
#endif
}

// One bit per byte of the sixteen from `p`: PairByteBlock as a mask.
inline unsigned PairMask(const char* p, char first, std::size_t gap,
                         char second) {
  return MaskOf(PairBlock(p, first, gap, second));
}

// The start of the first group of four blocks from `i` on in `text` where
// some byte has `kByte` one and two bytes after it, tested a group at a
// time, or the first start from which fewer than four blocks (and three
// bytes) are left. Where such bytes are rare, the groups are passed over
// with two comparisons a block.
template <char kByte>
std::size_t SkipGroupsWithoutTwo(std::string_view text, std::size_t i) {
  constexpr std::size_t kGroup = 4 * sizeof(ByteBlock);
  constexpr std::size_t kReach = 3;  // the bytes looked at past a start
  const char* const data = text.data();
  auto may_start = [](const char* p) -> ByteBlock {
    return (LoadBlock(p + 1) == kByte) & (LoadBlock(p + 2) == kByte);
  };
  for (; i + kReach + kGroup <= text.size(); i += kGroup) {
    const char* p = data + i;
    ByteBlock any = may_start(p) | may_start(p + 16) | may_start(p + 32) |
                    may_start(p + 48);
    if (MaskOf(any) != 0) break;
  }
  return i;
}

// Calls `visit(start, mask)` for the pairs of `text` (`first`, and `gap`
// bytes further on, `second`) a block at a time, in order, until `visit`
// returns false: bit b of `mask` is set when a pair starts at start + b.
// Every start is in exactly one mask.
// With a `kSkip`, which returns the start of the next group of four blocks
// that may hold a pair (as SkipGroupsWithoutTwo does), the groups before it
// are passed over first.
using GroupSkip = std::size_t (*)(std::string_view text, std::size_t i);
template <GroupSkip kSkip = nullptr, typename Visit>
void ForEachPairMask(std::string_view text, char first, std::size_t gap,
                     char second, Visit visit) {
  constexpr std::size_t kBlock = sizeof(ByteBlock);
  const std::size_t size = text.size();
  const char* const data = text.data();
  if (size < gap + kBlock) {
    unsigned mask = 0;
    for (std::size_t i = 0; i + gap < size; ++i) {
      mask |= static_cast<unsigned>(data[i] == first && data[i + gap] == second)
              << i;
    }
    if (mask != 0) visit(std::size_t{0}, mask);
    return;
  }
  std::size_t i = 0;
  std::size_t group_end = 0;  // the end of the group found by the last skip
  for (; i + gap + kBlock <= size; i += kBlock) {
    if constexpr (kSkip != nullptr) {
      if (i >= group_end) {
        i = kSkip(text, i);
        group_end = i + 4 * kBlock;
        if (i + gap + kBlock > size) break;
      }
    }
    unsigned mask = PairMask(data + i, first, gap, second);
    if (mask != 0 && !visit(i, mask)) return;
  }
  // The last starts, fewer than a block, are taken from one more block that
  // ends with the text; the starts that it shares with the block before are
  // dropped by a shift.
  if (i + gap < size) {
    std::size_t start = size - gap - kBlock;
    unsigned mask =
        PairMask(data + start, first, gap, second) & (~0u << (i - start));
    if (mask != 0) visit(start, mask);
  }
}

// Calls `visit(i)` for each index i at which `text` holds `first` and, `gap`
// bytes further on, `second`, in order, until `visit` returns false.
// With a `kSkip`, as ForEachPairMask.
template <GroupSkip kSkip = nullptr, typename Visit>
void ForEachPair(std::string_view text, char first, std::size_t gap,
                 char second, Visit visit) {
  ForEachPairMask<kSkip>(text, first, gap, second,
                         [&](std::size_t start, unsigned mask) {
                           for (; mask != 0; mask &= mask - 1) {
                             if (!visit(start + std::countr_zero(mask)))
                               return false;
                           }
                           return true;
                         });
}

// The bytes of a word: a line is taken a word at a time where the masks
// of a few bytes are wanted at once.
inline constexpr std::size_t kWordSize = 64;

// The place of the lowest set bit of `bits`, which is not 0.
inline std::size_t LowestBit(std::uint64_t bits) {
  return static_cast<std::size_t>(std::countr_zero(bits));
}

// The masks of `bytes` in word `w` of `text`, the sixty-four bytes from
// 64w on, or those of them that the text holds: bit i is set when byte
// 64w + i is the byte looked for. Found sixteen bytes at a time; the last
// word of a text of at least sixty-four bytes is read as the sixty-four
// bytes that end the text, a shorter text from a copy padded with zeros.
// A word's bits are taken a loop per word rather than per block, which
// leaves fewer loop ends for the processor to mispredict.
template <std::size_t kCount>
[[gnu::always_inline]] inline std::array<std::uint64_t, kCount> WordMasks(
    std::string_view text, std::size_t w,
    const std::array<char, kCount>& bytes) {
  auto masks_at = [&bytes](const char* p) {
    std::array<std::uint64_t, kCount> masks{};
    for (std::size_t b = 0; b < kWordSize / sizeof(ByteBlock); ++b) {
      ByteBlock block = LoadBlock(p + b * sizeof(ByteBlock));
      for (std::size_t k = 0; k < kCount; ++k) {
        masks[k] |= std::uint64_t{MaskOf(block == bytes[k])}
                    << (b * sizeof(ByteBlock));
      }
    }
    return masks;
  };
  const std::size_t start = w * kWordSize;
  if (start + kWordSize <= text.size()) return masks_at(text.data() + start);
  const std::size_t rest = text.size() - start;
  if (text.size() >= kWordSize) {
    std::array<std::uint64_t, kCount> masks =
        masks_at(text.data() + text.size() - kWordSize);
    for (std::uint64_t& mask : masks) mask >>= kWordSize - rest;
    return masks;
  }
  char padded[kWordSize] = {};
  std::memcpy(padded, text.data(), rest);
  std::array<std::uint64_t, kCount> masks = masks_at(padded);
  for (std::uint64_t& mask : masks) mask &= (std::uint64_t{1} << rest) - 1;
  return masks;
}

// The place of the last CR (0x0D) or LF (0x0A) in `text`, or npos when it
// holds neither.
std::size_t FindLastLineEnd(std::string_view text);

}  // namespace corvane

#endif  // GENERAL_BYTESEARCH_H_
