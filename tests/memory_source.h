// tests/memory_source.h: bytes in memory as the input channel's source,
// handed over as a file on disk or as a device or a pipe would hand them:
// in reads of chosen sizes, with or without a position that can be put
// back. For the tests and fuzz targets of the line reader and the scan.
#ifndef TESTS_MEMORY_SOURCE_H_
#define TESTS_MEMORY_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "general/channels.h"

// The source is the fuzz targets' scaffolding, not the code they try: its
// branches are left out of the coverage that guides them, and it runs the
// faster for it.
#if defined(__clang__)
#define CORVANE_NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define CORVANE_NOT_COVERED
#endif

namespace corvane {

// How a source hands over its bytes.
enum class SourceMode {
  kFileLike,    // its position can be put back, as a file's on disk
  kDeviceLike,  // bytes once read are gone, as a device's or a pipe's
};

class MemorySource final : public InputSource {
 public:
  // Reads `bytes`, which must outlive the source. Read i hands over at
  // most `read_sizes[i % n]` bytes, each at least 1; every read hands over
  // all that is asked for when `read_sizes` is empty.
  MemorySource(std::string_view bytes, SourceMode mode,
               std::vector<std::size_t> read_sizes = {})
      : bytes_(bytes), mode_(mode), read_sizes_(std::move(read_sizes)) {}

  CORVANE_NOT_COVERED std::size_t ReadSome(char* to,
                                           std::size_t most) override {
    std::size_t n = std::min(most, bytes_.size() - position_);
    if (!read_sizes_.empty()) {
      n = std::min(n, read_sizes_[reads_ % read_sizes_.size()]);
    }
    ++reads_;
    std::memcpy(to, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

  bool CanGoBack() const override { return mode_ == SourceMode::kFileLike; }

  std::uint64_t Position() override {
    RequireFileLike();
    return position_;
  }

  void SetPosition(std::uint64_t position) override {
    RequireFileLike();
    position_ = std::min<std::uint64_t>(position, bytes_.size());
  }

  // How many reads the channel asked for.
  std::size_t Reads() const { return reads_; }

 private:
  // A device has no position: asking for one is a fault of the reader.
  void RequireFileLike() const {
    if (mode_ == SourceMode::kFileLike) return;
    std::fputs("the position of a device-like source was used\n", stderr);
    std::abort();
  }

  std::string_view bytes_;
  SourceMode mode_;
  std::vector<std::size_t> read_sizes_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
};

// How a fuzz target's input asks for its reads: the mode and read sizes
// taken from its first bytes.
struct ReadPlan {
  SourceMode mode = SourceMode::kFileLike;
  std::vector<std::size_t> read_sizes;
};

// Takes a read plan from the front of `data`, which it shortens: one byte
// whose top bit asks for a device-like source and whose low three bits
// count the read sizes that follow, a byte each. A size byte below 0xF0
// asks for reads of 1 to 240 bytes; one of 0xF0 or more for reads around
// the channel's buffer size, so that the reads meet its edge in every way.
inline ReadPlan TakeReadPlan(std::string_view& data) {
  ReadPlan plan;
  if (data.empty()) return plan;
  const auto head = static_cast<unsigned char>(data[0]);
  data.remove_prefix(1);
  if (head & 0x80) plan.mode = SourceMode::kDeviceLike;
  std::size_t count = std::min<std::size_t>(head & 0x07, data.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto size = static_cast<unsigned char>(data[i]);
    plan.read_sizes.push_back(size < 0xF0 ? std::size_t{size} + 1u
                                          : kChannelBufferSize -
                                                (size - 0xF0u) * 1021u);
  }
  data.remove_prefix(count);
  return plan;
}

}  // namespace corvane

#endif  // TESTS_MEMORY_SOURCE_H_
