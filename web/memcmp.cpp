// memcmp for the page's module: eight bytes a step, where the C library's
// compares a byte at a time. The program compares short texts with it
// (markers, labels against names).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The order of two texts that differ within the eight bytes `a` and `b`,
// read from them with the first byte the lowest.
int OrderOfWords(std::uint64_t a, std::uint64_t b) {
  const int shift = __builtin_ctzll(a ^ b) & ~7;
  return static_cast<int>((a >> shift) & 0xFF) -
         static_cast<int>((b >> shift) & 0xFF);
}

}  // namespace

extern "C" int memcmp(const void* left, const void* right, std::size_t n) {
  const unsigned char* l = static_cast<const unsigned char*>(left);
  const unsigned char* r = static_cast<const unsigned char*>(right);
  std::uint64_t a;
  std::uint64_t b;
  for (; n >= 8; n -= 8, l += 8, r += 8) {
    __builtin_memcpy(&a, l, 8);
    __builtin_memcpy(&b, r, 8);
    if (a != b) return OrderOfWords(a, b);
  }
  if (n >= 4) {
    // The last four to seven bytes as two words of four, which may overlap.
    std::uint32_t head_l, head_r, tail_l, tail_r;
    __builtin_memcpy(&head_l, l, 4);
    __builtin_memcpy(&head_r, r, 4);
    __builtin_memcpy(&tail_l, l + n - 4, 4);
    __builtin_memcpy(&tail_r, r + n - 4, 4);
    a = head_l | std::uint64_t{tail_l} << 32;
    b = head_r | std::uint64_t{tail_r} << 32;
    return a == b ? 0 : OrderOfWords(a, b);
  }
  for (; n != 0; --n, ++l, ++r) {
    if (*l != *r) return *l - *r;
  }
  return 0;
}
