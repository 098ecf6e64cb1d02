#include "general/fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kMarkerPrefix = "ADD|";

// Returns the kind bit for the four bytes that follow "ADD|" in a marker.
unsigned KindBitOf(std::string_view kind_and_bar) {
  if (kind_and_bar == "APT|") return kAptBit;
  if (kind_and_bar == "VOR|") return kVorBit;
  if (kind_and_bar == "NDB|") return kNdbBit;
  if (kind_and_bar == "INT|") return kIntBit;
  if (kind_and_bar == "FRQ|") return kFrqBit;
  if (kind_and_bar == "RWY|") return kRwyBit;
  return 0;
}

// Separators and marker bytes are looked for sixteen bytes at a time, with
// the vector types of GCC and Clang (SSE2 on x86-64, plain code elsewhere),
// rather than with a search call per field or a loop per byte.
using Block = char __attribute__((vector_size(16)));

// The sixteen bytes from `p`.
Block LoadBlock(const char* p) {
  Block block;
  std::memcpy(&block, p, sizeof block);
  return block;
}

// The sixteen bytes from `p`, each 0xFF where the byte is `first` and the
// byte `gap` further on is `second`, 0x00 elsewhere.
Block PairBlock(const char* p, char first, std::size_t gap, char second) {
  return (LoadBlock(p) == first) & (LoadBlock(p + gap) == second);
}

// One bit per byte of `matches`, the first the lowest, set where it is set.
unsigned MaskOf(Block matches) {
#if defined(__SSE2__)
  // One bit per byte in a single instruction.
  __m128i bytes;
  std::memcpy(&bytes, &matches, sizeof bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < sizeof(Block); ++i) {
    mask |= (static_cast<unsigned>(matches[i]) & 1u) << i;
  }
  return mask;
#endif
}

// One bit per byte of the sixteen from `p`: PairBlock as a mask.
unsigned PairMask(const char* p, char first, std::size_t gap, char second) {
  return MaskOf(PairBlock(p, first, gap, second));
}

// The start of the first group of four blocks from `i` on in `text` that
// may hold a pair, tested a group at a time, or the first start from which
// fewer than four blocks are left. Where pairs are rare, as markers are in
// a long text, this looks at each byte with fewer instructions.
std::size_t SkipPairlessGroups(std::string_view text, std::size_t i, char first,
                               std::size_t gap, char second) {
  constexpr std::size_t kGroup = 4 * sizeof(Block);
  const char* const data = text.data();
  for (; i + gap + kGroup <= text.size(); i += kGroup) {
    const char* p = data + i;
    Block any = PairBlock(p, first, gap, second) |
                PairBlock(p + 16, first, gap, second) |
                PairBlock(p + 32, first, gap, second) |
                PairBlock(p + 48, first, gap, second);
    if (MaskOf(any) != 0) break;
  }
  return i;
}

