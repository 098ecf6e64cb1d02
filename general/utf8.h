// general/utf8.h: UTF-8 text as the program's one-byte text: whether bytes
// read in pieces are UTF-8, and each UTF-8 character of a text turned into
// its Windows-1252 byte, in place; and the program's text turned into
// UTF-8 or UTF-16 for a terminal or a console that shows them.
#ifndef GENERAL_UTF8_H_
#define GENERAL_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The byte order mark that may begin a UTF-8 text (U+FEFF).
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Where a check of bytes read in pieces stands: a character may be cut
// at a piece's edge, so the check goes on in the next piece.
struct Utf8Check {
  bool valid = true;         // no byte so far breaks the UTF-8 rules
  bool multibyte = false;    // a character of two bytes or more has begun
  unsigned char needed = 0;  // continuation bytes the last character lacks
  // The range of the next continuation byte: narrower than 0x80..0xBF
  // only for the second byte of a few three- and four-byte characters,
  // which rules out overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

// Goes on with `check` over the next piece of the bytes. Once the bytes
// break the rules nothing more is looked at.
void CheckUtf8(Utf8Check& check, std::string_view piece);

// True when the bytes that `check` went over are UTF-8 text, every
// character complete, with at least one character of two bytes or more:
// text that a one-byte reading would get wrong.
bool IsMultibyteUtf8(const Utf8Check& check);

// The Windows-1252 byte of the character `code_point`: the same byte for
// U+0000..U+00FF, the byte of the 27 characters that Windows-1252 has at
// 0x80..0x9F (€ U+20AC is 0x80), and '?' for every character it does not
// have, U+0080 and the other C1 controls whose places those characters
// take included. The five places that Windows-1252 leaves free (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) are the C1 controls of the same number, as
// Windows itself reads and writes them.
char Windows1252ByteOf(char32_t code_point);

// Turns the UTF-8 characters of `text[0..size)` into their Windows-1252
// bytes (Windows1252ByteOf), in place, and returns the new size: a
// character never takes more than its bytes. A byte that begins no
// complete, valid character (a lone continuation byte, a cut or overlong
// sequence, a surrogate, a value past U+10FFFF) is kept as it is, as a
// Windows-1252 byte, and the reading goes on with the byte after it.
// ASCII bytes, CR, LF and Ctrl-Z among them, stay as they are. Each
// character that became '?' because Windows-1252 lacks it is counted in
// `unmapped`.
std::size_t Utf8ToWindows1252(char* text, std::size_t size,
                              std::uint64_t& unmapped);

// The same, without the count.
std::size_t Utf8ToWindows1252(char* text, std::size_t size);

// The length of the complete, valid UTF-8 character of two bytes or more
// that begins `text`: 2 to 4, or 0 when `text` begins with anything else
// (an ASCII byte, a lone continuation byte, a cut or overlong sequence, a
// surrogate, a value past U+10FFFF).
std::size_t MultibyteUtf8Length(std::string_view text);

// The character of the Windows-1252 byte `byte`: the inverse of
// Windows1252ByteOf. The byte itself below 0x80 and from 0xA0 up; one of
// the 27 characters at 0x80..0x9F; the C1 control of the same number at the
// five places that Windows-1252 leaves free. Always below U+10000.
char32_t CharacterOfWindows1252(char byte);

// The Windows-1252 text `text` as UTF-8: what a terminal whose character
// set is UTF-8 shows as the letters meant. ASCII bytes, CR and LF among
// them, stay as they are.
std::string Windows1252AsUtf8(std::string_view text);

// The same for a line that may hold a name as a UTF-8 system gave it (a
// file named on the command line): each complete, valid UTF-8 character
// of two bytes or more stays as it is; every other byte is a Windows-1252
// character, written as UTF-8. An accented letter of the program's own
// text is followed by an ASCII one, never by a byte from 0x80, so it is
// always turned.
std::string Windows1252AsUtf8KeepingUtf8(std::string_view text);

// Windows1252AsUtf8's text as UTF-16, one unit a byte: what a Windows console's
// wide-character interface takes.
std::u16string Windows1252AsUtf16(std::string_view text);

}  // namespace corvane

#endif  // GENERAL_UTF8_H_
