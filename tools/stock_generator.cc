/*
 * Generates a purchase and sale history for products and writes it through three prepared inserts:
 * a 거래전표 voucher, its 입출상품 line, and the resulting stock in 재고변경이력. FillStock prepares the
 * statements before beginning the transaction, then runs FillProduct for each product with one
 * shared Random and one voucher counter. The first failed insert rolls everything back.
 */
#include "tools/stock_generator.h"

#include <cstdio>
#include <memory>
#include <string>

#include "records/product_record.h"
#include "tools/random.h"

namespace tools {

namespace {

// The day `offset` days after the first day, within its year's first 336 days (12 × 28).
std::string Day(int first_day, int offset) {
  // Example: offset 45 gives month 1 + 45 / 28 = 2 and day 1 + 45 % 28 = 18 in first_day's year;
  // the month and day of first_day are ignored.
  const int year = first_day / 10000;
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year % 10000, 1 + offset / 28 % 12,
                1 + offset % 28);
  return text;
}

struct Writers {
  std::unique_ptr<db::Statement> voucher, line, change;
};

db::Status Prepare(db::Database& db, Writers* w) {
  const db::Dialect& d = db.dialect();
  db::Status s = db.Prepare("INSERT INTO " + d.Quote("거래전표") +
                                " (\"전표일자\", \"전표번호\", \"전표구분\", \"입출구분\") "
                                "VALUES (?, ?, 1, ?)",
                            &w->voucher);
  if (s.ok()) {
    s = db.Prepare("INSERT INTO " + d.Quote("입출상품") +
                       " (\"전표일자\", \"전표번호\", \"상품코드\", \"수량\") VALUES (?, ?, ?, ?)",
                   &w->line);
  }
  if (s.ok()) {
    s = db.Prepare("INSERT INTO " + d.Quote("재고변경이력") +
                       " (\"상품코드\", \"날짜\", \"현재고\") VALUES (?, ?, ?)",
                   &w->change);
  }
  return s;
}

// A product's history: a purchase first, then sales and further purchases on later days.
db::Status FillProduct(Writers& w, const std::string& code, const StockOptions& options,
                       Random& random, int* number, StockCounts* counts) {
  double stock = 0;
  // The first event falls on offset 0 to 19 and each later one 1 to 20 days on, over 2 to 7
  // events, so offsets stay below 140.
  int offset = random.Below(20);
  const int events = 2 + random.Below(6);
  for (int e = 0; e < events; ++e, offset += 1 + random.Below(20)) {
    // A sale happens only with stock of at least 10, so Below(stock) is never given zero and a
    // sale of 1 to stock never drives stock below zero; purchases add 30 to 99.
    const bool incoming = e == 0 || stock < 10 || random.Chance(0.3);
    const double quantity =
        incoming ? 30 + random.Below(70) : 1 + random.Below(static_cast<int>(stock));
    const std::string day = Day(options.first_day, offset);
    // Voucher numbers continue across products, so each voucher in a run gets a distinct number
    // starting at 1.
    ++*number;
    db::Status s = w.voucher->Execute({day, *number, incoming ? 0 : 1});
    if (s.ok()) s = w.line->Execute({day, *number, code, quantity});
    stock += incoming ? quantity : -quantity;
    if (s.ok()) s = w.change->Execute({code, day, stock});
    if (!s.ok()) return s;
    ++counts->vouchers;
    ++counts->changes;
  }
  return db::Status::Ok();
}

}  // namespace

db::Status FillStock(db::Database& main_db, const StockOptions& options, StockCounts* counts) {
  *counts = StockCounts();
  Writers writers;
  db::Status s = Prepare(main_db, &writers);
  if (s.ok()) s = main_db.Begin();
  if (!s.ok()) return s;
  Random random(options.seed ^ 0x5700c);
  int number = 0;
  for (int i = 1; i <= options.products && s.ok(); ++i) {
    s = FillProduct(writers, records::cls상품::FormatCode(i), options, random, &number, counts);
  }
  if (!s.ok()) {
    main_db.Rollback();
    return s;
  }
  return main_db.Commit();
}

}  // namespace tools
