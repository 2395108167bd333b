/*
 * Shows an operation's progress as one stderr line that each Advance redraws after a carriage
 * return. SIGINT and SIGTERM set a stop flag shared by every instance, and Advance then returns
 * false. Stage starts a new line when the stage's name changes.
 */
#include "staff/terminal_progress.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

namespace staff {

namespace {

std::atomic<bool> stop{false};

void OnSignal(int) { stop = true; }

}  // namespace

TerminalProgress::TerminalProgress() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

TerminalProgress::~TerminalProgress() {
  if (drawn_) std::fputc('\n', stderr);
}

bool TerminalProgress::stop_requested() { return stop; }

void TerminalProgress::Stage(const std::string& what, int64_t total) {
  if (what != stage_ && drawn_) std::fputc('\n', stderr);
  if (what != stage_) drawn_ = false;
  stage_ = what;
  total_ = total;
}

bool TerminalProgress::Advance(int64_t done) {
  Draw(done);
  return !stop;
}

void TerminalProgress::Draw(int64_t done) {
  // With 50 done of 200 this shows 25%; a total of zero or less shows the count alone.
  if (total_ > 0) {
    std::fprintf(stderr, "\r%s: %lld / %lld (%d%%)   ", stage_.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total_),
                 static_cast<int>(done * 100 / total_));
  } else {
    std::fprintf(stderr, "\r%s: %lld   ", stage_.c_str(), static_cast<long long>(done));
  }
  drawn_ = true;
}

}  // namespace staff
