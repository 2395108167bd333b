#include "records/stock_on_hand.h"

#include <memory>

namespace records {

db::Status StockOnHand(RecordTables& tables, std::unordered_map<std::string, double>* out) {
  db::Database& db = tables.db();
  const db::Dialect& d = db.dialect();
  out->clear();
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db.Query("SELECT " + d.Quote("상품코드") + ", " + d.Quote("이월재고") + " FROM " +
                              tables.Table("상품"),
                          {}, &rs);
  while (s.ok() && !rs->eof()) {
    (*out)[rs->field(0).AsText()] = rs->field(1).AsDouble(0);
    s = rs->MoveNext();
  }
  if (!s.ok()) return s;
  // The latest change per product wins; of changes on one date, the one stored last (read last
  // here, in stored order), as cls상품::현재고량 picks it.
  std::unordered_map<std::string, std::string> latest;
  const std::string stored = d.StoredOrderKey("변");
  s = db.Query("SELECT 변." + d.Quote("상품코드") + ", 변." + d.Quote("날짜") + ", 변." +
                   d.Quote("현재고") + " FROM " + tables.Table("재고변경이력") + " as 변" +
                   (stored.empty() ? "" : " ORDER BY " + d.Ascending(stored)),
               {}, &rs);
  while (s.ok() && !rs->eof()) {
    const std::string code = rs->field(0).AsText(), date = rs->field(1).AsText();
    auto [at, first] = latest.try_emplace(code, date);
    if (first || date >= at->second) {
      at->second = date;
      (*out)[code] = rs->field(2).AsDouble(0);
    }
    s = rs->MoveNext();
  }
  return s;
}

}  // namespace records
