// bench/sequence.h: the pseudo-random sequence behind generated test and
// benchmark data.
#ifndef BENCH_SEQUENCE_H_
#define BENCH_SEQUENCE_H_

#include <cstddef>
#include <cstdint>

namespace corvane {

// SplitMix64: small, fast and the same on every platform, so that the same
// seed always gives the same data.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A number in 0..n-1.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  // True with a chance of `percent` in 100.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  // True with a chance of one in `n`.
  bool OneIn(unsigned n) { return Below(n) == 0; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

}  // namespace corvane

#endif  // BENCH_SEQUENCE_H_
