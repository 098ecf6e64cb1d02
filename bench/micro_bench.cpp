// Micro-benchmarks of the per-line work of a conversion: reading a line,
// cutting fields, writing numbers, the four coordinate conversions and
// building one line in each direction.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "general/channels.h"
#include "general/convert.h"
#include "general/coords.h"
#include "general/fields.h"
#include "general/numbers.h"
#include "general/records.h"
#include "general/waypoints.h"
#include "tests/forms.h"

namespace corvane {

namespace {

// Sample record lines across the kinds: with and without optional fields, with a placeholder, with
// a trailer, and one FRQ line. The record-line benchmarks cycle through them in order.
constexpr std::string_view kRecordLines[] = {
    "ADD|APT|LEMD|ESPANA|MADRID|ADOLFO SU\xC1REZ MADRID-BARAJAS|N 40~28.300|"
    "W003~33.650|1998",
    "ADD|APT|LEBL|ESPANA|BARCELONA|JOSEP TARRADELLAS EL PRAT|N 41~17.800|"
    "E002~04.700|14|ILS|24R",
    "ADD|VOR|CPL|ESPANA|COLMENAR|VIEJO|N 40~38.760|W003~44.900|115.35|DME|H24",
    "ADD|NDB|BLV|ESPANA|BARCELONA|LLOBREGAT|N 41~18.950|E002~06.500|355|LOM",
    "ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110  //|Salida Valencia por el "
    "sector norte",
    "ADD|INT|TOBEK|ESPANA|N 40~52.330|W003~24.610",
    "ADD|APT|LFPG|FRANCIA|PARIS|*NOMBRE2*|N 49~00.580|E002~32.880|*ALT*",
    "ADD|FRQ|LEMD|TWR|118.150|MADRID CONTROL",
};

// The waypoint lines that the record lines above convert to, and one plain
// waypoint that a kind letter marks.
constexpr std::string_view kWaypointLines[] = {
    "-1,LEMD,40.471667,-3.560833,,0,1,4,0,65535,ADOLFO SU\xC1REZ "
    "MADRID-BARAJAS|"
    "A*|ESPANA|MADRID|ADOLFO SU\xC1REZ MADRID-BARAJAS|1998|||,0,0,0,1998,6,0,"
    "17,0,10.0,2,,,",
    "-1,CPL,40.646000,-3.748333,,109,1,4,65535,8388608,VIEJO|V*|ESPANA|"
    "COLMENAR|VIEJO|115.35|DME|H24|,0,0,0,-777,6,0,17,0,10.0,2,,,",
    "-1,BLV,41.315833,2.108333,,108,1,4,255,16776960,LLOBREGAT|N*|ESPANA|"
    "BARCELONA|LLOBREGAT|355|LOM|,0,0,0,-777,6,0,17,0,10.0,2,,,",
    "-1,NASOS,39.466833,-0.485167,,70,1,4,65535,8388736,Salida Valencia por el "
    "sector norte|I*|ESPANA|,0,0,0,-777,6,0,17,0,10.0,2,,,",
    "-1,WPT001,40.418000,-3.699983,,0,1,3,0,65535,Punto,0,0,0,-777,6,0,17,0,"
    "10.0,2,,,",
};

// Inputs for LatToDmm, mixing both signs, zero, a short whole number and a value just below 90, so
// the conversion meets forms other than six decimals.
constexpr std::string_view kLatitudes[] = {"40.471667", "-34.822500",
                                           "0.000000", "-3", "89.999999"};
// Inputs for LonToDmm, mixing both signs, a value near -180 and one with a single decimal.
constexpr std::string_view kLongitudes[] = {"-3.560833", "2.078333",
                                            "-179.999999", "0.5", "-58.535000"};
// DMM inputs for DmmToLat, from zero up to the last thousandth of a minute before 90 degrees.
constexpr std::string_view kLatitudeDmms[] = {"N 40~28.300", "S 34~49.350",
                                              "N 00~00.000", "S 89~59.999"};
// DMM inputs for DmmToLon, covering each hemisphere and a value near 180.
constexpr std::string_view kLongitudeDmms[] = {"W003~33.650", "E002~04.700",
                                               "W179~59.999", "E000~30.000"};
// Mostly values as a conversion writes them, and two halves that take the
// long way.
constexpr double kNumbers[] = {40.471666666666664,
                               -3.5608333333333335,
                               28.299999999999997,
                               2.0783333333333336,
                               -0.0,
                               33.65,
                               179.9999995,
                               0.0000005};

// Sums the byte lengths of `lines`. Divided by N, this gives the mean line length, which the
// benchmarks multiply by the iteration count because each iteration takes one line. For example, 8
// lines of 400 bytes in all over 1000 iterations reports 50000 bytes.
template <std::size_t N>
std::size_t TotalSize(const std::string_view (&lines)[N]) {
  std::size_t total = 0;
  for (std::string_view line : lines) total += line.size();
  return total;
}

// A record file of the sample lines, 4 MiB or so, in the temporary folder.
class SampleFile {
 public:
  SampleFile() {
    // mkstemp writes its unique suffix over the XXXXXX in place, so the name has to be a writable
    // array and not a literal.
    char name[] = "/tmp/corvane-bench-XXXXXX";
    int fd = mkstemp(name);
    // Without a file there is nothing to measure, so any failure aborts the process instead of
    // returning.
    if (fd < 0) std::abort();
    path_ = name;
    std::string block;
    for (std::string_view line : kRecordLines) {
      block += line;
      block += "\r\n";
    }
    // The block is written whole until at least 4 << 20 = 4194304 bytes are out, so the file may
    // run past that size by less than one block. bytes_ counts what was actually written.
    while (bytes_ < (std::size_t{4} << 20)) {
      if (write(fd, block.data(), block.size()) !=
          static_cast<ssize_t>(block.size())) {
        std::abort();
      }
      bytes_ += block.size();
    }
    close(fd);
  }
  // The file is removed when the object goes out of scope, at the end of the benchmark that
  // created it.
  ~SampleFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::string path_;
  std::size_t bytes_ = 0;
};

void BM_ReadNextLine(benchmark::State& state) {
  // The file is created before the timed loop, so writing it is not part of the measurement.
  SampleFile file;
  OpenInput(file.path());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Reads come from the single input that OpenInput set up; no handle is passed.
    LineRead read = ReadNextLine();
    benchmark::DoNotOptimize(read.line.data());
    // Counts two more bytes per line for the CR LF that ends each sample line.
    bytes += read.line.size() + 2;
    // At the end of the file, the input is closed and reopened inside the timed loop, so the
    // reopen counts toward the measured time.
    if (read.at_end) {
      CloseInput();
      OpenInput(file.path());
    }
  }
  CloseInput();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadNextLine);

// Fields 1 to 11 of a record line, each found from the start of the line.
void BM_FieldAt(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // i advances once per iteration and wraps at the number of lines, so runs cycle through the
    // samples in order.
    std::string_view line = kRecordLines[i++ % std::size(kRecordLines)];
    for (int n = 1; n <= 11; ++n) {
      // Lines with fewer than eleven fields still make all eleven calls, so short lines are also
      // measured asking for fields they lack.
      benchmark::DoNotOptimize(FieldAt(line, '|', n));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(
      state.iterations() * TotalSize(kRecordLines) / std::size(kRecordLines)));
}
BENCHMARK(BM_FieldAt);

// The same fields from one pass over the line.
void BM_Fields(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string_view line = kRecordLines[i++ % std::size(kRecordLines)];
    Fields fields(line, '|');
    for (int n = 1; n <= 11; ++n) benchmark::DoNotOptimize(fields.at(n));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(
      state.iterations() * TotalSize(kRecordLines) / std::size(kRecordLines)));
}
BENCHMARK(BM_Fields);

