#pragma once

#include <functional>

namespace testing_support {

// Runs `body` in a child process and tells whether it ended within `seconds` and returned true: a
// call that hangs cannot take the test run with it.
bool EndsWithin(int seconds, const std::function<bool()>& body);

}  // namespace testing_support
