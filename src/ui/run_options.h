#pragma once

namespace ui {

// How the command line asks the program to answer and start.
struct RunOptions {
  enum class Answers { kAsk, kYes, kNo };
  Answers answers = Answers::kAsk;  // --yes / --no answer every Yes/No question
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
