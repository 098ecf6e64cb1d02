// general/banner.h: the program's one-line identification, which the
// usage screen, the version option and every record file written show.
#ifndef GENERAL_BANNER_H_
#define GENERAL_BANNER_H_

#include <string_view>

namespace corvane {

// The program's one-line identification: first line of the usage screen
// and, behind "// ", of every record file written.
inline constexpr std::string_view kBanner =
    "corvane conversor de puntos aeronauticos version 1.1A 12/Dic/2003 "
    "contacto: corvane@example.org";

}  // namespace corvane

#endif  // GENERAL_BANNER_H_
