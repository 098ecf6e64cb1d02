/*
 * Helpers for the interop tests: running outside programs through RunProcess, a small tag-search
 * reader of GPX waypoints, substring counting, a byte-by-byte Windows-1252 to UTF-8 conversion and
 * splitting at CR LF. ReadGpxWaypoints is not a full XML parser. It cuts attributes and child
 * texts out with Between, decodes the five predefined XML entities with ResolveEntities and parses
 * numbers with NumberOf, which gives 0 when the text holds no number.
 */
#include "tests/interop/interop_util.h"

#include <charconv>

namespace corvane {

namespace {

// The text between `open` and the next `close` in `element`, or nothing.
std::optional<std::string_view> Between(std::string_view element,
                                        std::string_view open,
                                        std::string_view close) {
  std::size_t start = element.find(open);
  // Only the first `open` is used. For example, lat=\" in <wpt lat="40.5" lon="-3"> gives 40.5.
  if (start == std::string_view::npos) return std::nullopt;
  start += open.size();
  std::size_t end = element.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  return element.substr(start, end - start);
}

std::string ResolveEntities(std::string_view text) {
  static constexpr struct {
    std::string_view entity;
    char byte;
  } kEntities[] = {{"&amp;", '&'},
                   {"&lt;", '<'},
                   {"&gt;", '>'},
                   {"&quot;", '"'},
                   {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool resolved = false;
    for (const auto& e : kEntities) {
      // Unknown references such as &#233; are copied unchanged. Decoding is single-pass, so
      // "&amp;lt;" becomes "&lt;", not "<".
      if (text.substr(i, e.entity.size()) == e.entity) {
        out += e.byte;
        i += e.entity.size();
        resolved = true;
        break;
      }
    }
    if (!resolved) out += text[i++];
  }
  return out;
}

double NumberOf(std::string_view text) {
  double value = 0;
  // The result is ignored: on failure value stays 0, and only the leading number is read, so
  // "40.5abc" gives 40.5.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

bool HasTool(std::string_view name) { return !FindProgram(name).empty(); }

ProcessResult RunTool(const std::vector<std::string>& argv,
                      const std::string& folder) {
  ProcessSetup setup;
  setup.command = argv;
  setup.folder = folder;
  return RunProcess(setup);
}

std::vector<GpxWaypoint> ReadGpxWaypoints(std::string_view gpx) {
  std::vector<GpxWaypoint> waypoints;
  for (std::size_t at = gpx.find("<wpt "); at != std::string_view::npos;
       at = gpx.find("<wpt ", at + 1)) {
    std::size_t end = gpx.find("</wpt>", at);
    // With no </wpt>, end is npos and substr clamps, so the element runs to the end of the text.
    std::string_view element = gpx.substr(at, end - at);
    // Value-initialisation sets latitude and longitude to 0 and leaves elevation empty, as it
    // stays when there is no <ele>.
    GpxWaypoint w{};
    w.latitude = NumberOf(Between(element, "lat=\"", "\"").value_or(""));
    w.longitude = NumberOf(Between(element, "lon=\"", "\"").value_or(""));
    if (auto ele = Between(element, "<ele>", "</ele>")) {
      w.elevation = NumberOf(*ele);
    }
    w.name =
        ResolveEntities(Between(element, "<name>", "</name>").value_or(""));
    w.description =
        ResolveEntities(Between(element, "<desc>", "</desc>").value_or(""));
    waypoints.push_back(w);
  }
  return waypoints;
}

int CountOf(std::string_view text, std::string_view needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // Each high byte becomes the code point of the same value in two UTF-8 bytes. For example,
      // 0xE1 gives 0xC3 0xA1.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::vector<std::string> CrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    // A last line without CR LF is kept, but a trailing CR LF adds no empty line: "a\r\nb" gives
    // {"a","b"} and "a\r\n" gives {"a"}. A lone CR stays inside its line.
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? "" : text.substr(end + 2);
  }
  return lines;
}

}  // namespace corvane
