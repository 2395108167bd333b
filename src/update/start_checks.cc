#include "update/start_checks.h"

#include <future>
#include <memory>

#include "database/delivered_check.h"
#include "platform/file_digest.h"
#include "update/applied_files.h"
#include "update/pending_sync.h"

namespace update {

namespace {

constexpr char kTitle[] = "약가파일 확인";

std::string Count(int64_t n) {
  std::string digits = std::to_string(n), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

StartDecision Refuse(const StartCheckContext& c, const std::string& problem) {
  c.ui.MessageBox(c.delivered_host_path + "\r\n" + problem +
                      "\r\n약가 갱신을 하지 않았습니다. 자료는 바뀌지 않았습니다.",
                  ui::Buttons::kOk, ui::Icon::kCritical, kTitle);
  return StartDecision::kRefused;
}

StartDecision Ask(const StartCheckContext& c, const std::string& question) {
  ui::Answer answer = c.ui.MessageBox(c.delivered_host_path + "\r\n" + question,
                                      ui::Buttons::kYesNo, ui::Icon::kQuestion, kTitle);
  return answer == ui::Answer::kYes ? StartDecision::kGo : StartDecision::kDeclined;
}

std::string ImpossibleRowsText(const database::ImpossibleRows& found) {
  std::string text = "약가파일의 DBF심평원약 표 " + Count(found.rows) + "행 가운데 " +
                     Count(found.count) +
                     "행은 날짜나 코드, 약가가 잘못되어 약가 갱신에 쓸 수 없습니다:";
  for (const std::string& example : found.examples) text += "\r\n  " + example;
  int64_t more = found.count - static_cast<int64_t>(found.examples.size());
  if (more > 0) text += "\r\n  … 외 " + Count(more) + "행";
  return text + "\r\n바른 약가파일을 다시 받아 주십시오.";
}

// Why the delivered notice or file counts as applied already; empty when it does not. A killed
// run's note means its notice has not been applied, whatever the record says.
std::string AppliedBefore(const StartCheckContext& c, const std::string& digest) {
  if (RunUnfinished(c.store, c.pending_note_host_path)) return "";
  db::Database& db = c.store.db();
  std::unique_ptr<db::Recordset> rows;
  db::Status s = db.Query("SELECT COUNT(*) FROM " + c.store.Table("갱신정보") + " WHERE " +
                              db.dialect().Quote("날짜") + " = ?",
                          {db::Value(c.notice_date)}, &rows);
  if (s.ok() && !rows->eof() && rows->field(0).AsInt() > 0) {
    return "고시적용일 " + c.notice_date + "의 약가 갱신 기록이 갱신정보에 있습니다";
  }
  std::string notice, day;
  if (!digest.empty() && !c.applied_files_host_path.empty() &&
      AppliedFiles(c.applied_files_host_path).Find(digest, &notice, &day)) {
    return "내용이 같은 약가파일(고시적용일 " + notice + ")을 " + day + "에 적용하였습니다";
  }
  return "";
}

// The master's row count; -1 when it cannot be read (the run itself will then say why).
int64_t MasterRows(const StartCheckContext& c) {
  std::unique_ptr<db::Recordset> rows;
  db::Status s = c.store.db().Query("SELECT COUNT(*) FROM " + c.store.Table("DBF심평원약"), &rows);
  return s.ok() && !rows->eof() ? rows->field(0).AsInt() : -1;
}

StartDecision CheckFullUpdateSize(const StartCheckContext& c, int64_t delivered_rows) {
  if (!c.full_update) return StartDecision::kGo;
  int64_t master_rows = MasterRows(c);
  if (master_rows < 0 || delivered_rows * 2 >= master_rows) return StartDecision::kGo;
  const std::string problem = "전체약가갱신을 선택했지만 약가파일의 행(" + Count(delivered_rows) +
                              "행)이 약가 마스터(" + Count(master_rows) +
                              "행)의 절반도 되지 않습니다.\r\n일부만 담긴 파일이면 모든 상품이 "
                              "모자란 자료로 다시 쓰입니다.";
  if (c.answers == ui::RunOptions::Answers::kYes) {
    return Refuse(c, problem +
                         "\r\n--yes 로는 이 질문에 답하지 않습니다. 직접 실행하여 답해 "
                         "주십시오.");
  }
  return Ask(c, problem + " 계속하시겠습니까?");
}

}  // namespace

StartDecision CheckBeforeStart(const StartCheckContext& c, std::string* digest) {
  digest->clear();
  std::string problem = database::CheckDeliveredTables(c.delivered);
  if (!problem.empty()) return Refuse(c, problem);
  if (!database::IsEightDigitDate(c.notice_date)) {
    return Refuse(
        c, "약가파일의 고시적용일 '" + c.notice_date + "'은 여덟 자리 날짜(YYYYMMDD)가 아닙니다.");
  }
  // Both read the whole file: the digest is taken on a second thread while the rows are checked.
  std::future<std::string> digest_of =
      std::async(std::launch::async, [path = c.delivered_host_path] {
        std::string hex;
        return platform::FileSha256(path, &hex) == 0 ? hex : std::string();
      });
  database::ImpossibleRows found;
  problem = database::FindImpossibleRows(c.delivered, &found);
  if (!problem.empty()) return Refuse(c, problem);
  if (found.count > 0) return Refuse(c, ImpossibleRowsText(found));
  // A notice lists the drugs it prices: a list without a row is no notice, and applied it would
  // record the notice as done (a full update would even empty the master).
  if (found.rows == 0) {
    return Refuse(c,
                  "약가파일의 DBF심평원약 표에 약가 행이 하나도 없습니다. 약가 고시 자료가 "
                  "아닙니다.\r\n바른 약가파일을 다시 받아 주십시오.");
  }

  *digest = digest_of.get();
  std::string applied = AppliedBefore(c, *digest);
  if (!applied.empty()) {
    StartDecision again = Ask(c, applied + ".\r\n같은 고시를 다시 적용하시겠습니까?");
    if (again != StartDecision::kGo) return again;
  }
  return CheckFullUpdateSize(c, found.rows);
}

}  // namespace update
