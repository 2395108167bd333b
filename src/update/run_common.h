#pragma once

#include <cstdint>
#include <string>

#include "db/database.h"

namespace startup {
struct Program;
}

namespace update {

class frm보험약품갱신;

constexpr double kNoPreviousNotice = 20041231;

// A settings text with NUL characters removed and leading and trailing blanks trimmed.
std::string CleanText(const std::string& text);
// Text with every occurrence of `character` removed.
std::string RemoveChar(std::string text, char character);

// Windows path of the delivered price file: the folder of EDI_DATABASE + "\심평원약.MDB".
std::string UpdateFilePath(const startup::Program& program);

// The newest 고시적용일 of the master `table` (quoted, qualified), 20041231 when the master is
// empty or that value is empty.
db::Status PreviousNoticeDate(db::Database& database, const std::string& table, double* date);

// Disables the buttons, shows the busy pointer and the animation and repaints: the window as it
// looks while an update runs.
void PrepareWindowForRun(frm보험약품갱신& window);

// The message "심평원약.MDB 자료를 찾을수 없어요" in a plain box.
void ShowMissingUpdateFile(frm보험약품갱신& window);

// The generic run-time error box of a failure before the procedure's own handler is armed.
void ShowRuntimeError(frm보험약품갱신& window, const db::Status& status);

// part ÷ total × 100 as a whole percentage, halves to even.
int Percent(int64_t part, int64_t total);

// Today's date as YYYYMMDD text.
std::string TodayYmd(const startup::Program& program);

// The sort key that keeps stored order among rows tying on every other key, for a table under
// `alias`; empty when the engine offers none.
std::string StoredOrderKey(const db::Dialect& dialect, const std::string& alias);

}  // namespace update
