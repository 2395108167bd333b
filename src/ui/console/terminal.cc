#include "ui/console/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace ui {
namespace {

class SystemTerminal : public Terminal {
 public:
  SystemTerminal() {
    tty_ = std::fopen("/dev/tty", "r");
    if (tty_ != nullptr) {
      input_ = tty_;
    } else if (isatty(STDIN_FILENO)) {
      input_ = stdin;
    }
  }
  ~SystemTerminal() override {
    if (tty_ != nullptr) std::fclose(tty_);
  }

  std::optional<std::string> ReadLine() override {
    if (input_ == nullptr) return std::nullopt;
    std::string line;
    int c;
    while ((c = std::fgetc(input_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  bool output_is_terminal() const override { return isatty(STDERR_FILENO) != 0; }

  int columns() const override {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
  }

 private:
  std::FILE* tty_ = nullptr;
  std::FILE* input_ = nullptr;
};

}  // namespace

std::unique_ptr<Terminal> OpenSystemTerminal() { return std::make_unique<SystemTerminal>(); }

}  // namespace ui
