#pragma once

#include <string>

namespace platform {

// The SHA-256 of the content of the regular file at `host_path`, as 64 lower-case hex digits.
// Returns 0 or an errno value (EINVAL for a FIFO, a device or a folder, which are not read).
int FileSha256(const std::string& host_path, std::string* hex);

}  // namespace platform
