#pragma once

namespace ui {

// How the command line asks the program to answer and start.
struct RunOptions {
  enum class Answers { kAsk, kYes, kNo };
  // --yes / --no answer the Yes/No questions, but for two that an unattended run must not answer
  // Yes: whether to go on after a failed row, and a full update from a list of less than half the
  // master's rows (the run stops).
  Answers answers = Answers::kAsk;
  bool full_update = false;         // --full ticks 전체약가갱신 as a click would
  bool start = false;               // --start presses start once the update window is ready
  // --continue-on-error: a row that fails is skipped and the run goes on, without asking. --yes
  // alone does not answer that question: an unattended run stops at its first failed row.
  bool continue_on_error = false;
  // --dry-run: the whole run on a copy of the data (or in a transaction rolled back at its end);
  // the pharmacy's data and the delivered file stay as they were.
  bool dry_run = false;
};

}  // namespace ui
