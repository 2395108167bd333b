/*
 * Saves one price period of a raw-material drug between BeginUpdate and EndUpdate. For a new
 * period, Fun적용일자설정 first cuts the period the new start falls in, or finds where the next one
 * begins, and leaves the bounds in 신규시작일 and 이전종료일. Update copies them into 적용시작일 and 적용종료일 before
 * WriteRow inserts the row. A stored period is rewritten under its key 코드 and 적용시작일.
 * PushIntoProduct runs last, and any failure reaches EndUpdate as a non-ok status.
 */
#include "records/raw_material_price.h"

#include <vector>

#include "db/column_values.h"
#include "records/yyyymmdd.h"

namespace records {

namespace {

// The columns Update writes after the period's bounds, in order.
const std::vector<std::string>& DetailColumns() {
  static const std::vector<std::string> kColumns = {
      "약품명",   "규격단위", "업소명",     "상한가", "저가가산금",
      "급여구분", "약품구분", "주성분코드", "기타1",  "기타2"};
  return kColumns;
}

}  // namespace

// Reads the bounds of the period QueryContaining returns. Its old end goes to 이전종료일, then it is
// cut to end the day before `start`: a new start of 20240301 ends it on 20240229.
db::Status clsDBF원료약품::ClosePeriodAt(int32_t start, const std::string& code, bool* closed) {
  *closed = false;
  std::unique_ptr<db::Recordset> rs;
  db::Status s =
      QueryContaining(code, start, Quote("적용시작일") + ", " + Quote("적용종료일"), &rs);
  // With no containing period, `closed` stays false with an ok status, which sends the caller to
  // EndBeforeNextPeriod.
  if (!s.ok() || rs->eof()) return s;
  const int64_t previous_start = rs->field(0).AsInt();
  이전종료일 = static_cast<int32_t>(rs->field(1).AsInt());
  rs.reset();
  int day_before = 0;
  s = DayBefore(start, &day_before);
  if (!s.ok()) return s;
  *closed = true;
  return db().Execute("Update " + table() + " Set " + Quote("적용종료일") + " = ? Where " +
                          Quote("코드") + " = ? and " + Quote("적용시작일") + " = ?",
                      {day_before, code, previous_start});
}

db::Status clsDBF원료약품::EndBeforeNextPeriod(int32_t start, const std::string& code,
                                               int32_t* end) {
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query("Select MIN(" + Quote("적용시작일") + ") From " + table() + " Where " +
                                Quote("코드") + " = ? And " + Quote("적용시작일") + " > ?",
                            {code, start}, &rs);
  if (!s.ok()) return s;
  *end = kOpenEndDate;
  // MIN over no rows yields one null row, so both cases give the open end 99991231; a next start
  // of 20240701 gives 20240630.
  if (rs->eof() || rs->field(0).is_null()) return s;
  int day_before = 0;
  s = DayBefore(static_cast<int>(rs->field(0).AsInt()), &day_before);
  if (s.ok()) *end = day_before;
  return s;
}

db::Status clsDBF원료약품::Fun적용일자설정(int32_t 시작일, const std::string& code) {
  db::Status s =
      IsCalendarDate(시작일)
          ? db::Status::Ok()
          : db::Status::Error(13, "Type mismatch: " + std::to_string(시작일) + " is no date");
  bool closed = false;
  if (s.ok()) s = ClosePeriodAt(시작일, code, &closed);
  // No period contains the new start: it runs up to the next period, or open-ended.
  if (s.ok() && !closed) s = EndBeforeNextPeriod(시작일, code, &이전종료일);
  if (s.ok()) {
    신규시작일 = 시작일;
    return s;
  }
  // Every failure, including a start that is no calendar date (error 13), is reported under the
  // class name plus ":UPdate" and also returned.
  context().errors.Report(class_name() + ":UPdate", report::Failure::FromStatus(s));
  return s;
}

db::Status clsDBF원료약품::WriteRow(bool exists) {
  db::ColumnValues row = {{"적용시작일", 적용시작일},
                          {"적용종료일", 적용종료일},
                          {"약품명", 약품명},
                          {"규격단위", 규격단위},
                          {"업소명", 업소명},
                          {"상한가", 상한가.ToValue()},
                          {"저가가산금", 저가가산금.ToValue()},
                          {"급여구분", 급여구분},
                          {"약품구분", 약품구분},
                          {"주성분코드", 주성분코드},
                          {"기타1", 기타1},
                          {"기타2", 기타2}};
  std::vector<std::string> columns = {"적용시작일", "적용종료일"};
  columns.insert(columns.end(), DetailColumns().begin(), DetailColumns().end());
  // The update sets every column, 적용시작일 included, and keys on 코드 and 적용시작일, whose values follow
  // the SET values.
  if (exists) {
    std::vector<db::Value> values;
    db::Status s = db::ValuesInOrder(row, columns, &values);
    if (!s.ok()) return s;
    values.emplace_back(코드);
    values.emplace_back(적용시작일);
    std::string sets;
    for (const std::string& column : columns)
      sets += (sets.empty() ? "" : ", ") + Quote(column) + " = ?";
    return db().Execute("update " + table() + " set " + sets + " where " + Quote("코드") +
                            " = ? And " + Quote("적용시작일") + " = ?",
                        values);
  }
  // An insert also needs the key 코드, added to the row and put first among the columns.
  db::SetColumn(row, "코드", 코드);
  columns.insert(columns.begin(), "코드");
  std::unique_ptr<db::RowStatement> insert;
  db::Status s = db::RowStatement::PrepareInsert(db(), table(), columns, &insert);
  return s.ok() ? insert->Execute(row) : s;
}

bool clsDBF원료약품::Update() {
  bool exists = false;
  db::Status s;
  // When BeginUpdate returns false, Update returns false without calling EndUpdate.
  if (!BeginUpdate(&exists, &s)) return false;
  if (s.ok() && !exists) {
    s = Fun적용일자설정(적용시작일, 코드);
    if (s.ok()) {
      적용시작일 = 신규시작일;
      적용종료일 = 이전종료일;
    } else {
      // Already logged under this record's tag; the rollback below needs no second record.
      s = db::Status::Error(0, "");
    }
  }
  if (s.ok()) s = WriteRow(exists);
  if (s.ok()) s = PushIntoProduct(/*selling_price=*/true, /*external=*/true);
  return EndUpdate(s);
}

}  // namespace records
