// general/kind.h: the four kinds of point that convert between the two
// files, for both formats to name, their letters and names as the console
// gives them, and what a table with a row per kind needs to stay complete.
#ifndef GENERAL_KIND_H_
#define GENERAL_KIND_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// APT airport, VOR, NDB, INT intersection, in this order.
enum class Kind { kApt, kVor, kNdb, kInt };

// How many kinds there are: the rows of every per-kind table.
inline constexpr std::size_t kKindCount = 4;

// The place of `kind` in Kind, and so its row in a per-kind table.
constexpr std::size_t KindIndex(Kind kind) {
  return static_cast<std::size_t>(kind);
}

namespace kind_internal {

// Every kind, in a switch that must name each one: a kind added to Kind
// and not here stops the build, and one named here but not counted in
// kKindCount fails the assertion below.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr bool IsNamedKind(Kind kind) {
  switch (kind) {
    case Kind::kApt:
    case Kind::kVor:
    case Kind::kNdb:
    case Kind::kInt:
      return true;
  }
  return false;
}
#pragma GCC diagnostic pop

}  // namespace kind_internal

static_assert(kind_internal::IsNamedKind(static_cast<Kind>(kKindCount - 1)) &&
                  !kind_internal::IsNamedKind(static_cast<Kind>(kKindCount)),
              "a per-kind table lacks a row: kKindCount counts every kind");

// A kind as a bit, for sets of kinds found in one pass over a line (the
// record markers of a record line, the kind marks of a description): the
// bit of a kind's place in Kind.
constexpr unsigned KindBit(Kind kind) { return 1u << KindIndex(kind); }

inline constexpr unsigned kAptBit = KindBit(Kind::kApt);
inline constexpr unsigned kVorBit = KindBit(Kind::kVor);
inline constexpr unsigned kNdbBit = KindBit(Kind::kNdb);
inline constexpr unsigned kIntBit = KindBit(Kind::kInt);
static_assert(kAptBit == 1u && kVorBit == 2u && kNdbBit == 4u && kIntBit == 8u,
              "each kind's bit is the bit of its place in Kind");

// The bits of every kind.
inline constexpr unsigned kKindBits = (1u << kKindCount) - 1;

// True when every row of a per-kind table names the kind of its place:
// a table built for fewer kinds than there are has a row of the first
// kind where another belongs.
template <typename Row>
constexpr bool IsInKindOrder(const std::array<Row, kKindCount>& table) {
  for (std::size_t i = 0; i < kKindCount; ++i) {
    if (KindIndex(table[i].kind) != i) return false;
  }
  return true;
}

// What the console calls each kind: the kind letter that marks plain
// waypoints (the third argument, and the letter of a description's kind
// mark) and the name that the usage screen gives it. The report's, the
// usage screen's and the page's lists of the kinds are made from these
// rows, and nowhere else are the letters spelled.
struct KindNameRow {
  Kind kind;
  char letter;
  std::string_view name;
};

inline constexpr std::array<KindNameRow, kKindCount> kKindNames = {{
    {Kind::kApt, 'A', "Aeropuerto"},
    {Kind::kVor, 'V', "Vor"},
    {Kind::kNdb, 'N', "NDB"},
    {Kind::kInt, 'I', "Int"},
}};
static_assert(IsInKindOrder(kKindNames), "a per-kind table lacks a row");

// The kind letter of `kind`.
constexpr char KindLetter(Kind kind) {
  return kKindNames[KindIndex(kind)].letter;
}

// Every kind letter, in the order of Kind, `between` each two and
// `before_last` before the last one: ("|", "|") gives "A|V|N|I", (", ",
// " o ") gives "A, V, N o I".
inline std::string KindLetterList(std::string_view between,
                                  std::string_view before_last) {
  std::string list;
  for (std::size_t i = 0; i < kKindCount; ++i) {
    if (i > 0) list += i + 1 == kKindCount ? before_last : between;
    list += kKindNames[i].letter;
  }
  return list;
}

// Every kind name, in the order of Kind, ", " between each two:
// "Aeropuerto, Vor, NDB, Int".
inline std::string KindNameList() {
  std::string list;
  for (const KindNameRow& row : kKindNames) {
    if (!list.empty()) list += ", ";
    list += row.name;
  }
  return list;
}

}  // namespace corvane

#endif  // GENERAL_KIND_H_
