/*
 * Reads the price periods of one drug code from a price table and carries the steps that every
 * save of a period shares. Each read goes through Load or QueryContaining, and both order periods
 * by 적용시작일 descending, so the period that started last is the one taken. Load fills the members
 * through LoadRow, or empties them through Clear, and sets 자료있음. A save runs in this order:
 * BeginUpdate (transaction and existence check), the subclass's own write, an optional
 * PushIntoProduct, then EndUpdate. EndUpdate commits, and only after that writes the product's
 * claims-file changes gathered in pending_claims_.
 */
#include "records/price_period.h"

#include "records/product_record.h"
#include "records/trim.h"

namespace records {

// Only the first row of the descending order is read. 코드 is always the first parameter, so
// `params` must list 코드 and then the values for the placeholders of `condition`, in order. 작업완료 is
// cleared on every load, whether a row is found or not.
db::Status PricePeriod::Load(const std::string& condition, const std::vector<db::Value>& params) {
  자료있음 = false;
  작업완료 = false;
  std::unique_ptr<db::Recordset> rs;
  db::Status s =
      db().Query("select * from " + table() + " where " + Quote("코드") + " = ? And " + condition +
                     " Order By " + db().dialect().Descending(Quote("적용시작일")),
                 params, &rs);
  if (!s.ok()) return s;
  // Finding no row is not an error: the members are emptied, 자료있음 stays false, and Ok is returned.
  if (rs->eof()) {
    Clear();
    return db::Status::Ok();
  }
  LoadRow(*rs);
  자료있음 = true;
  return db::Status::Ok();
}

void PricePeriod::LoadRow(const db::Recordset& row) {
  코드 = row.field("코드").AsText();
  적용시작일 = static_cast<int32_t>(row.field("적용시작일").AsInt());
  적용종료일 = static_cast<int32_t>(row.field("적용종료일").AsInt());
  약품명 = row.field("약품명").AsText();
  규격단위 = row.field("규격단위").AsText();
  업소명 = row.field("업소명").AsText();
  상한가 = Currency::FromValue(row.field("상한가"));
  저가가산금 = Currency::FromValue(row.field("저가가산금"));
  급여구분 = row.field("급여구분").AsText();
  약품구분 = row.field("약품구분").AsText();
  주성분코드 = row.field("주성분코드").AsText();
  기타1 = row.field("기타1").AsText();
  기타2 = row.field("기타2").AsText();
}

void PricePeriod::Clear() {
  코드.clear();
  적용시작일 = 적용종료일 = 0;
  약품명.clear();
  규격단위.clear();
  업소명.clear();
  상한가 = 저가가산금 = Currency();
  급여구분.clear();
  약품구분.clear();
  주성분코드.clear();
  기타1.clear();
  기타2.clear();
}

db::Status PricePeriod::RecordSelect() {
  return Load(Quote("적용시작일") + " = ?", {코드, 적용시작일});
}

// The always-true condition leaves only the code filter, so the descending order yields the period
// with the latest start, whatever its end.
db::Status PricePeriod::LatestRecordSelect() { return Load("1 = 1", {코드}); }

void PricePeriod::조건RecordSelect() {
  // 사용일자 fills both bounds. For example, 사용일자 150 matches a period from 100 to 200, and also one
  // from 150 to 150.
  db::Status s = Load(Quote("적용시작일") + " <= ? And " + Quote("적용종료일") + " >= ?",
                      {코드, 사용일자, 사용일자});
  // A failure is not returned to the caller. It is reported, and 자료있음 is forced false, so callers
  // see the same result as "not found".
  if (s.ok()) return;
  자료있음 = false;
  context_.errors.Report(class_name_ + ":조건ReordSelect", report::Failure::FromStatus(s));
}

bool PricePeriod::func_기준약가(int32_t& 기준일자, db::Status* status) {
  std::unique_ptr<db::Recordset> rs;
  // Only 코드 and 적용시작일 are selected, which is why field(1) below is the start date.
  db::Status s = QueryContaining(코드, 기준일자, Quote("코드") + ", " + Quote("적용시작일"), &rs);
  if (status != nullptr) *status = s;
  const bool found = s.ok() && !rs->eof();
  기준일자 = found ? static_cast<int32_t>(rs->field(1).AsInt()) : 0;
  return found;
}

db::Status PricePeriod::QueryContaining(const std::string& code, int32_t date,
                                        const std::string& columns,
                                        std::unique_ptr<db::Recordset>* rs) {
  const db::Dialect& d = db().dialect();
  // The dialect supplies the one-row limit as a prefix, a suffix, or both. Together with the
  // descending start order, this picks the latest of any overlapping periods.
  return db().Query("select " + d.TopPrefix(1) + columns + " from " + table() + " where " +
                        Quote("코드") + " = ? And " + Quote("적용시작일") + " <= ? And " +
                        Quote("적용종료일") + " >= ? Order By " +
                        d.Descending(Quote("적용시작일")) + d.LimitSuffix(1),
                    {code, date, date}, rs);
}

// *exists is also false when the query fails. The returned status is what tells the two cases
// apart.
db::Status PricePeriod::Exists(bool* exists) {
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query("select " + Quote("코드") + " from " + table() + " where " +
                                Quote("코드") + " = ? And " + Quote("적용시작일") + " = ?",
                            {코드, 적용시작일}, &rs);
  *exists = s.ok() && !rs->eof();
  return s;
}

db::Status PricePeriod::PushIntoProduct(bool selling_price, bool external) {
  cls상품 product(context_);
  // 검색구분 1 makes the product's Select match 연합회코드 and keep only rows with 바코드구분 0, ordered by
  // 상품코드.
  product.검색구분 = 1;
  product.연합회코드 = 코드;
  // A failed load has been shown and logged by the product's failure block.
  if (!product.RecordSelect()) return db::Status::Error(0, "");
  // When no product carries the code, nothing is pushed and the push counts as done.
  if (!product.자료있음) return db::Status::Ok();
  product.상품명 = 약품명;
  product.취급단위 = 규격단위;
  product.적용약가 = 상한가;
  product.약가1 = 상한가;
  if (selling_price) product.판매가 = 상한가;
  product.기준일자1 = std::to_string(적용시작일);
  product.관리메모 += "사용자 수정";
  product.외부트랜잭션 = external;
  const bool saved = product.Update();
  // The product's claims-file changes wait for this record's commit.
  pending_claims_.insert(pending_claims_.end(), product.pending_claims.begin(),
                         product.pending_claims.end());
  // The product's left-out lines are gathered even when its save failed, so the caller can still
  // show them.
  left_out.insert(left_out.end(), product.left_out.begin(), product.left_out.end());
  if (saved) return db::Status::Ok();
  // The product's own failure block has shown and logged the cause.
  return db::Status::Error(0, "");
}

bool PricePeriod::BeginUpdate(bool* exists, db::Status* status) {
  작업완료 = false;
  left_out.clear();
  pending_claims_.clear();
  *exists = false;
  *status = db().Begin();
  // began is false here, so FailUpdate only clears and logs; there is no transaction to roll back.
  if (!status->ok()) {
    FailUpdate(*status, false);
    return false;
  }
  *status = Exists(exists);
  // True means the transaction is open even when the lookup failed. The caller must still pass
  // that status to EndUpdate, which then rolls back.
  return true;
}

bool PricePeriod::EndUpdate(db::Status status) {
  // A failed status skips the commit. A commit that fails takes the same rollback path.
  if (status.ok()) status = db().Commit();
  if (!status.ok()) {
    // Pending claims are dropped on failure, so no change from a rolled-back update reaches the
    // claims file.
    pending_claims_.clear();
    FailUpdate(status, true);
    return false;
  }
  작업완료 = true;
  // Runs only after a successful commit. Claims changes that cannot be written end up as lines in
  // left_out.
  WriteCommittedClaims(context_, class_name_ + ":UPdate", &pending_claims_, &left_out);
  return true;
}

void PricePeriod::FailUpdate(const db::Status& status, bool began) {
  작업완료 = false;
  if (began) db().Rollback();
  context_.errors.Report(class_name_ + ":UPdate", report::Failure::FromStatus(status));
}

}  // namespace records
