#pragma once

#include <string>

#include "ui/run_options.h"

namespace app {

struct CommandLine {
  bool console = false;  // --console: run in the terminal even when a display is present
  bool help = false;
  bool version = false;      // --version: print the name and version and end
  std::string timings_file;  // --timings FILE: write the phase timings there (benchmarks)
  ui::RunOptions options;
};

// Parses the program's arguments; false with a message in `error` for an unknown or conflicting
// argument.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error);

std::string Usage();

// "약품자료갱신 <version>", the text of --version.
std::string VersionText();

}  // namespace app