// Calls `visit(start, mask)` for the pairs of `text` (`first`, and `gap`
// bytes further on, `second`) a block at a time, in order, until `visit`
// returns false: bit b of `mask` is set when a pair starts at start + b.
// Every start is in exactly one mask.
// With kSparse, groups of blocks without a pair are skipped first.
template <bool kSparse = false, typename Visit>
void ForEachPairMask(std::string_view text, char first, std::size_t gap,
                     char second, Visit visit) {
  constexpr std::size_t kBlock = sizeof(Block);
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
    if constexpr (kSparse) {
      if (i >= group_end) {
        i = SkipPairlessGroups(text, i, first, gap, second);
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
    unsigned mask = PairMask(data + start, first, gap, second) &
                    (~0u << (i - start));
    if (mask != 0) visit(start, mask);
  }
}

// Calls `visit(i)` for each index i at which `text` holds `first` and, `gap`
// bytes further on, `second`, in order, until `visit` returns false.
// With kSparse, as ForEachPairMask.
template <bool kSparse = false, typename Visit>
void ForEachPair(std::string_view text, char first, std::size_t gap,
                 char second, Visit visit) {
  ForEachPairMask<kSparse>(text, first, gap, second,
                  [&](std::size_t start, unsigned mask) {
                    for (; mask != 0; mask &= mask - 1) {
                      if (!visit(start + std::countr_zero(mask))) return false;
                    }
                    return true;
                  });
}

// Returns the bits of the record markers in `line`, stopping at the first
// marker whose bit is in `wanted`. The middle bytes are compared only where
// an "A" has a "|" three bytes on, which is rare outside a marker. With
// kSparse, for long texts with few markers, as ForEachPairMask.
template <bool kSparse = false>
unsigned MarkersUntil(std::string_view line, unsigned wanted) {
  unsigned bits = 0;
  ForEachPair<kSparse>(line, 'A', 3, '|', [&](std::size_t at) {
    if (line.substr(at, 4) == kMarkerPrefix) {
      bits |= KindBitOf(line.substr(at + 4, 4));
    }
    return (bits & wanted) == 0;
  });
  return bits;
}

// Calls `visit(start, block, fresh)` for the blocks of `text` in order,
// until `visit` returns false: `block` holds the sixteen bytes from
// `start`, and bit b of `fresh` is set when byte start + b is in the text
// and in no block before. The last block ends with the text; a text
// shorter than a block comes in one block padded with zeros.
template <typename Visit>
void ForEachBlock(std::string_view text, Visit visit) {
  constexpr std::size_t kBlock = sizeof(Block);
  const std::size_t size = text.size();
  const char* const data = text.data();
  if (size < kBlock) {
    char padded[kBlock] = {};
    if (size > 0) std::memcpy(padded, data, size);
    visit(std::size_t{0}, LoadBlock(padded), (1u << size) - 1);
    return;
  }
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    if (!visit(i, LoadBlock(data + i), 0xFFFFu)) return;
  }
  if (i < size) {
    std::size_t start = size - kBlock;
    visit(start, LoadBlock(data + start), 0xFFFFu & (~0u << (i - start)));
  }
}

