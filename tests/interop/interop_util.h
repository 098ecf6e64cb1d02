// tests/interop/interop_util.h: runs of outside programs (gpsbabel, groff,
// dpkg, cmake), the waypoints of a GPX text, and Windows-1252 to UTF-8, for
// the tests that check corvane against the programs its users have.
#ifndef TESTS_INTEROP_INTEROP_UTIL_H_
#define TESTS_INTEROP_INTEROP_UTIL_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace corvane {

// True when `name` is an executable file in one of the folders of PATH.
bool HasTool(std::string_view name);

// Runs `argv` (argv[0] looked up in PATH) in `folder`, standard input from
// the null device, standard output and standard error captured.
ProcessResult RunTool(const std::vector<std::string>& argv,
                      const std::string& folder);

// One <wpt> of a GPX text. Texts are UTF-8 with the XML entities resolved;
// `elevation` is empty when the waypoint has no <ele>.
struct GpxWaypoint {
  double latitude;
  double longitude;
  std::optional<double> elevation;
  std::string name;
  std::string description;
};

// The <wpt> elements of `gpx`, in order. Elements it does not know (rtept,
// trkpt, cmt, sym, ...) are ignored.
std::vector<GpxWaypoint> ReadGpxWaypoints(std::string_view gpx);

// Counts the occurrences of `needle` in `text`.
int CountOf(std::string_view text, std::string_view needle);

// `text` read as Windows-1252 and written as UTF-8. Bytes 0x80..0x9F are
// taken as the Latin-1 controls; the tests keep to the other bytes.
std::string Cp1252ToUtf8(std::string_view text);

// The lines of `text` cut at CR LF, without the line ends.
std::vector<std::string> CrLfLines(std::string_view text);

}  // namespace corvane

#endif  // TESTS_INTEROP_INTEROP_UTIL_H_