// What converting a record line asks of it, from one pass.
void BM_CutRecordLine(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    RecordLineCut cut =
        CutRecordLine(kRecordLines[i++ % std::size(kRecordLines)]);
    // Reading field 7 and the markers keeps the cut from being optimized away.
    benchmark::DoNotOptimize(cut.fields.at(7));
    benchmark::DoNotOptimize(cut.markers);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(
      state.iterations() * TotalSize(kRecordLines) / std::size(kRecordLines)));
}
BENCHMARK(BM_CutRecordLine);

// What converting a waypoint line asks of it, from one pass.
void BM_CutWaypointLine(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    WaypointLineCut cut =
        CutWaypointLine(kWaypointLines[i++ % std::size(kWaypointLines)]);
    benchmark::DoNotOptimize(cut.description_fields.at(3));
    benchmark::DoNotOptimize(cut.kind_marks);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * TotalSize(kWaypointLines) /
                                std::size(kWaypointLines)));
}
BENCHMARK(BM_CutWaypointLine);

// Argument: the number of decimals.
void BM_FormatFixed(benchmark::State& state) {
  // The decimal count comes from the Arg values given at registration.
  const int decimals = static_cast<int>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        FormatFixed(kNumbers[i++ % std::size(kNumbers)], decimals));
  }
}
BENCHMARK(BM_FormatFixed)->Arg(0)->Arg(3)->Arg(6);

