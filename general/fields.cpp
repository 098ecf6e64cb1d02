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
  static constexpr CodeMap<3> kKindBits(
      std::array{ByteCode("APT|"), ByteCode("VOR|"), ByteCode("NDB|"),
                 ByteCode("INT|"), ByteCode("FRQ|"), ByteCode("RWY|")},
      std::array<unsigned, 6>{kAptBit, kVorBit, kNdbBit, kIntBit, kFrqBit,
                              kRwyBit});
  if (kind_and_bar.size() != 4) return 0;
  return kKindBits.Find(ByteCode(kind_and_bar));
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

// The start of the first group of four blocks from `i` on in `text` where
// a marker may start, tested a group at a time, or the first start from
// which fewer than four blocks are left. A group can only hold the start of
// a marker's "ADD|" where a byte has two "D" after it; in a long text
// without markers, such as a waypoint file, that is rare (about one line in
// two hundred), and the groups are passed over with few instructions a
// byte: two comparisons a block.
std::size_t SkipMarkerlessGroups(std::string_view text, std::size_t i) {
  constexpr std::size_t kGroup = 4 * sizeof(Block);
  constexpr std::size_t kBar = 3;  // where the "|" of "ADD|" stands
  const char* const data = text.data();
  auto may_start = [](const char* p) -> Block {
    return (LoadBlock(p + 1) == 'D') & (LoadBlock(p + 2) == 'D');
  };
  for (; i + kBar + kGroup <= text.size(); i += kGroup) {
    const char* p = data + i;
    Block any = may_start(p) | may_start(p + 16) | may_start(p + 32) |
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
// that may hold a pair (as SkipMarkerlessGroups does), the groups before it
// are passed over first.
using GroupSkip = std::size_t (*)(std::string_view text, std::size_t i);
template <GroupSkip kSkip = nullptr, typename Visit>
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
    unsigned mask = PairMask(data + start, first, gap, second) &
                    (~0u << (i - start));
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
                      if (!visit(start + std::countr_zero(mask))) return false;
                    }
                    return true;
                  });
}

// Returns the bits of the record markers in `line`, stopping at the first
// marker whose bit is in `wanted`. The middle bytes are compared only where
// an "A" has a "|" three bytes on, which is rare outside a marker. With
// kSparse, for long texts with few markers, the groups of blocks where no
// marker starts are passed over first.
template <bool kSparse = false>
unsigned MarkersUntil(std::string_view line, unsigned wanted) {
  unsigned bits = 0;
  constexpr GroupSkip kSkip = kSparse ? SkipMarkerlessGroups : nullptr;
  ForEachPair<kSkip>(line, 'A', 3, '|', [&](std::size_t at) {
    if (line.substr(at, 4) == kMarkerPrefix) {
      bits |= KindBitOf(line.substr(at + 4, 4));
    }
    return (bits & wanted) == 0;
  });
  return bits;
}

// The bytes of a word, the step in which the line cuts take a line.
constexpr std::size_t kWordSize = 64;

