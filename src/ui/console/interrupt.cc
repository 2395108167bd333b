/*
 * Keeps what the Ctrl-C handler needs in globals that the setters below fill and the handler only
 * reads. On Ctrl-C the handler puts back any saved terminal settings, writes one of two texts to
 * stderr and ends the process at once. Whether a run had begun picks both the text and the status.
 */
#include "ui/console/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace ui {

const char kInterruptedBeforeRun[] = "\n갱신하지 않고 중단하였습니다.\n";
const char kInterruptedDuringRun[] =
    "\n갱신 도중 중단하였습니다. 다음 실행 때 중단된 곳부터 이어서 갱신하며, 약가 변동 "
    "보고서는 갱신을 마치는 실행이 이 고시 전체에 대해 만듭니다.\n";

namespace {

// Read by the signal handler: plain values, set before the handler can see them.
volatile std::sig_atomic_t g_cancelled_status = 2;
volatile std::sig_atomic_t g_interrupted_status = 1;
std::atomic<bool> g_run_started{false};
std::atomic<int> g_terminal_fd{-1};
std::atomic<const termios*> g_saved_terminal{nullptr};

// Calls only tcsetattr, strlen, write and _exit, which a signal handler may use; _exit skips
// destructors and atexit handlers, so nothing else runs after the text.
void OnInterrupt(int) {
  const int fd = g_terminal_fd.load();
  const termios* saved = g_saved_terminal.load();
  if (fd >= 0 && saved != nullptr) tcsetattr(fd, TCSANOW, saved);
  const bool started = g_run_started.load();
  const char* text = started ? kInterruptedDuringRun : kInterruptedBeforeRun;
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
  _exit(started ? g_interrupted_status : g_cancelled_status);
}

}  // namespace

void InstallInterruptHandler(int cancelled_status, int interrupted_status) {
  g_cancelled_status = cancelled_status;
  g_interrupted_status = interrupted_status;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void NoteRunStarted() { g_run_started = true; }

void RestoreTerminalOnInterrupt(int fd, const termios* saved) {
  g_terminal_fd = -1;  // never a new descriptor with the old settings
  g_saved_terminal = saved;
  // Stored after the pointer: the handler acts only on a non-negative descriptor, so by then it
  // reads the matching settings.
  g_terminal_fd = fd;
}

}  // namespace ui
