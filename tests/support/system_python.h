#pragma once

#include <string>

namespace testing_support {

// What Debian's own Python (/usr/bin/python3, which has the distribution's python3-openpyxl)
// prints, standard error included, running `script` with `file` as its one argument.
std::string RunSystemPython(const std::string& script, const std::string& file);

}  // namespace testing_support
