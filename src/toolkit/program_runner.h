#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/status.h"

namespace toolkit {

// Runs a program found on PATH with `args` (args[0] is the program) and the caller's environment
// plus `environment` ("NAME=value", replacing a variable of the same name), stdin from /dev/null.
// `keep_going` is asked about five times a second; false ends the program (SIGTERM) and the call
// fails with kStopped. A program that cannot be started, or that ends with a status other than 0,
// fails with its output (stdout and stderr, the last 4000 bytes) as the description.
db::Status RunProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment,
                      const std::function<bool()>& keep_going);

}  // namespace toolkit
