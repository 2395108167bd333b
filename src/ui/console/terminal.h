#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

// Where the console front end reads the user's answers and learns what its output is.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // One line the user typed, without its line end; nullopt at end of input or with no terminal.
  virtual std::optional<std::string> ReadLine() = 0;
  // Whether stderr is a terminal, so that a line can be redrawn in place with "\r".
  virtual bool output_is_terminal() const = 0;
  // The terminal's width in columns (80 when unknown).
  virtual int columns() const = 0;
};

// The controlling terminal (/dev/tty), else standard input when that is a terminal, else none.
std::unique_ptr<Terminal> OpenSystemTerminal();

}  // namespace ui
