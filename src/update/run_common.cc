#include "update/run_common.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "startup/program.h"
#include "update/update_window.h"

namespace update {

std::string CleanText(const std::string& text) {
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

std::string UpdateFilePath(const startup::Program& program) {
  std::string location = CleanText(program.settings.EDI_DATABASE);
  size_t slash = location.rfind('\\');
  std::string folder = slash == std::string::npos ? location : location.substr(0, slash);
  return folder + "\\심평원약.MDB";
}

db::Status PreviousNoticeDate(db::Database& database, const std::string& table, double* date) {
  const db::Dialect& d = database.dialect();
  std::unique_ptr<db::Recordset> rs;
  db::Status s = database.Query("select " + d.TopPrefix(1) + "* from " + table + " order by " +
                                    d.Descending(d.Quote("고시적용일")) + d.LimitSuffix(1),
                                &rs);
  if (!s.ok()) return s;
  *date = kNoPreviousNotice;
  if (!rs->eof()) {
    const db::Value& v = rs->field("고시적용일");
    if (!v.is_null() && v.AsText() != "") *date = v.AsDouble();
  }
  return db::Status::Ok();
}

void PrepareWindowForRun(frm보험약품갱신& window) {
  ui::UpdateWindowView& view = window.view();
  view.SetStartEnabled(false);
  view.SetCloseEnabled(false);
  view.SetBusyPointer(true);
  view.SetAnimationVisible(true);
  view.Repaint();
}

void ShowMissingUpdateFile(frm보험약품갱신& window) {
  window.program().ui->MessageBox("심평원약.MDB 자료를 찾을수 없어요", ui::Buttons::kOk,
                                  ui::Icon::kNone, "");
}

void ShowRuntimeError(frm보험약품갱신& window, const db::Status& status) {
  window.view().SetBusyPointer(false);
  window.program().ui->MessageBox(
      "런타임 오류 '" + std::to_string(status.number()) + "':\r\n\r\n" + status.description(),
      ui::Buttons::kOk, ui::Icon::kCritical, "");
}

int Percent(int64_t part, int64_t total) {
  return static_cast<int>(std::nearbyint(static_cast<double>(part) / total * 100.0));
}

std::string TodayYmd(const startup::Program& program) {
  std::tm now = program.clock->Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday);
  return buffer;
}

std::string StoredOrderKey(const db::Dialect& dialect, const std::string& alias) {
  if (dialect.name() == "SQLite") return alias + ".rowid";
  // PostgreSQL: the physical position. The merge never leaves two master rows of one standard code
  // with the same start date, so this only orders rows that already tied before the run.
  if (dialect.name() == "PostgreSQL") return alias + ".ctid";
  return "";
}

}  // namespace update
