// The setting history of the product record: every change of 약가1 or 급여구분 leaves a row in
// 상품설정이력, and a changed price of an insured product goes back into the price master and the
// claims file.
#include <filesystem>
#include <memory>
#include <system_error>

#include "records/claims_file.h"
#include "records/product_record.h"
#include "records/trim.h"
#include "records/yyyymmdd.h"

namespace records {

namespace {

// The tag under which every failure of the history step is reported or recorded.
constexpr char kHistoryTag[] = "cls상품:상품설정이력저장";
constexpr char kMasterChanged[] = "심평원 데이터베이스 변경";
constexpr char kMissingClaimsText[] =
    "청구기초자료 경로에 심평원약.dbf 파일이 존재하지 안습니다.\r\n"
    "경로를 다시 확인하시거나 약가패치를 다시 해 주십시오.";

// Gives false for an empty path and for any path that is not a regular file. The error_code
// overload turns filesystem errors into false instead of an exception.
bool FileExists(const std::string& host_path) {
  std::error_code error;
  return !host_path.empty() && std::filesystem::is_regular_file(host_path, error);
}

}  // namespace

// Runs the history step. When no transaction is open, it writes the collected claims changes at
// once; inside one, they stay in pending_claims for whoever commits. Only `written` reaches the
// caller, because SaveHistory has already reported its failures.
bool cls상품::상품설정이력저장(const std::string& 상품코드_, const std::string& 연합회코드_,
                               Currency 약가, const std::string& 급여구분_, const std::string& 비고,
                               const std::string& 기준일자1_, const std::string& /*기준일자2*/,
                               int16_t 변경구분) {
  bool written = false;
  SaveHistory(상품코드_, 연합회코드_, 약가, 급여구분_, 비고, 기준일자1_, 변경구분, &written);
  if (!db().in_transaction()) {
    WriteCommittedClaims(context_, kHistoryTag, &pending_claims, &left_out);
  }
  return written;
}

db::Status cls상품::SaveHistory(const std::string& code, const std::string& insurance_code,
                                Currency price, const std::string& benefit, const std::string& note,
                                const std::string& start_date, int16_t kind, bool* written) {
  *written = false;
  // Today's date in dashless form: a YYYY-MM-DD text becomes YYYYMMDD. It is used as 설정일자 and as
  // the key of the per-day sequence.
  const std::string day = Trim(RemoveDashes(Today(context_.clock)));
  // The start date as a number, after dashes and spaces are removed. This same number selects the
  // price master's period and the claims file's row.
  const int start = static_cast<int>(db::Value(Trim(RemoveDashes(start_date))).AsInt());
  std::string note2;
  db::Status s;
  // The master and the claims file change only for a change (kind 1) of a product with an
  // insurance code. An insert (kind 0) or an uninsured product goes straight to the history row.
  if (!insurance_code.empty() && kind == 1) {
    bool changed = false;
    s = UpdatePriceMaster(insurance_code, start, price, &changed);
    if (s.ok() && changed) note2 = kMasterChanged;
    // A missing claims file ends the step with Ok and writes no history row. Any master update
    // above stays part of the open transaction.
    if (s.ok() && !FileExists(context_.claims_dbf)) {
      context_.ui.MessageBox(kMissingClaimsText, ui::Buttons::kOk, ui::Icon::kInformation,
                             "실행오류");
      left_out.push_back("청구파일 " + context_.claims_dbf +
                         " 이 없어 상품설정이력 행과 청구파일의 약가를 쓰지 않았습니다");
      // The message above has told the user; the record only keeps the path.
      if (!context_.errors.Record(
              kHistoryTag, report::Failure::FromStatus(db::Status::Error(
                               db::Status::kFileNotFound,
                               "File not found: '" + context_.claims_dbf + "'.", "dBASE")))) {
        context_.errors.EndUnrecorded();
      }
      return db::Status::Ok();
    }
    if (s.ok()) {
      // The claims file lies outside the transaction: it is only looked up here and written once
      // the transaction has committed. A file that cannot take the change leaves the history
      // unwritten but does not undo the product.
      bool found = false;
      // This only checks that the claims file has the row for the code and start date. The write
      // itself is queued in pending_claims.
      db::Status claims = FindClaimsRow(context_.claims_dbf, insurance_code, start, &found);
      if (!claims.ok()) {
        left_out.push_back("청구파일 " + context_.claims_dbf + " 을 쓸 수 없어 상품설정이력 행과 " +
                           "청구파일의 약가를 쓰지 않았습니다: " + claims.description());
        context_.errors.Report(kHistoryTag, report::Failure::FromStatus(claims));
        return db::Status::Ok();
      }
      // When the claims file lacks the row, no change is queued, but the history row is still
      // written.
      if (found) {
        pending_claims.push_back(ClaimsChange{insurance_code, start, price, 급여구분});
        note2 = kMasterChanged;
      }
    }
  }
  int64_t sequence = 1;
  // Skipped when the master update failed, so `s` carries that failure into the report below.
  if (s.ok()) s = NextSequence(code, day, &sequence);
  if (s.ok()) {
    // 사용자설정 is always written empty. 비고2 holds the master-changed note, or nothing.
    s = db().Execute(
        "INSERT INTO " + Table("상품설정이력") + "(" +
            db::QuotedList(db().dialect(), {"상품코드", "연합회코드", "설정일자", "사용자설정",
                                            "일련번호", "약가", "급여구분", "비고", "비고2"}) +
            ") values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {code, insurance_code, day, "", sequence, price.ToValue(), benefit, note, note2});
  }
  // Failures of the store are reported here and returned, unlike the claims-file cases above,
  // which return Ok.
  if (!s.ok()) {
    context_.errors.Report(kHistoryTag, report::Failure::FromStatus(s));
    return s;
  }
  *written = true;
  return s;
}

// Updates only the period that starts on `start`. *changed is true only when at least one row
// matched, so a master without that period is not an error. The benefit written is the member
// 급여구분, not an argument.
db::Status cls상품::UpdatePriceMaster(const std::string& code, int start, Currency price,
                                      bool* changed) {
  int64_t affected = 0;
  db::Status s = db().Execute("UPDATE " + Table("DBF심평원약") + " SET " + Quote("상한가") +
                                  " = ?, " + Quote("급여구분") + " = ? WHERE " + Quote("코드") +
                                  " = ? AND " + Quote("적용시작일") + " = ?",
                              {price.ToValue(), 급여구분, code, start}, &affected);
  *changed = s.ok() && affected > 0;
  return s;
}

// The highest 일련번호 for this product and day, plus one, or 1 for the first row of the day. For
// example, stored numbers 1 and 2 give 3.
db::Status cls상품::NextSequence(const std::string& code, const std::string& day,
                                 int64_t* sequence) {
  const db::Dialect& d = db().dialect();
  std::unique_ptr<db::Recordset> rs;
  db::Status s =
      db().Query("Select " + d.TopPrefix(1) + Quote("일련번호") + " From " + Table("상품설정이력") +
                     " Where " + Quote("상품코드") + " = ? And " + Quote("설정일자") +
                     " = ? Order By " + d.Descending(Quote("일련번호")) + d.LimitSuffix(1),
                 {code, day}, &rs);
  if (!s.ok()) return s;
  *sequence = rs->eof() ? 1 : rs->field(0).AsInt() + 1;
  return s;
}

}  // namespace records
