#pragma once

#include <string>
#include <vector>

namespace platform {

// The file-exists test of the program: opens the file for reading and closes it; any failure
// (missing, a folder, no right) means false.
bool FileExists(const std::string& host_path);

// Bare names of the regular files in `host_folder` that match a Windows wildcard pattern ("*" and
// "?", compared case-insensitively as Windows does, ASCII letters only), sorted by name. A missing
// or unreadable folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& host_folder, const std::string& pattern);

// The program folder: the folder of the executable as invoked (argv0 made absolute, symlinks not
// resolved), else the folder of /proc/self/exe. Host path, no trailing "/".
std::string ProgramFolder(const char* argv0);

}  // namespace platform
