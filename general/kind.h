// general/kind.h: the four kinds of point that convert between the two
// files, for both formats to name.
#ifndef GENERAL_KIND_H_
#define GENERAL_KIND_H_

namespace corvane {

// APT airport, VOR, NDB, INT intersection, in this order.
enum class Kind { kApt, kVor, kNdb, kInt };

}  // namespace corvane

#endif  // GENERAL_KIND_H_
