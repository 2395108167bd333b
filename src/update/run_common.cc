/*
 * Helpers shared by the update procedures: settings text cleanup, the notice date a run starts
 * from, the message boxes of failures, whole percentages and today's date. StartingNotice reads
 * the master's newest notice through PreviousNoticeDate, lowers it to the pending note's notice
 * when that is older, and only then checks that the delivered file is still there. ClearPending
 * turns a run that otherwise succeeded into a failed one when its note cannot be removed.
 */
#include "update/run_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/files.h"

namespace update {

std::string CleanText(const std::string& text) {
  // NULs go first so blanks behind them are trimmed too: " ab\0 " becomes " ab ", then "ab". Only
  // spaces are trimmed; text of blanks alone gives "".
  std::string s = RemoveChar(text, '\0');
  size_t begin = s.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = s.find_last_not_of(' ');
  return s.substr(begin, end - begin + 1);
}

std::string RemoveChar(std::string text, char character) {
  std::erase(text, character);
  return text;
}

db::Status PreviousNoticeDate(db::Database& database, const std::string& table, double* date) {
  const db::Dialect& d = database.dialect();
  std::unique_ptr<db::Recordset> rs;
  // Newest first and one row, through the dialect's own top or limit form.
  db::Status s = database.Query("select " + d.TopPrefix(1) + "* from " + table + " order by " +
                                    d.Descending(d.Quote("고시적용일")) + d.LimitSuffix(1),
                                &rs);
  if (!s.ok()) return s;
  *date = kNoPreviousNotice;
  if (!rs->eof()) {
    const db::Value& v = rs->field("고시적용일");
    // A null or empty value keeps 20041231.
    if (!v.is_null() && v.AsText() != "") *date = v.AsDouble();
  }
  return db::Status::Ok();
}

bool StartingNotice(RunContext& run, double* previous) {
  *previous = kNoPreviousNotice;
  db::Status s = PreviousNoticeDate(run.store.db(), run.store.Table("DBF심평원약"), previous);
  if (!s.ok()) {
    ShowRuntimeError(run, s);
    return false;
  }
  // The older of the two wins: master 20240301 and a note of 20240201 give 20240201, so the rows
  // the interrupted run did not reach are taken up again.
  if (std::optional<double> unfinished = run.pending.Read()) {
    *previous = std::min(*previous, *unfinished);
  }
  if (!platform::FileExists(run.delivered_host_path)) {
    ShowMissingUpdateFile(run.ui);
    return false;
  }
  return true;
}

void ClearPending(RunContext& run, RunResult* result) {
  // Zero means the note is gone; any other value is an errno-style code, which strerror turns into
  // its text.
  const int error = run.pending.Clear();
  if (error == 0) return;
  // The busy state is ended before the modal box so the window is usable while it shows.
  run.progress.SetBusy(false);
  run.ui.MessageBox("약가 갱신을 마쳤으나 갱신 미완료 표시 파일을 지우지 못했습니다: " +
                        run.pending.path() + " (" + std::strerror(error) +
                        ")\r\n이 파일을 지워 주십시오. 남아 있으면 다음 실행이 같은 고시를 "
                        "다시 적용합니다.",
                    ui::Buttons::kOk, ui::Icon::kCritical, "약가갱신");
  result->outcome = Outcome::kFailed;
  result->summary.completed = false;
}

void ShowMissingUpdateFile(ui::Ui& ui) {
  ui.MessageBox("심평원약.MDB 자료를 찾을수 없어요", ui::Buttons::kOk, ui::Icon::kNone, "");
}

void ShowRuntimeError(RunContext& run, const db::Status& status) {
  run.progress.SetBusy(false);
  run.ui.MessageBox(
      "런타임 오류 '" + std::to_string(status.number()) + "':\r\n\r\n" + status.description(),
      ui::Buttons::kOk, ui::Icon::kCritical, "");
}

void ShowReportFailure(ui::Ui& ui, const std::string& error) {
  ui.MessageBox("약가 갱신은 완료되었으나 약가 변동 보고서를 만들지 못했습니다.\r\n" + error,
                ui::Buttons::kOk, ui::Icon::kCritical, "약가변동");
}

int Percent(int64_t part, int64_t total) {
  // nearbyint rounds in the current rounding mode, to nearest with halves to even by default: 1 of
  // 8 gives 12.5, shown as 12.
  return static_cast<int>(std::nearbyint(static_cast<double>(part) / total * 100.0));
}

std::string TodayYmd(const platform::Clock& clock) {
  std::tm now = clock.Now();
  char buffer[32];
  // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 give "20240305".
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday);
  return buffer;
}

}  // namespace update
