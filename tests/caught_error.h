// tests/caught_error.h: the IoError that an action throws, for the tests of
// failing file and console operations.
#ifndef TESTS_CAUGHT_ERROR_H_
#define TESTS_CAUGHT_ERROR_H_

#include <gtest/gtest.h>

#include "general/channels.h"

namespace corvane {

// Runs `action` and returns the IoError it throws; fails the test if none.
template <typename Action>
IoError CaughtError(Action action) {
  try {
    action();
  } catch (const IoError& error) {
    return error;
  }
  ADD_FAILURE() << "no IoError";
  return {};
}

}  // namespace corvane

#endif  // TESTS_CAUGHT_ERROR_H_
