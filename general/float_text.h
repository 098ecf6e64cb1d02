// general/float_text.h: doubles to decimal text and back, exactly, with
// any C++ library: the library's own floating-point to_chars and
// from_chars where it has them, else the C library's printf and strtod,
// which give the same text and the same values.
#ifndef GENERAL_FLOAT_TEXT_H_
#define GENERAL_FLOAT_TEXT_H_

#include <charconv>

namespace corvane {

// The end of the exponent that starts at `p` in [p, last): "e" or "E", an
// optional sign and at least one digit. An exponent counts only when it is
// complete: for "e", "e+" or anything else the end is `p` itself.
inline const char* ExponentEnd(const char* p, const char* last) {
  if (p == last || (*p != 'e' && *p != 'E')) return p;
  const char* q = p + 1;
  if (q != last && (*q == '+' || *q == '-')) ++q;
  const char* const digits = q;
  while (q != last && *q >= '0' && *q <= '9') ++q;
  return q != digits ? q : p;
}

// Writes `value` into [first, last) as std::to_chars(first, last, value,
// format, precision) does, for the fixed, scientific and general formats:
// the exact value rounded to `precision` digits, no terminating NUL.
// Fails with value_too_large, and `last`, when the text does not fit.
std::to_chars_result DoubleToChars(char* first, char* last, double value,
                                   std::chars_format format, int precision);

// Reads a double from [first, last) as std::from_chars(first, last, value,
// std::chars_format::general) does: an optional "-", then digits with an
// optional point and an optional exponent, or "inf", "infinity", "nan",
// "nan(...)" in any case; correctly rounded. Fails with invalid_argument
// when no number starts at `first`, with result_out_of_range when a
// nonzero number rounds to zero or to infinity; `value` is then unchanged.
std::from_chars_result DoubleFromChars(const char* first, const char* last,
                                       double& value);

// The same two by the C library alone, whatever the C++ library has; the
// two above use them where the C++ library lacks its own.
std::to_chars_result DoubleToCharsByPrintf(char* first, char* last,
                                           double value,
                                           std::chars_format format,
                                           int precision);
std::from_chars_result DoubleFromCharsByStrtod(const char* first,
                                               const char* last, double& value);

}  // namespace corvane

#endif  // GENERAL_FLOAT_TEXT_H_
