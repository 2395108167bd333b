// The product record's purchase and sale dates, its own price rule over the two stored prices and
// its stock quantities. None has a failure block: a failure is returned to the caller.
#include <memory>

#include "records/product_record.h"
#include "records/yyyymmdd.h"

namespace records {

namespace {

// The voucher kinds (입출구분 of a 전표구분 1 voucher) that bring stock in or take it out.
constexpr char kIncomingKinds[] = "(0, 2, 4)";
constexpr char kOutgoingKinds[] = "(1, 3, 5)";

// The order of a product's stock changes, latest first: the latest date, then of changes on one
// date the one stored last, on every store alike (the rule StockOnHand follows too).
std::string LatestChangeFirst(const db::Dialect& d) {
  // When a dialect has no stored-order key it returns empty text, and changes on one date then
  // come in the engine's order.
  const std::string stored = d.StoredOrderKey("변");
  return " Order By " + d.Descending("변." + d.Quote("날짜")) +
         (stored.empty() ? "" : ", " + d.Descending(stored));
}

}  // namespace

// One aggregate over the product's voucher lines: MIN or MAX of 전표일자 among vouchers with 전표구분 1
// whose 입출구분 is in the chosen list, joined to 입출상품 on 전표일자 and 전표번호.
db::Status cls상품::VoucherDate(bool incoming, bool first, std::string* date) {
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query(
      std::string("select ") + (first ? "MIN" : "MAX") + "(거." + Quote("전표일자") + ") from " +
          Table("거래전표") + " as 거, " + Table("입출상품") + " as 입 where 거." +
          Quote("전표구분") + " = 1 and 거." + Quote("입출구분") + " in " +
          (incoming ? kIncomingKinds : kOutgoingKinds) + " and 입." + Quote("전표일자") + " = 거." +
          Quote("전표일자") + " and 입." + Quote("전표번호") + " = 거." + Quote("전표번호") +
          " and 입." + Quote("상품코드") + " = ?",
      {상품코드}, &rs);
  if (!s.ok()) return s;
  // No row, or text that is empty once its dashes are removed, means no such voucher, and today's
  // date is given instead.
  const std::string found = rs->eof() ? "" : RemoveDashes(rs->field(0).AsText());
  *date = found.empty() ? Today(context_.clock) : found;
  return s;
}

// First purchase is MIN over the incoming kinds, last purchase is MAX over them, and last sale is
// MAX over the outgoing kinds.
db::Status cls상품::최초매입일(std::string* date) { return VoucherDate(true, true, date); }
db::Status cls상품::최근매입일(std::string* date) { return VoucherDate(true, false, date); }
db::Status cls상품::최근판매일(std::string* date) { return VoucherDate(false, false, date); }

// Picks a price by which reference dates the use date has reached. A use date counts only with 8
// or 10 characters and a valid date; otherwise it is today, and so is any invalid reference date.
Currency cls상품::func_기준약가(const std::string& 기준일자1_, const std::string& 기준일자2_,
                                Currency 약가1_, Currency 약가2_,
                                const std::string& 사용일자_) const {
  const int today = DateNumber(Today(context_.clock));
  auto or_today = [today](const std::string& text) {
    const int date = DateNumber(text);
    return date != 0 ? date : today;
  };
  const int use = 사용일자_.size() == 8 || 사용일자_.size() == 10 ? or_today(사용일자_) : today;
  const int first = or_today(기준일자1_), second = or_today(기준일자2_);
  Currency result;
  // 약가1 is checked second, so it wins whenever its date has come: 기준일자1 20240101, 기준일자2 20240301
  // and use 20240401 give 약가1; if neither date has come, the default Currency is returned.
  if (second <= use) result = 약가2_;
  if (first <= use) result = 약가1_;
  return result;
}

// Two sums of 수량, over incoming and over outgoing lines; 10 in, 3 out and a member 이월재고 of 5 give
// 12. The carried stock comes from the member, not a fresh read.
db::Status cls상품::현재고량_Backup(double* quantity) {
  double sums[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<db::Recordset> rs;
    db::Status s = db().Query(
        "select sum(입." + Quote("수량") + ") from " + Table("거래전표") + " as 거, " +
            Table("입출상품") + " as 입 where 거." + Quote("전표구분") + " = 1 and 거." +
            Quote("입출구분") + " in " + (i == 0 ? kIncomingKinds : kOutgoingKinds) + " and 입." +
            Quote("전표일자") + " = 거." + Quote("전표일자") + " and 입." + Quote("전표번호") +
            " = 거." + Quote("전표번호") + " and 입." + Quote("상품코드") + " = ?",
        {상품코드}, &rs);
    if (!s.ok()) return s;
    sums[i] = rs->eof() ? 0 : rs->field(0).AsDouble();
  }
  *quantity = sums[0] - sums[1] + 이월재고;
  return db::Status::Ok();
}

db::Status cls상품::현재고량(double* quantity) {
  const db::Dialect& d = db().dialect();
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query("Select " + d.TopPrefix(1) + "변." + Quote("현재고") + " From " +
                                Table("재고변경이력") + " as 변 Where 변." + Quote("상품코드") +
                                " = ?" + LatestChangeFirst(d) + d.LimitSuffix(1),
                            {상품코드}, &rs);
  if (!s.ok()) return s;
  // The latest change row holds the stock on hand. A product with no change falls back to the 이월재고
  // stored in 상품, or to 0 if no 상품 row matches.
  if (!rs->eof()) {
    *quantity = rs->field(0).AsDouble();
    return s;
  }
  s = db().Query("Select " + Quote("이월재고") + " From " + Table("상품") + " Where " +
                     Quote("상품코드") + " = ?",
                 {상품코드}, &rs);
  if (!s.ok()) return s;
  *quantity = rs->eof() ? 0 : rs->field(0).AsDouble();
  return s;
}

// The latest change dated on or before the member 기준일자1; with none the result is 0, with no
// fallback to 이월재고.
db::Status cls상품::기준일자현재고량(double* quantity) {
  const db::Dialect& d = db().dialect();
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query("Select " + d.TopPrefix(1) + "변." + Quote("현재고") + " From " +
                                Table("재고변경이력") + " as 변 Where 변." + Quote("상품코드") +
                                " = ? And 변." + Quote("날짜") + " <= ?" + LatestChangeFirst(d) +
                                d.LimitSuffix(1),
                            {상품코드, 기준일자1}, &rs);
  if (!s.ok()) return s;
  *quantity = rs->eof() ? 0 : rs->field(0).AsDouble();
  return s;
}

}  // namespace records
