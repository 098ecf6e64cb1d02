#include "general/fields.h"

#include <array>
#include <cstring>

namespace {

constexpr std::string_view kMarkerPrefix = "ADD|";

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
      {'A', "\xE1\xE0\xE2\xC1\xC0\xC2"}, {'E', "\xE9\xE8\xEA\xC9\xC8\xCA"},
      {'I', "\xED\xEC\xEE\xCD\xCC\xCE"}, {'O', "\xF3\xF2\xF4\xD3\xD2\xD4"},
      {'U', "\xFA\xF9\xFB\xDA\xD9\xDB"}, {'N', "\xF1\xD1"},
      {'S', "\xE7\xC7"},
  };
  for (const auto& set : kSets) {
    for (char c : set.bytes) table[static_cast<unsigned char>(c)] = set.capital;
  }
  return table;
}

constexpr std::array<char, 256> kFoldTable = MakeFoldTable();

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

bool Contains(std::string_view text, std::string_view literal) {
  return text.find(literal) != std::string_view::npos;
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

Fields::Fields(std::string_view line, char separator) {
  std::size_t start = 0;
  while (count_ < kMaxFields) {
    const void* hit =
        start < line.size()
            ? std::memchr(line.data() + start, separator, line.size() - start)
            : nullptr;
    if (hit == nullptr) {
      fields_[count_++] = line.substr(start);
      break;
    }
    std::size_t end = static_cast<const char*>(hit) - line.data();
    fields_[count_++] = line.substr(start, end - start);
    start = end + 1;
  }
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) return {};
  std::size_t last = text.size();
  while (IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

unsigned RecordMarkers(std::string_view line) {
  unsigned bits = 0;
  std::size_t at = line.find(kMarkerPrefix);
  while (at != std::string_view::npos) {
    bits |= KindBitOf(line.substr(at + kMarkerPrefix.size(), 4));
    at = line.find(kMarkerPrefix, at + 1);
  }
  return bits;
}

bool IsAptRecord(std::string_view line) { return RecordMarkers(line) & kAptBit; }
bool IsVorRecord(std::string_view line) { return RecordMarkers(line) & kVorBit; }
bool IsNdbRecord(std::string_view line) { return RecordMarkers(line) & kNdbBit; }
bool IsIntRecord(std::string_view line) { return RecordMarkers(line) & kIntBit; }
bool IsFrqRecord(std::string_view line) { return RecordMarkers(line) & kFrqBit; }
bool IsRwyRecord(std::string_view line) { return RecordMarkers(line) & kRwyBit; }

bool IsConvertibleRecord(std::string_view line) {
  return RecordMarkers(line) & kConvertibleBits;
}

bool HasAptKindMark(std::string_view d) { return Contains(d, kAptKindMark); }
bool HasVorKindMark(std::string_view d) { return Contains(d, kVorKindMark); }
bool HasNdbKindMark(std::string_view d) { return Contains(d, kNdbKindMark); }
bool HasIntKindMark(std::string_view d) { return Contains(d, kIntKindMark); }

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return result;
}

char FoldByte(char c) { return kFoldTable[static_cast<unsigned char>(c)]; }

std::string FoldName(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = FoldByte(c);
  return result;
}
