/*
 * Extends the price period with a classification number and saves a corrected period, then pushes
 * it into the product with that insurance code.
 */
#include "records/insured_drug_price.h"

namespace records {

void cls심평원상품::LoadRow(const db::Recordset& row) {
  // The base fields are loaded or cleared first, then the column this class adds.
  PricePeriod::LoadRow(row);
  분류번호 = row.field("분류번호").AsText();
}

void cls심평원상품::Clear() {
  PricePeriod::Clear();
  분류번호.clear();
}

bool cls심평원상품::Update() {
  bool exists = false;
  db::Status s;
  if (!BeginUpdate(&exists, &s)) return false;
  if (s.ok() && exists) {
    // 적용시작일 is both set and matched with the same value. The bound values follow the placeholders:
    // the five SET values, then 코드 and 적용시작일.
    s = db().Execute("update " + table() + " set " + Quote("적용시작일") + " = ?, " +
                         Quote("약품명") + " = ?, " + Quote("규격단위") + " = ?, " +
                         Quote("상한가") + " = ?, " + Quote("기타1") + " = ? where " +
                         Quote("코드") + " = ? And " + Quote("적용시작일") + " = ?",
                     {적용시작일, 약품명, 규격단위, 상한가.ToValue(), 기타1, 코드, 적용시작일});
    // The product is updated only after this row's update succeeded. Either status goes to
    // EndUpdate.
    if (s.ok()) s = PushIntoProduct(/*selling_price=*/false, /*external=*/false);
  }
  return EndUpdate(s);
}

}  // namespace records
