// tests/round_trips.h: a line's round trips between the two files, for the
// tests and the fuzz target that check that every line settles: after its
// first trips, one more trip changes nothing.
#ifndef TESTS_ROUND_TRIPS_H_
#define TESTS_ROUND_TRIPS_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "general/convert.h"
#include "tests/forms.h"

namespace corvane {

// The lines that `first` becomes, trip after trip, as the two passes convert
// it with the kind letter `letter`: first itself, then its waypoint line
// (for a record line, `is_record`) or its record line, and so on, `trips`
// conversions in all. A first waypoint line is read as a line of a file
// whose datum line is `datum` (WGS 84 when empty); the waypoint files that
// the trips write are in WGS 84. The list ends early at a conversion that
// gives nothing.
inline std::vector<std::string> RoundTrips(std::string_view first,
                                           bool is_record, char letter,
                                           int trips = 8,
                                           std::string_view datum = {}) {
  std::vector<std::string> lines = {std::string(first)};
  for (int trip = 0; trip < trips; ++trip) {
    const bool from_record = is_record == (trip % 2 == 0);
    std::string next = from_record
                           ? RecordToWaypointLine(lines.back())
                           : WaypointToRecordLine(lines.back(), letter,
                                                  trip == 0 ? datum : "");
    if (next.empty()) break;
    lines.push_back(std::move(next));
  }
  return lines;
}

// The label of waypoint `line`: its description (field 11) up to its first
// kind mark; the whole description when it has none.
inline std::string_view WaypointLabel(std::string_view line) {
  std::size_t from = 0;
  for (int comma = 0; comma < 10; ++comma) {
    from = line.find(',', from);
    if (from == std::string_view::npos) return {};
    ++from;
  }
  std::string_view description = line.substr(from, line.find(',', from) - from);
  std::size_t mark = description.size();
  for (std::string_view kind_mark : {"|A*|", "|V*|", "|N*|", "|I*|"}) {
    mark = std::min(mark, description.find(kind_mark));
  }
  return description.substr(0, mark);
}

// True when the trips of RoundTrips, eight of them, have settled: the fifth
// line equals the third and the sixth the fourth. One case settles a trip
// later: a record whose label is cut once more on the way to its second
// waypoint, because placeholders lengthened its description. Its record
// then gains a trailer (or another one), which takes the blanks off the end
// of the value in front of it; the seventh line then equals the fifth and
// the eighth the sixth. Fewer trips settle nothing and pass.
inline bool HasSettled(const std::vector<std::string>& lines) {
  if (lines.size() < 7) return true;
  if (lines[5] == lines[3] && lines[6] == lines[4]) return true;
  const bool cut_once_more =
      WaypointLabel(lines[3]).size() < WaypointLabel(lines[1]).size();
  return cut_once_more && lines.size() >= 9 && lines[7] == lines[5] &&
         lines[8] == lines[6];
}

// Record and waypoint lines made of choices, with what has tripped the
// round trips before: "|" in labels and in waypoints' names, blanks and
// control bytes at the ends of texts, commas, accented letters, zeros,
// altitudes of every form, long labels. Left out are three things that no
// trip can keep: a "|" in a record's value (it parts the record's fields),
// a text ending in "//" in front of a record's "|" (the trailer's mark),
// and a kind mark in a label or a value (it makes another kind's record).
class LineMaker {
 public:
  // `next` gives the numbers that every choice is made of.
  explicit LineMaker(std::function<std::uint32_t()> next)
      : next_(std::move(next)) {}

  std::size_t Below(std::size_t n) { return next_() % n; }
  bool OneIn(std::size_t n) { return Below(n) == 0; }

  // A label: any of the bytes.
  std::string Text(std::size_t most) {
    return Bytes(most, "ABCNSEWaz019 |||*,.-~\t\x1A\xD1\xE9\xF1//");
  }

  // A name or a value: no "|", which would part it, and no "/", which
  // could end it in "//" in front of a record's "|", a trailer's mark.
  std::string Value(std::size_t most) {
    return Bytes(most, "ABCNSEWaz019 *,.-~\t\x1A\xD1\xE9\xF1");
  }

