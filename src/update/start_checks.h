#pragma once

#include <string>

#include "database/delivered_file.h"
#include "database/store.h"
#include "ui/run_options.h"
#include "ui/ui.h"

namespace update {

// What the checks before a run look at.
struct StartCheckContext {
  database::Store& store;
  database::DeliveredFile& delivered;
  ui::Ui& ui;
  ui::RunOptions::Answers answers;  // --yes / --no, or ask
  std::string delivered_host_path;  // named in every message
  std::string notice_date;          // 고시적용일 of the delivered file
  bool full_update = false;         // chk전체
  std::string pending_note_host_path;
  std::string applied_files_host_path;  // the record of applied files; empty: none is kept
};

enum class StartDecision {
  kGo,        // nothing stands in the way, or the pharmacist said Yes to every question
  kRefused,   // the file cannot be applied as it is (or an unattended run cannot answer)
  kDeclined,  // the pharmacist said No
};

// The checks that come before anything is written, in the order a pharmacist would want them:
// the delivered file's tables, columns and types; its notice date; its rows with impossible dates
// or codes; a notice or the very same file applied before (asked); a full update from a list of
// less than half the master's rows (asked; --yes does not answer it). Each refusal and question
// names the file and the problem. `digest` receives the file's content digest (empty when it could
// not be read), which the caller records once the run completes.
StartDecision CheckBeforeStart(const StartCheckContext& context, std::string* digest);

}  // namespace update
