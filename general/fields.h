// general/fields.h: the field rules shared by both files, which know no
// format: delimited fields, trimming, name folding of Windows-1252 byte
// strings, and the small tools that the line writers and readers share.
#ifndef GENERAL_FIELDS_H_
#define GENERAL_FIELDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane {

// A blank is any byte 0x00..0x20; 0xA0 is not a blank.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Copies the bytes of `text` to `to` and returns the byte after them. The
// texts of a line are mostly short: up to sixteen bytes are moved as two
// fixed-size blocks, which may overlap, without a call.
inline char* CopyText(std::string_view text, char* to) {
  const char* from = text.data();
  std::size_t n = text.size();
  if (n >= 8 && n <= 16) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// The bytes of `text`, at most four, as one number, the first the lowest.
constexpr std::uint32_t ByteCode(std::string_view text) {
  std::uint32_t code = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    code = code << 8 | static_cast<unsigned char>(text[i]);
  }
  return code;
}

// A map from a few byte codes to values other than 0: a multiplication
// and a shift pick the one slot where a code can stand, and one comparison
// settles it, where a chain of comparisons would take a way that varies
// from line to line. The multiplier is the first odd number that gives
// each code a slot of its own, found when the program is compiled.
template <std::size_t kSlotBits>
class CodeMap {
 public:
  template <std::size_t kCount>
  constexpr CodeMap(const std::array<std::uint32_t, kCount>& codes,
                    const std::array<unsigned, kCount>& values) {
    static_assert(kCount <= kSlots);
    for (;; multiplier_ += 2) {
      std::array<bool, kSlots> taken{};
      bool apart = true;
      for (std::uint32_t code : codes) {
        apart = apart && !taken[SlotOf(code)];
        taken[SlotOf(code)] = true;
      }
      if (apart) break;
    }
    for (std::size_t i = 0; i < kCount; ++i) {
      codes_[SlotOf(codes[i])] = codes[i];
      values_[SlotOf(codes[i])] = values[i];
    }
  }

  // The value of `code`, or 0 when it is none of the codes.
  constexpr unsigned Find(std::uint32_t code) const {
    const std::size_t slot = SlotOf(code);
    return codes_[slot] == code ? values_[slot] : 0;
  }

 private:
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

  constexpr std::size_t SlotOf(std::uint32_t code) const {
    return static_cast<std::uint32_t>(code * multiplier_) >> (32 - kSlotBits);
  }

  std::uint32_t multiplier_ = 1;
  // An empty slot holds the code 0 with the value 0, which Find gives for
  // the code 0 as for any other code that is not in the map.
  std::array<std::uint32_t, kSlots> codes_{};
  std::array<unsigned, kSlots> values_{};
};

// True when `b` follows `a` in memory with one "|" between, as the fields
// of one line do: then `a`, "|" and `b` are one run of bytes, which is
// copied at once.
inline bool FollowsWithBar(std::string_view a, std::string_view b) {
  // Compared as integers: the views may lie in different buffers.
  return a.data() != nullptr &&
         reinterpret_cast<std::uintptr_t>(b.data()) -
                 reinterpret_cast<std::uintptr_t>(a.data()) ==
             a.size() + 1 &&
         a.data()[a.size()] == '|';
}

// The bytes from the start of `first` to the end of `last`, which follows
// it in the same buffer.
inline std::string_view Span(std::string_view first, std::string_view last) {
  return std::string_view(first.data(),
                          last.data() + last.size() - first.data());
}

// Returns field `n` (counted from 1) of `line`, cut at `separator`, byte for
// byte, as a view into `line`. Field 0 and fields past the last are empty.
std::string_view FieldAt(std::string_view line, char separator, int n);

