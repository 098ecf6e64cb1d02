// memchr for the page's module: sixteen bytes a step with the WebAssembly
// vector instructions, where the C library's looks at four. The program
// finds every line end with it.
#include <wasm_simd128.h>

#include <cstddef>

extern "C" void* memchr(const void* source, int c, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(source);
  const unsigned char byte = static_cast<unsigned char>(c);
  if (n < 16) {
    for (; n != 0; ++p, --n) {
      if (*p == byte) return const_cast<unsigned char*>(p);
    }
    return nullptr;
  }
  const v128_t wanted = wasm_i8x16_splat(static_cast<char>(byte));
  // The last block ends with the text: it may go over bytes already seen,
  // which hold no match, and reads nothing past the end.
  const unsigned char* const last = p + n - 16;
  for (;;) {
    int mask = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p), wanted));
    if (mask != 0) return const_cast<unsigned char*>(p + __builtin_ctz(mask));
    if (p == last) return nullptr;
    p = p + 16 < last ? p + 16 : last;
  }
}
