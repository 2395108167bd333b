#pragma once

#include <cstdint>
#include <string>

#include "db/database.h"
#include "platform/clock.h"
#include "ui/ui.h"
#include "update/run_context.h"

namespace update {

constexpr double kNoPreviousNotice = 20041231;

// A settings text with NUL characters removed and leading and trailing blanks trimmed.
std::string CleanText(const std::string& text);
// Text with every occurrence of `character` removed.
std::string RemoveChar(std::string text, char character);

// The newest 고시적용일 of the master `table` (quoted, qualified), 20041231 when the master is
// empty or that value is empty.
db::Status PreviousNoticeDate(db::Database& database, const std::string& table, double* date);

// The notice a run synchronises from: the newest 고시적용일 of the master, or the older notice an
// unfinished earlier run started from (its unreached rows must still be synchronised). False, with
// its message shown, when the master cannot be read or the delivered file has gone.
bool StartingNotice(RunContext& run, double* previous);

// The message "심평원약.MDB 자료를 찾을수 없어요" in a plain box.
void ShowMissingUpdateFile(ui::Ui& ui);

// The generic run-time error box of a failure before the procedure's own handler is armed.
void ShowRuntimeError(RunContext& run, const db::Status& status);

// Removes the note of the run once its synchronisation and record are done (and, in the embedded
// store, the files have their own journal modes back). A note that stays would have the next run
// take the notice up as unfinished and apply it again: the run then counts as failed and says
// which file to remove.
void ClearPending(RunContext& run, RunResult* result);

// The change report could not be made: the update itself stands.
void ShowReportFailure(ui::Ui& ui, const std::string& error);

// part ÷ total × 100 as a whole percentage, halves to even.
int Percent(int64_t part, int64_t total);

// Today's date as YYYYMMDD text.
std::string TodayYmd(const platform::Clock& clock);

}  // namespace update
