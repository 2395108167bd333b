#pragma once

#include <string>

namespace platform {

// Empty when this account can write the file or folder at `host_path` (which exists); otherwise
// why not, as a Korean sentence that says "읽기 전용" and carries the system's own reason. A file
// or folder that grants nobody write permission counts as read-only even for the superuser, as
// Windows' read-only attribute does: somebody marked it so, and a run that goes on would fail
// half-way.
std::string WriteAccessProblem(const std::string& host_path);

}  // namespace platform
