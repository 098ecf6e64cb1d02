# What the C++ library and the linker offer, checked at configure time:
# the sources choose their way by these definitions. Every native build has
# all of them; WebAssembly builds lack some (see web/).
include(CheckCXXSourceCompiles)

# Floating-point to_chars with a precision and from_chars; without them the
# number text goes through the C library (general/float_text.cpp).
check_cxx_source_compiles([[
#include <charconv>
int main() {
  char text[32];
  double value = 0;
  std::from_chars(text, text + 1, value, std::chars_format::general);
  return std::to_chars(text, text + 32, value, std::chars_format::fixed, 17)
             .ptr == text;
}]] CORVANE_HAVE_FLOAT_CHARCONV)

# The linker's symbol for the start of the program image, from which the
# fatal report counts its code addresses.
check_cxx_source_compiles([[
extern "C" const char __executable_start[];
int main() { return __executable_start[0]; }]] CORVANE_HAVE_EXECUTABLE_START)

set(CORVANE_FEATURE_DEFINITIONS)
foreach(feature CORVANE_HAVE_FLOAT_CHARCONV CORVANE_HAVE_EXECUTABLE_START)
  if(${feature})
    list(APPEND CORVANE_FEATURE_DEFINITIONS ${feature})
  endif()
endforeach()