// The kind bit of the letter of a kind mark; 0 for any other byte.
unsigned KindMarkBit(char letter) {
  static constexpr auto kMarkBits = [] {
    std::array<unsigned char, 256> bits{};
    bits['A'] = kAptBit;
    bits['V'] = kVorBit;
    bits['N'] = kNdbBit;
    bits['I'] = kIntBit;
    return bits;
  }();
  return kMarkBits[static_cast<unsigned char>(letter)];
}

}  // namespace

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

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) return {};
  std::size_t last = text.size();
  while (IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

unsigned RecordMarkers(std::string_view line) { return MarkersUntil(line, 0); }

RecordLineCut CutRecordLine(std::string_view line) {
  RecordLineCut cut;
  Fields& f = cut.fields;
  f.line_ = line;
  f.starts_[0] = 0;
  std::size_t count = 0;
  const char* const data = line.data();
  const std::size_t size = line.size();
  unsigned commas = 0;
  ForEachBlock(line, [&](std::size_t start, Block block, unsigned fresh) {
    commas |= MaskOf(block == ',') & fresh;
    for (unsigned bars = MaskOf(block == '|') & fresh; bars != 0;
         bars &= bars - 1) {
      std::size_t bar = start + std::countr_zero(bars);
      if (count < Fields::kMaxFields) f.starts_[++count] = bar + 1;
      // A marker is "ADD|", the kind and "|", and the mark of the trailer is
      // "//|": only the byte before each bar is looked at, and rarely more.
      char before = bar > 0 ? data[bar - 1] : '\0';
      if (before == 'D') {
        if (bar >= 3 && bar + 5 <= size &&
            line.substr(bar - 3, 4) == kMarkerPrefix) {
          cut.markers |= KindBitOf(line.substr(bar + 1, 4));
        }
      } else if (before == '/' && bar >= 2 && data[bar - 2] == '/' &&
                 cut.trailer_mark == std::string_view::npos) {
        cut.trailer_mark = bar - 2;
      }
    }
    return true;
  });
  // The last field ends with the line, as if a separator followed it.
  if (count < Fields::kMaxFields) f.starts_[++count] = size + 1;
  f.count_ = static_cast<int>(count);
  cut.has_comma = commas != 0;
  return cut;
}

WaypointLineCut CutWaypointLine(std::string_view line) {
  constexpr std::size_t kLineFields = 11;
  constexpr std::size_t kDescriptionFields = 8;
  WaypointLineCut cut;
  Fields& f = cut.fields;
  Fields& d = cut.description_fields;
  f.starts_[0] = 0;
  d.starts_[0] = 0;
  std::size_t commas = 0;
  std::size_t bars = 0;
  const char* const data = line.data();
  const std::size_t size = line.size();
  // The description runs from `from`, once the comma before it is found,
  // to `to`, the comma after it or the end of the line.
  std::size_t from = std::string_view::npos;
  std::size_t to = size;
  ForEachBlock(line, [&](std::size_t start, Block block, unsigned fresh) {
    // Every comma of the block is stored, into the spare room past the
    // fields kept when there are more, and the count is looked at once a
    // block.
    std::size_t stored = commas;
    for (unsigned bits = MaskOf(block == ',') & fresh; bits != 0;
         bits &= bits - 1) {
      f.starts_[++stored] = start + std::countr_zero(bits) + 1;
    }
    if (stored >= kLineFields - 1 && commas < kLineFields - 1) {
      from = f.starts_[kLineFields - 1];
    }
    if (stored >= kLineFields) {
      to = f.starts_[kLineFields] - 1;
      stored = kLineFields;
    }
    commas = stored;
    if (from != std::string_view::npos && from < start + sizeof(Block)) {
      // The bytes of this block inside the description.
      unsigned inside = fresh;
      if (from > start) inside &= ~0u << (from - start);
      if (to < start + sizeof(Block)) inside &= (1u << (to - start)) - 1;
      if (bars < kDescriptionFields) {
        std::size_t stored_bars = bars;
        for (unsigned bits = MaskOf(block == '|') & inside; bits != 0;
             bits &= bits - 1) {
          d.starts_[++stored_bars] = start + std::countr_zero(bits) - from + 1;
        }
        bars = std::min(stored_bars, kDescriptionFields);
      }
      // A mark is "|", a letter, "*" and "|"; stars are rare elsewhere.
      for (unsigned bits = MaskOf(block == '*') & inside; bits != 0;
           bits &= bits - 1) {
        std::size_t star = start + std::countr_zero(bits);
        if (star >= from + 2 && star + 1 < to && data[star + 1] == '|' &&
            data[star - 2] == '|') {
          cut.kind_marks |= KindMarkBit(data[star - 1]);
        }
      }
    }
    return commas < kLineFields;
  });
  // The last field ends with the line, as if a separator followed it.
  if (commas < kLineFields) f.starts_[++commas] = size + 1;
  f.line_ = line;
  f.count_ = static_cast<int>(commas);
  if (from != std::string_view::npos) {
    d.line_ = line.substr(from, to - from);
    if (bars < kDescriptionFields) d.starts_[++bars] = to - from + 1;
    d.count_ = static_cast<int>(bars);
  }
  return cut;
}

bool IsAptRecord(std::string_view line) { return RecordMarkers(line) & kAptBit; }
bool IsVorRecord(std::string_view line) { return RecordMarkers(line) & kVorBit; }
bool IsNdbRecord(std::string_view line) { return RecordMarkers(line) & kNdbBit; }
bool IsIntRecord(std::string_view line) { return RecordMarkers(line) & kIntBit; }
bool IsFrqRecord(std::string_view line) { return RecordMarkers(line) & kFrqBit; }
bool IsRwyRecord(std::string_view line) { return RecordMarkers(line) & kRwyBit; }

bool IsConvertibleRecord(std::string_view line) {
  return MarkersUntil<true>(line, kConvertibleBits) & kConvertibleBits;
}

unsigned KindMarks(std::string_view description) {
  // Every mark is "|", a letter, "*" and "|": the pairs of a "*" and the
  // "|" after it are found a block at a time, and only those are looked at.
  // The letter picks its bit from a table.
  unsigned bits = 0;
  ForEachPair(description, '*', 1, '|', [&](std::size_t star) {
    if (star >= 2 && description[star - 2] == '|') {
      bits |= KindMarkBit(description[star - 1]);
    }
    return true;
  });
  return bits;
}

bool HasAptKindMark(std::string_view d) { return KindMarks(d) & kAptBit; }
bool HasVorKindMark(std::string_view d) { return KindMarks(d) & kVorBit; }
bool HasNdbKindMark(std::string_view d) { return KindMarks(d) & kNdbBit; }
bool HasIntKindMark(std::string_view d) { return KindMarks(d) & kIntBit; }

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return result;
}

std::string FoldName(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = FoldByte(c);
  return result;
}