// The place of the lowest set bit of `bits`, which is not 0.
std::size_t LowestBit(std::uint64_t bits) {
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
    for (std::size_t b = 0; b < kWordSize / sizeof(Block); ++b) {
      Block block = LoadBlock(p + b * sizeof(Block));
      for (std::size_t k = 0; k < kCount; ++k) {
        masks[k] |= std::uint64_t{MaskOf(block == bytes[k])}
                    << (b * sizeof(Block));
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

void Fields::CutAt(std::size_t end) {
  int count = 1;
  while (count < count_ && starts_[count] <= end) ++count;
  // The last field kept ends at `end`, unless it ends before.
  starts_[count] = std::min(starts_[count], end + 1);
  count_ = count;
}

unsigned RecordMarkers(std::string_view line) { return MarkersUntil(line, 0); }

RecordLineCut CutRecordLine(std::string_view line) {
  RecordLineCut cut;
  Fields& f = cut.fields;
  f.line_ = line;
  f.starts_[0] = 0;
  std::size_t count = 0;
  const std::size_t size = line.size();
  std::uint64_t commas = 0;
  // The "D" and "/" masks of the word before, for the bytes in front of
  // the first bars of a word.
  std::uint64_t last_ds = 0;
  std::uint64_t last_slashes = 0;
  for (std::size_t w = 0; w * kWordSize < size; ++w) {
    auto [bars, word_commas, ds, slashes] =
        WordMasks<4>(line, w, {'|', ',', 'D', '/'});
    commas |= word_commas;
    // A marker is "ADD|", the kind and "|": only the bars with a "D" before
    // them are looked at further. The mark of the trailer, "//|", is a bar
    // with two "/" before it.
    std::uint64_t d_before = ds << 1 | last_ds >> 63;
    std::uint64_t slash_before = slashes << 1 | last_slashes >> 63;
    std::uint64_t slash_two_before = slashes << 2 | last_slashes >> 62;
    last_ds = ds;
    last_slashes = slashes;
    for (std::uint64_t bits = bars & d_before; bits != 0; bits &= bits - 1) {
      std::size_t bar = w * kWordSize + LowestBit(bits);
      if (bar >= 3 && bar + 5 <= size &&
          line.substr(bar - 3, 4) == kMarkerPrefix) {
        cut.markers |= KindBitOf(line.substr(bar + 1, 4));
      }
    }
    std::uint64_t trailer = bars & slash_before & slash_two_before;
    if (trailer != 0 && cut.trailer_mark == std::string_view::npos) {
      cut.trailer_mark = w * kWordSize + LowestBit(trailer) - 2;
    }
    for (; bars != 0 && count < Fields::kMaxFields; bars &= bars - 1) {
      f.starts_[++count] = w * kWordSize + LowestBit(bars) + 1;
    }
  }
  // The last field ends with the line, as if a separator followed it.
  if (count < Fields::kMaxFields) f.starts_[++count] = size + 1;
  f.count_ = static_cast<int>(count);
  cut.has_comma = commas != 0;
  if (cut.trailer_mark != std::string_view::npos) {
    std::size_t end = cut.trailer_mark;
    while (end > 0 && IsBlank(line[end - 1])) --end;
    f.CutAt(end);
  }
  return cut;
}

WaypointLineCut CutWaypointLine(std::string_view line) {
  constexpr std::size_t kFirstCommas = 4;  // the commas around fields 2 to 4
  constexpr std::size_t kLastComma = 11;   // the comma after the description
  constexpr std::size_t kDescriptionFields = 8;
  WaypointLineCut cut;
  const char* const data = line.data();
  const std::size_t size = line.size();
  auto commas_of = [line](std::size_t w) {
    return WordMasks<1>(line, w, {','})[0];
  };
  // Where the first four commas stand, how many commas the line holds up
  // to the eleventh, and where the description, between the tenth and the
  // eleventh, starts and ends.
  std::size_t first_commas[kFirstCommas];
  std::size_t commas = 0;
  std::size_t from = std::string_view::npos;
  std::size_t to = size;
  std::uint64_t word_commas = size > 0 ? commas_of(0) : 0;
  // The usual line holds its first ten commas in its first word: these are
  // taken in a row, without a loop whose end varies from line to line, and
  // only the eleventh may lie further on. Any other line is cut from its
  // start again, a comma at a time.
  std::uint64_t rest = word_commas;
  for (std::size_t k = 0; k < kFirstCommas; ++k) {
    first_commas[k] = LowestBit(rest);
    rest &= rest - 1;
  }
  for (std::size_t k = kFirstCommas; k < kLastComma - 2; ++k) {
    rest &= rest - 1;
  }
  if (rest != 0) {
    from = LowestBit(rest) + 1;
    rest &= rest - 1;
    commas = kLastComma - 1;
    for (std::size_t w = 0;;) {
      if (rest != 0) {
        to = w * kWordSize + LowestBit(rest);
        commas = kLastComma;
        break;
      }
      if (++w * kWordSize >= size) break;
      rest = commas_of(w);
    }
  } else {
    for (std::size_t w = 0;;) {
      for (; word_commas != 0 && commas < kLastComma;
           word_commas &= word_commas - 1, ++commas) {
        std::size_t at = w * kWordSize + LowestBit(word_commas);
        if (commas < kFirstCommas) first_commas[commas] = at;
        if (commas == kLastComma - 2) from = at + 1;
        if (commas == kLastComma - 1) to = at;
      }
      if (commas == kLastComma || ++w * kWordSize >= size) break;
      word_commas = commas_of(w);
    }
  }
  // Field n runs from the comma before it to the comma after it, or the
  // end of the line; past those it is empty.
  auto field = [&](std::size_t n) -> std::string_view {
    if (n > commas + 1) return {};
    std::size_t start = first_commas[n - 2] + 1;
    std::size_t end = n <= commas ? first_commas[n - 1] : size;
    return line.substr(start, end - start);
  };
  cut.name = field(2);
  cut.latitude = field(3);
  cut.longitude = field(4);
  if (from == std::string_view::npos) return cut;

  // The words that hold the description: the bars of its first fields, and
  // its marks, "|", a letter, "*" and "|", each found from its star, which
  // is rare elsewhere.
  Fields& d = cut.description_fields;
  d.starts_[0] = 0;
  std::size_t bars = 0;
  for (std::size_t w = from / kWordSize; w * kWordSize < to; ++w) {
    auto [word_bars, word_stars] = WordMasks<2>(line, w, {'|', '*'});
    const std::size_t base = w * kWordSize;
    std::uint64_t inside = ~std::uint64_t{0};
    if (from > base) inside &= ~std::uint64_t{0} << (from - base);
    if (to < base + kWordSize) inside &= (std::uint64_t{1} << (to - base)) - 1;
    for (std::uint64_t bits = word_bars & inside;
         bits != 0 && bars < kDescriptionFields; bits &= bits - 1) {
      d.starts_[++bars] = base + LowestBit(bits) - from + 1;
    }
    for (std::uint64_t bits = word_stars & inside; bits != 0;
         bits &= bits - 1) {
      std::size_t star = base + LowestBit(bits);
      if (star >= from + 2 && star + 1 < to && data[star + 1] == '|' &&
          data[star - 2] == '|') {
        cut.kind_marks |= KindMarkBit(data[star - 1]);
      }
    }
  }
  cut.description = line.substr(from, to - from);
  d.line_ = cut.description;
  // The last field ends with the description, when fewer than eight are
  // cut: the start past it is put in either way, without a branch, and
  // counted only then.
  d.starts_[bars + 1] = to - from + 1;
  d.count_ = static_cast<int>(bars + (bars < kDescriptionFields));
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

namespace {

// Writes the sixteen bytes at `from` folded to `to`. The bytes a..z become
// the 26 lowest signed values when 0x80 - 'a' is added to them, so one
// signed comparison finds them, and clearing 0x20 upper-cases them. The
// bytes from 0x80 up, accented letters among them and few, then go through
// the table one by one.
void FoldBlock(const char* from, char* to) {
  using SignedBlock = signed char __attribute__((vector_size(16)));
  using UnsignedBlock = unsigned char __attribute__((vector_size(16)));
  Block block = LoadBlock(from);
  // Added without sign, where the sum wraps as it should.
  UnsignedBlock shifted = reinterpret_cast<UnsignedBlock>(block) +
                          static_cast<unsigned char>(0x80 - 'a');
  SignedBlock lower = reinterpret_cast<SignedBlock>(shifted) <
                      static_cast<signed char>(-0x80 + 26);
  Block folded = block ^ (reinterpret_cast<Block>(lower) & 0x20);
  std::memcpy(to, &folded, sizeof folded);
  SignedBlock high_bytes = reinterpret_cast<SignedBlock>(block) < 0;
  for (unsigned high = MaskOf(reinterpret_cast<Block>(high_bytes)); high != 0;
       high &= high - 1) {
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
  constexpr std::size_t kBlock = sizeof(Block);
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

std::string FoldName(std::string_view text) {
  std::string result(text.size(), '\0');
  PutFoldedName(text, result.data());
  return result;
}
