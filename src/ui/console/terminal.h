#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// Keys ReadKey() reports besides the characters typed.
constexpr int kKeyEnter = '\n';
constexpr int kKeyEscape = 27;
constexpr int kKeyOther = 0;  // a key with no character of its own (arrows, function keys)

// Where the console front end reads the user's answers and learns what its output is.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // One line the user typed, without its line end; nullopt at end of input or with no terminal.
  virtual std::optional<std::string> ReadLine() = 0;
  // One key press, without waiting for Enter where the input is a terminal: Esc alone gives
  // kKeyEscape, Enter kKeyEnter, a key that sends an escape sequence or a multi-byte character
  // kKeyOther. Where the input is not a terminal, the first character of the next line (kKeyEnter
  // for an empty one). nullopt at end of input (Ctrl-D) or with no terminal.
  virtual std::optional<int> ReadKey() = 0;
  // Whether stderr is a terminal, so that a line can be redrawn in place with "\r".
  virtual bool output_is_terminal() const = 0;
  // The terminal's width in columns (80 when unknown).
  virtual int columns() const = 0;
};

// The controlling terminal (/dev/tty), else standard input when that is a terminal, else none.
std::unique_ptr<Terminal> OpenSystemTerminal();
// A terminal that reads from `input` (kept open; the caller closes it) and writes to stderr.
std::unique_ptr<Terminal> TerminalReadingFrom(std::FILE* input);

// While it exists, the terminal `fd` delivers each key at once and does not echo it (line mode
// and echo off; Ctrl-C still interrupts). Its settings come back when it ends, and also when the
// program is interrupted meanwhile (see console/interrupt.h). Nothing happens when `fd` is not a
// terminal.
class KeyMode {
 public:
  explicit KeyMode(int fd);
  ~KeyMode();
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace ui
