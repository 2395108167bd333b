#include "support/system_python.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

std::string RunSystemPython(const std::string& script, const std::string& file) {
  // The script goes through the environment: no quoting of it in the command line.
  setenv("TX_SCRIPT", script.c_str(), 1);
  std::FILE* pipe = popen(("/usr/bin/python3 -c \"$TX_SCRIPT\" '" + file + "' 2>&1").c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pipe != nullptr) pclose(pipe);
  return out;
}

}  // namespace testing_support
