// The page's own memchr and memcmp (web/memchr.cpp, web/memcmp.cpp), which
// replace the C library's in the page's module: linked into this test in
// the same way, and compared with a byte-at-a-time search and comparison
// at every length and place around the sizes of their steps, at every
// alignment, and with bytes whose sign would matter.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// A length not known when the test is compiled, so that the calls below
// are calls, never folded by the compiler.
std::size_t Opaque(std::size_t n) {
  volatile std::size_t hidden = n;
  return hidden;
}

const void* ByteAtATime(const unsigned char* p, unsigned char byte,
                        std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == byte) return p + i;
  }
  return nullptr;
}

int CompareByteAtATime(const unsigned char* l, const unsigned char* r,
                       std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (l[i] != r[i]) return l[i] < r[i] ? -1 : 1;
  }
  return 0;
}

int SignOf(int n) { return (n > 0) - (n < 0); }

TEST(PageMemchr, FindsTheFirstMatchAtEveryPlace) {
  // Room before the text for every alignment, and bytes after it that
  // would match if they were looked at.
  constexpr std::size_t kMost = 200;
  for (unsigned char byte : {0x0A, 0x00, 0x80, 0xFF}) {
    const unsigned char other = byte == 0x41 ? 0x42 : 0x41;
    std::vector<unsigned char> room(16 + kMost + 16, other);
    for (std::size_t offset = 0; offset < 16; offset += 5) {
      unsigned char* text = room.data() + offset;
      for (std::size_t n = 0; n <= kMost; ++n) {
        std::fill(room.begin(), room.end(), other);
        std::fill(text + n, room.data() + room.size(), byte);
        // No match, then one match at each place, then a second after it.
        for (std::size_t at = 0; at <= n; ++at) {
          if (at < n) text[at] = byte;
          if (at + 20 < n) text[at + 20] = byte;
          SCOPED_TRACE(::testing::Message()
                       << "byte " << int{byte} << " n " << n << " at " << at);
          ASSERT_EQ(std::memchr(text, byte, Opaque(n)),
                    ByteAtATime(text, byte, n));
          if (at < n) text[at] = other;
          if (at + 20 < n) text[at + 20] = other;
        }
      }
    }
  }
}

TEST(PageMemchr, TakesTheByteAsUnsigned) {
  const unsigned char text[] = "abc\xE9xyz";
  EXPECT_EQ(std::memchr(text, 0xE9, Opaque(7)), text + 3);
  EXPECT_EQ(std::memchr(text, -0x17, Opaque(7)), text + 3);  // 0xE9 signed
  EXPECT_EQ(std::memchr(text, 0x100 + 'b', Opaque(7)), text + 1);
}

TEST(PageMemcmp, OrdersAsTheBytesWithoutSign) {
  constexpr std::size_t kMost = 40;
  const unsigned char kPairs[][2] = {
      {'a', 'b'}, {0x7F, 0x80}, {0x00, 0xFF}, {0x01, 0x00}, {0xE9, 0x45}};
  for (std::size_t offset = 0; offset < 8; offset += 3) {
    std::vector<unsigned char> left(8 + kMost, 'x');
    std::vector<unsigned char> right(8 + kMost + 8, 'x');
    unsigned char* l = left.data() + offset;
    unsigned char* r = right.data() + 8;  // another alignment
    for (std::size_t n = 0; n <= kMost; ++n) {
      SCOPED_TRACE(::testing::Message() << "n " << n);
      ASSERT_EQ(std::memcmp(l, r, Opaque(n)), 0);
      for (std::size_t at = 0; at < n; ++at) {
        for (const auto& pair : kPairs) {
          l[at] = pair[0];
          r[at] = pair[1];
          // A later difference the other way round does not count.
          if (at + 1 < n) l[n - 1] = 'z', r[n - 1] = 'a';
          SCOPED_TRACE(::testing::Message()
                       << "at " << at << " " << int{pair[0]} << " against "
                       << int{pair[1]});
          ASSERT_EQ(SignOf(std::memcmp(l, r, Opaque(n))),
                    CompareByteAtATime(l, r, n));
          ASSERT_EQ(SignOf(std::memcmp(r, l, Opaque(n))),
                    CompareByteAtATime(r, l, n));
          l[at] = r[at] = 'x';
          l[n - 1] = r[n - 1] = 'x';
        }
      }
    }
  }
}

}  // namespace

// A main of its own: gtest_main's first line, printed before the list of
// tests, is sometimes taken for part of the first test's name when the
// tests are listed under Node.js.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
