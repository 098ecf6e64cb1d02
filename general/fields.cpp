#include "general/fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "general/bytesearch.h"

namespace corvane {

std::string_view FieldAt(std::string_view line, char separator, int n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    std::size_t next = line.find(separator, start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  return line.substr(start, line.find(separator, start) - start);
}

Fields::Fields(std::string_view line, char separator, int wanted)
    : line_(line) {
  // Counted in a local, which stays in a register while the starts are
  // stored. Every separator of a block is stored, into the spare room past
  // the wanted fields when there are more, and the count is looked at once
  // a block.
  const std::size_t kept =
      static_cast<std::size_t>(std::clamp(wanted, 1, kMaxFields));
  std::size_t count = 0;
  starts_[0] = 0;
  ForEachPairMask(line, separator, 0, separator,
                  [&](std::size_t start, unsigned mask) {
                    for (; mask != 0; mask &= mask - 1) {
                      starts_[++count] = start + std::countr_zero(mask) + 1;
                    }
                    return count < kept;
                  });
  // The last field ends with the line, as if a separator followed it.
  if (count < kept) {
    starts_[++count] = line.size() + 1;
  } else {
    count = kept;
  }
  count_ = static_cast<int>(count);
}

void Fields::CutAt(std::size_t end) {
  int count = 1;
  while (count < count_ && starts_[count] <= end) ++count;
  // The last field kept ends at `end`, unless it ends before.
  starts_[count] = std::min(starts_[count], end + 1);
  count_ = count;
}

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return result;
}

namespace {

// Writes the sixteen bytes at `from` folded to `to`. The bytes a..z become
// the 26 lowest signed values when 0x80 - 'a' is added to them, so one
// signed comparison finds them, and clearing 0x20 upper-cases them. The
// bytes from 0x80 up, accented letters among them and few, then go through
// the table one by one.
void FoldBlock(const char* from, char* to) {
  using SignedBlock = signed char __attribute__((vector_size(16)));
  using UnsignedBlock = unsigned char __attribute__((vector_size(16)));
  ByteBlock block = LoadBlock(from);
  // Added without sign, where the sum wraps as it should.
  UnsignedBlock shifted = reinterpret_cast<UnsignedBlock>(block) +
                          static_cast<unsigned char>(0x80 - 'a');
  SignedBlock lower = reinterpret_cast<SignedBlock>(shifted) <
                      static_cast<signed char>(-0x80 + 26);
  ByteBlock folded = block ^ (reinterpret_cast<ByteBlock>(lower) & 0x20);
  std::memcpy(to, &folded, sizeof folded);
  SignedBlock high_bytes = reinterpret_cast<SignedBlock>(block) < 0;
  for (unsigned high = MaskOf(reinterpret_cast<ByteBlock>(high_bytes));
       high != 0; high &= high - 1) {
    unsigned at = static_cast<unsigned>(std::countr_zero(high));
    to[at] = FoldByte(from[at]);
  }
}

// The bytes of `word` with a..z upper-cased; the bytes from 0x80 up, which
// the table folds, are left as they are. A byte below 0x80 is a..z when
// adding 0x80 - 'a' sets its high bit and adding 0x80 - '{' does not; no
// sum carries into the next byte.
std::uint64_t FoldAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x80 * kOnes;
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t from_a = low + (0x80 - 'a') * kOnes;
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = from_a & ~past_z & ~word & kHigh;
  return word ^ (lower >> 2);  // 0x80 >> 2 is the bit of 0x20
}

// Writes the `size` bytes at `from`, fewer than sixteen, folded to `to`:
// as two words that overlap, the first and the last four or eight bytes,
// or for one to three bytes the first, middle and last byte. Which of
// these a text takes depends only on its length, not on a loop per byte.
void PutFoldedShortName(const char* from, std::size_t size, char* to) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  auto fold_pair = [&](auto word) {
    using Word = decltype(word);
    constexpr std::size_t kWord = sizeof(Word);
    Word head;
    Word tail;
    std::memcpy(&head, from, kWord);
    std::memcpy(&tail, from + size - kWord, kWord);
    const Word folded_head = static_cast<Word>(FoldAsciiWord(head));
    const Word folded_tail = static_cast<Word>(FoldAsciiWord(tail));
    std::memcpy(to, &folded_head, kWord);
    std::memcpy(to + size - kWord, &folded_tail, kWord);
    if (((head | tail) & static_cast<Word>(kHigh)) != 0) {
      for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(from[i]) >= 0x80) {
          to[i] = FoldByte(from[i]);
        }
      }
    }
  };
  if (size >= 8) {
    fold_pair(std::uint64_t{});
  } else if (size >= 4) {
    fold_pair(std::uint32_t{});
  } else if (size > 0) {
    to[0] = FoldByte(from[0]);
    to[size / 2] = FoldByte(from[size / 2]);
    to[size - 1] = FoldByte(from[size - 1]);
  }
}

}  // namespace

char* PutFoldedName(std::string_view text, char* to) {
  const char* const from = text.data();
  const std::size_t size = text.size();
  constexpr std::size_t kBlock = sizeof(ByteBlock);
  if (size < kBlock) {
    PutFoldedShortName(from, size, to);
    return to + size;
  }
  for (std::size_t i = 0; i + kBlock < size; i += kBlock) {
    FoldBlock(from + i, to + i);
  }
  // The last block ends with the text and may fold some bytes a second
  // time, from the same bytes of the text, to the same result.
  FoldBlock(from + size - kBlock, to + size - kBlock);
  return to + size;
}

}  // namespace corvane
