// general/bytesearch.h: searches of byte texts that look at many bytes a
// step: the first and the last line-end byte (CR or LF) of a text.
#ifndef GENERAL_BYTESEARCH_H_
#define GENERAL_BYTESEARCH_H_

#include <cstddef>
#include <string_view>

// The place of the first CR (0x0D) or LF (0x0A) in `text`, or its size when
// it holds neither.
std::size_t FindLineEnd(std::string_view text);

// The place of the last CR or LF in `text`, or npos when it holds neither.
std::size_t FindLastLineEnd(std::string_view text);

#endif  // GENERAL_BYTESEARCH_H_