  std::string Bytes(std::size_t most, std::string_view kBytes) {
    std::string text;
    for (std::size_t n = Below(most + 1); n > 0; --n) {
      text += kBytes[Below(kBytes.size())];
    }
    // No kind mark of its own: a text that holds one, or a value that is
    // one once folded ("\xF1*"), makes another kind's record.
    for (std::size_t star = text.find('*'); star != std::string::npos;
         star = text.find('*', star + 1)) {
      text[star] = '+';
    }
    return text;
  }

  // A waypoint's name: a value's bytes and "|", which is left out of the
  // record's ident.
  std::string Name(std::size_t most) {
    return Bytes(most, "ABCNSEWaz019 *,.-~\t\x1A\xD1\xE9\xF1||");
  }

  std::string Altitude() {
    static const char* const kAltitudes[] = {
        "1998", " 328 ", "-12.5", "-777", "*ALT*", "", "1998 ft", "0", "+3"};
    return OneIn(3) ? Value(6) : kAltitudes[Below(std::size(kAltitudes))];
  }

  std::string Dmm(bool longitude) {
    std::string dmm(1, longitude ? "EW"[Below(2)] : "NS"[Below(2)]);
    if (!longitude) dmm += ' ';
    int degrees =
        static_cast<int>(Below(OneIn(8) ? 1 : (longitude ? 180 : 90)));
    std::string digits = std::to_string(degrees);
    dmm += std::string((longitude ? 3 : 2) - digits.size(), '0') + digits;
    int thousandths = static_cast<int>(OneIn(8) ? 0 : Below(60000));
    char minutes[16];
    std::snprintf(minutes, sizeof minutes, "~%02d.%03d", thousandths / 1000,
                  thousandths % 1000);
    dmm += minutes;
    if (OneIn(20)) dmm = Value(12);  // anything at all
    return dmm;
  }

  // Each part is made in a statement of its own: the order in which the
  // operands of one expression are worked out is the compiler's choice,
  // and the same choices must give the same line everywhere.
  std::string Record() {
    static const char* const kKinds[] = {"APT", "VOR", "NDB", "INT"};
    const std::string kind = kKinds[Below(4)];
    std::string line = "ADD|" + kind;
    Add(line, "|", Value(OneIn(4) ? 8 : 5));
    Add(line, "|", Value(12));
    if (kind != "INT") {
      Add(line, "|", Value(30));
      Add(line, "|", Value(30));
    }
    Add(line, "|", Dmm(false));
    Add(line, "|", Dmm(true));
    if (kind != "INT") {
      Add(line, "|", kind == "APT" ? Altitude() : Value(8));
      if (OneIn(2)) Add(line, "|", Value(6));
      if (OneIn(2)) Add(line, "|", Value(6));
    }
    if (OneIn(2)) {
      const char* trailer = OneIn(2) ? "  //|" : "//|";
      Add(line, trailer, Text(OneIn(4) ? 120 : 20));
    }
    return line;
  }

  std::string Degrees(int limit) {
    if (OneIn(10)) return OneIn(2) ? "0" : "-0.000000";
    char text[32];
    std::snprintf(
        text, sizeof text, "%.6f",
        (static_cast<double>(next_()) / 4294967296.0 * 2 - 1) * limit);
    return text;
  }

  std::string Waypoint() {
    std::string line = "-1";
    Add(line, ",", Name(10));
    Add(line, ",", Degrees(90));
    Add(line, ",", Degrees(180));
    line += ",,0,1,3,0,65535,";
    std::string description = Text(OneIn(4) ? 110 : 30);
    if (OneIn(3)) {
      // A description as corvane writes it, with its kind mark.
      static const char* const kMarks[] = {"|A*|", "|V*|", "|N*|", "|I*|"};
      description += kMarks[Below(4)];
      for (std::size_t n = Below(8); n > 0; --n) {
        description += Value(6);
        description += '|';
      }
    }
    for (char& c : description) {
      if (c == ',') c = ';';
    }
    line += description;
    Add(line, ",0,0,0,", Altitude());
    line += ",6,0,17,0,10.0,2,,,";
    return line;
  }

 private:
  static void Add(std::string& line, std::string_view separator,
                  const std::string& text) {
    line += separator;
    line += text;
  }

  std::function<std::uint32_t()> next_;
};

}  // namespace corvane

#endif  // TESTS_ROUND_TRIPS_H_
