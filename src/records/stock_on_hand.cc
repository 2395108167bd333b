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
  // The latest change per product wins; of changes on one date, the last one read.
  std::unordered_map<std::string, std::string> latest;
  s = db.Query("SELECT " + d.Quote("상품코드") + ", " + d.Quote("날짜") + ", " + d.Quote("현재고") +
                   " FROM " + tables.Table("재고변경이력"),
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
