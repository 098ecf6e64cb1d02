// memchr for the page's module: sixty-four bytes a step with the
// WebAssembly vector instructions, where the C library's looks at four.
// The program finds every line end with it (two calls a line, each over
// about a line's length) and looks for the end mark in every buffer it
// reads (over the whole buffer).
#include <wasm_simd128.h>

#include <cstddef>

namespace {

// The first of the sixteen bytes from `p` that `matches` marks (it marks
// at least one).
const unsigned char* FirstInBlock(const unsigned char* p, v128_t matches) {
  return p + __builtin_ctz(static_cast<unsigned>(wasm_i8x16_bitmask(matches)));
}

}  // namespace

// Never inlined: the link-time optimisation would copy the loop into every
// caller, and the page grew by 9 KiB for no measurable gain.
extern "C" [[gnu::noinline]] void* memchr(const void* source, int c,
                                          std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(source);
  const unsigned char byte = static_cast<unsigned char>(c);
  if (n < 16) {
    for (; n != 0; ++p, --n) {
      if (*p == byte) return const_cast<unsigned char*>(p);
    }
    return nullptr;
  }
  const v128_t wanted = wasm_i8x16_splat(static_cast<char>(byte));
  const unsigned char* const end = p + n;
  // Four blocks a step, with one test whether any byte of them matched:
  // the test and the loop's end are paid once for sixty-four bytes.
  for (; end - p >= 64; p += 64) {
    const v128_t a = wasm_i8x16_eq(wasm_v128_load(p), wanted);
    const v128_t b = wasm_i8x16_eq(wasm_v128_load(p + 16), wanted);
    const v128_t c2 = wasm_i8x16_eq(wasm_v128_load(p + 32), wanted);
    const v128_t d = wasm_i8x16_eq(wasm_v128_load(p + 48), wanted);
    if (wasm_v128_any_true(
            wasm_v128_or(wasm_v128_or(a, b), wasm_v128_or(c2, d)))) {
      const unsigned char* at =
          wasm_v128_any_true(a)    ? FirstInBlock(p, a)
          : wasm_v128_any_true(b)  ? FirstInBlock(p + 16, b)
          : wasm_v128_any_true(c2) ? FirstInBlock(p + 32, c2)
                                   : FirstInBlock(p + 48, d);
      return const_cast<unsigned char*>(at);
    }
  }
  // Then a block at a time; the last block ends with the text: it may go
  // over bytes already seen, which hold no match, and reads nothing past
  // the end.
  for (;;) {
    if (p > end - 16) p = end - 16;
    const v128_t matches = wasm_i8x16_eq(wasm_v128_load(p), wanted);
    if (wasm_v128_any_true(matches)) {
      return const_cast<unsigned char*>(FirstInBlock(p, matches));
    }
    if (p == end - 16) return nullptr;
    p += 16;
  }
}