void BM_AppendFixed(benchmark::State& state) {
  // One string is kept across iterations and cleared before each append; each iteration measures
  // AppendFixed at six decimals over the sample numbers in turn.
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    AppendFixed(kNumbers[i++ % std::size(kNumbers)], 6, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendFixed);

// One of the four coordinate conversions, written into a reused room as a
// conversion pass does.
template <std::string_view (*Convert)(std::string_view, CoordinateText&),
          std::size_t N>
void RunConversion(benchmark::State& state,
                   const std::string_view (&inputs)[N]) {
  // One room is made before the loop and reused for every conversion; `out` is the view that the
  // conversion returns.
  CoordinateText room;
  std::size_t i = 0;
  for (auto _ : state) {
    // The template argument fixes which conversion is called at compile time, so one body serves
    // all four benchmarks.
    std::string_view out = Convert(inputs[i++ % N], room);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_LatToDmm(benchmark::State& state) {
  RunConversion<LatToDmm>(state, kLatitudes);
}
void BM_LonToDmm(benchmark::State& state) {
  RunConversion<LonToDmm>(state, kLongitudes);
}
void BM_DmmToLat(benchmark::State& state) {
  RunConversion<DmmToLat>(state, kLatitudeDmms);
}
void BM_DmmToLon(benchmark::State& state) {
  RunConversion<DmmToLon>(state, kLongitudeDmms);
}
BENCHMARK(BM_LatToDmm);
BENCHMARK(BM_LonToDmm);
BENCHMARK(BM_DmmToLat);
BENCHMARK(BM_DmmToLon);

void BM_RecordToWaypointLine(benchmark::State& state) {
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    // What ConvertRecords does with a line, into a string.
    WaypointOfRecord waypoint;
    out.clear();
    // Only lines that ReadRecordLine marks to_waypoint are written out. For the others `out` stays
    // empty, and only the read is timed.
    if (ReadRecordLine(kRecordLines[i++ % std::size(kRecordLines)], waypoint)
            .to_waypoint) {
      AppendWaypointLine(waypoint.parts, out, waypoint.commas);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(
      state.iterations() * TotalSize(kRecordLines) / std::size(kRecordLines)));
}
BENCHMARK(BM_RecordToWaypointLine);

void BM_WaypointToRecordLine(benchmark::State& state) {
  std::string out;
  std::size_t i = 0;
  // A single file state serves the whole run, shared across iterations as the lines of one file
  // share it, with its kind letter set before any line is read.
  WaypointFileState file;
  file.kind_letter = 'I';
  for (auto _ : state) {
    // What ConvertWaypoints does with a line, into a string.
    RecordOfWaypoint record;
    out.clear();
    if (ReadWaypointLine(kWaypointLines[i++ % std::size(kWaypointLines)], file,
                         record)) {
      AppendRecordLine(record.values, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * TotalSize(kWaypointLines) /
                                std::size(kWaypointLines)));
}
BENCHMARK(BM_WaypointToRecordLine);

}  // namespace

}  // namespace corvane

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