// The first fields of one line, found in a single pass. `at(n)` equals
// FieldAt(line, separator, n) for every n up to the fields kept; fields past
// them read empty, so callers only ask for fields up to those they want.
// Views point into the line.
class Fields {
 public:
  static constexpr int kMaxFields = 15;
  // Room for the separators of one more block of the line than are kept.
  static constexpr int kSpareStarts = 16;

  // No fields: every field reads empty.
  Fields() = default;

  // Keeps the first `wanted` fields (at most kMaxFields); the line is cut
  // no further than their end.
  Fields(std::string_view line, char separator, int wanted = kMaxFields);

  // Keeps only the fields of the line's first `end` bytes, as if the line
  // ended there.
  void CutAt(std::size_t end);

  std::string_view at(int n) const {
    if (n < 1 || n > count_) return {};
    return std::string_view(line_.data() + starts_[n - 1],
                            starts_[n] - 1 - starts_[n - 1]);
  }

  // For a pass of its own that finds the separators of `line` while it
  // looks for other bytes too: Reset leaves no field, SeparatorAt says
  // that separator `k` (counted from 1, at most kMaxFields +
  // kSpareStarts - 1) stands at `at`, in order, the end of the last field
  // kept being given as a separator at the line's end, and SetCount then
  // keeps the first `count` fields.
  void Reset(std::string_view line) {
    line_ = line;
    starts_[0] = 0;
    count_ = 0;
  }
  void SeparatorAt(std::size_t k, std::size_t at) { starts_[k] = at + 1; }
  void SetCount(int count) { count_ = count; }

 private:
  std::string_view line_;
  // starts_[i] is where field i + 1 begins, one past the separator before
  // it, so field n ends one before starts_[n]; the last field is treated as
  // if a separator followed it. Only the first count_ + 1 are set: filling
  // the rest would cost more than cutting the line does.
  std::size_t starts_[kMaxFields + 1 + kSpareStarts];
  int count_ = 0;
};

// Returns `text` without the blanks at its end.
inline std::string_view TrimEndBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Returns `text` without leading and trailing blanks; blanks between other
// bytes stay. A text of blanks only gives the empty text.
// Inline: it runs for every line of a conversion.
inline std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) return {};
  std::size_t last = text.size();
  while (IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Returns `text` with the bytes a..z turned into A..Z; every other byte,
// accented letters included, is unchanged.
std::string UpperAscii(std::string_view text);

// Writes `text` folded at `to`, which may not overlap it, and returns the
// byte after it: the accented vowels, n with tilde and c with cedilla of
// Windows-1252 replaced by plain capitals (c with cedilla becomes S), then
// upper-cased as UpperAscii does. The length never changes.
char* PutFoldedName(std::string_view text, char* to);

namespace fields_internal {

// The folding table: every byte maps to itself but the accented letters,
// which map to their plain capital, and a..z, which map to A..Z.
constexpr std::array<char, 256> MakeFoldTable() {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 0x20 : i);
  }
  const struct {
    char capital;
    std::string_view bytes;
  } kSets[] = {
      {'A', "\xE1\xE0\xE2\xC1\xC0\xC2"},
      {'E', "\xE9\xE8\xEA\xC9\xC8\xCA"},
      {'I', "\xED\xEC\xEE\xCD\xCC\xCE"},
      {'O', "\xF3\xF2\xF4\xD3\xD2\xD4"},
      {'U', "\xFA\xF9\xFB\xDA\xD9\xDB"},
      {'N', "\xF1\xD1"},
      {'S', "\xE7\xC7"},
  };
  for (const auto& set : kSets) {
    for (char c : set.bytes) table[static_cast<unsigned char>(c)] = set.capital;
  }
  return table;
}

inline constexpr std::array<char, 256> kFoldTable = MakeFoldTable();

}  // namespace fields_internal

// Returns the byte that PutFoldedName turns `c` into.
inline char FoldByte(char c) {
  return fields_internal::kFoldTable[static_cast<unsigned char>(c)];
}

}  // namespace corvane

#endif  // GENERAL_FIELDS_H_
