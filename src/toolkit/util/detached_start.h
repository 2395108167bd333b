#pragma once

#include <string>
#include <vector>

namespace util {

// Starts `program` (looked up in PATH unless it holds a "/") with `arguments`, detached: in its
// own session, as a grandchild that init reaps, so no zombie is left and the caller never waits
// for it. No shell sees the arguments. False when the program is not found or cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace util
