#include "ui/console/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "ui/console/interrupt.h"

namespace ui {
namespace {

// How long the rest of an escape sequence may take to arrive after its Esc.
constexpr int kSequenceWaitMs = 40;

// Whether another byte arrives on `fd` within `wait_ms`.
bool MoreInput(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN) != 0;
}

// Throws away the rest of a sequence that has already arrived.
void DrainPending(int fd) {
  unsigned char byte;
  while (MoreInput(fd, kSequenceWaitMs) && read(fd, &byte, 1) == 1) {
  }
}

class FileTerminal : public Terminal {
 public:
  explicit FileTerminal(std::FILE* input, std::FILE* owned = nullptr)
      : input_(input), owned_(owned) {}
  ~FileTerminal() override {
    if (owned_ != nullptr) std::fclose(owned_);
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

  std::optional<int> ReadKey() override {
    if (input_ == nullptr) return std::nullopt;
    const int fd = fileno(input_);
    if (!isatty(fd)) {
      std::optional<std::string> line = ReadLine();
      if (!line) return std::nullopt;
      return line->empty() ? kKeyEnter : static_cast<unsigned char>((*line)[0]);
    }
    KeyMode keys(fd);
    unsigned char byte;
    ssize_t n;
    while ((n = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    // End of input, or Ctrl-D; a Ctrl-D typed while the terminal was still in line mode arrives
    // as the line discipline's end-of-file mark, a NUL byte.
    if (n <= 0 || byte == 4 || byte == 0) return std::nullopt;
    if (byte == '\r' || byte == '\n') return kKeyEnter;
    if (byte == kKeyEscape) {
      if (!MoreInput(fd, kSequenceWaitMs)) return kKeyEscape;
      DrainPending(fd);
      return kKeyOther;
    }
    if (byte >= 0x80) {
      DrainPending(fd);
      return kKeyOther;
    }
    return byte;
  }

  bool output_is_terminal() const override { return isatty(STDERR_FILENO) != 0; }

  int columns() const override {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
  }

 private:
  std::FILE* input_;
  std::FILE* owned_;
};

}  // namespace

std::unique_ptr<Terminal> OpenSystemTerminal() {
  std::FILE* tty = std::fopen("/dev/tty", "r");
  if (tty != nullptr) return std::make_unique<FileTerminal>(tty, tty);
  return std::make_unique<FileTerminal>(isatty(STDIN_FILENO) ? stdin : nullptr);
}

std::unique_ptr<Terminal> TerminalReadingFrom(std::FILE* input) {
  return std::make_unique<FileTerminal>(input);
}

KeyMode::KeyMode(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
  termios keys = saved_;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  RestoreTerminalOnInterrupt(fd, &saved_);
  if (tcsetattr(fd, TCSANOW, &keys) != 0) {
    RestoreTerminalOnInterrupt(-1, nullptr);
    return;
  }
  fd_ = fd;
}

KeyMode::~KeyMode() {
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  RestoreTerminalOnInterrupt(-1, nullptr);
}

}  // namespace ui
