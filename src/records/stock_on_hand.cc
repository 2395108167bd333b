#include "records/stock_on_hand.h"

#include <memory>
#include <vector>

namespace records {

namespace {

// The latest stock change of one product as the pass over the table finds it.
struct Latest {
  std::string date;
  double stock = 0;
  bool tied = false;  // another change has the same date: the one stored last decides
};

// Of a product's changes on `date`, the one stored last (cls상품::현재고량's rule).
db::Status LastStoredOfDate(db::Database& db, const std::string& table, const std::string& code,
                            const std::string& date, double* stock) {
  const db::Dialect& d = db.dialect();
  const std::string stored = d.StoredOrderKey("변");
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db.Query(
      "SELECT " + d.TopPrefix(1) + "변." + d.Quote("현재고") + " FROM " + table +
          " as 변 WHERE 변." + d.Quote("상품코드") + " = ? AND 변." + d.Quote("날짜") + " = ?" +
          (stored.empty() ? "" : " ORDER BY " + d.Descending(stored)) + d.LimitSuffix(1),
      {code, date}, &rs);
  if (s.ok() && !rs->eof()) *stock = rs->field(0).AsDouble(0);
  return s;
}

}  // namespace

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
  // The latest change per product wins, in one pass in whatever order the engine reads; a product
  // with two changes on its latest date (rare) is asked again for the one stored last, so that no
  // engine has to sort the whole table.
  std::unordered_map<std::string, Latest> latest;
  s = db.Query("SELECT " + d.Quote("상품코드") + ", " + d.Quote("날짜") + ", " + d.Quote("현재고") +
                   " FROM " + tables.Table("재고변경이력"),
               {}, &rs);
  while (s.ok() && !rs->eof()) {
    const std::string date = rs->field(1).AsText();
    auto [at, first] = latest.try_emplace(rs->field(0).AsText());
    if (first || date > at->second.date) {
      at->second = Latest{date, rs->field(2).AsDouble(0), false};
    } else if (date == at->second.date) {
      at->second.tied = true;
    }
    s = rs->MoveNext();
  }
  rs.reset();
  for (auto& [code, change] : latest) {
    if (s.ok() && change.tied) {
      s = LastStoredOfDate(db, tables.Table("재고변경이력"), code, change.date, &change.stock);
    }
    (*out)[code] = change.stock;
  }
  return s;
}

}  // namespace records
