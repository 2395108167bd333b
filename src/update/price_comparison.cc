/*
 * Counts what a synchronisation run did to each product by comparing its state before the run with
 * its state after. The before-states come from ReadProductStates, and the codes whose master
 * period contains the notice date come from ReadCurrentCodes. ComparePrices takes the after-states
 * from a second map, while CompareWithStored streams them from the products table in chunks and
 * attaches stock on hand. Both pass each product to CountProduct, which adds to the counters and
 * rows of one report::PriceChanges, and then sort those rows. Only products present after the run
 * are visited, so a code found only in the before-map is never counted.
 */
#include "update/price_comparison.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "db/buffered_rows.h"
#include "db/rows_ahead.h"

namespace update {

namespace {

// Products per chunk of the change count's read.
constexpr int64_t kChunkRows = 1000;

// A NULL or non-numeric price falls back to 0 won.
report::Money MoneyOf(const db::Value& value) { return report::MoneyFromWon(value.AsDouble(0)); }

// The period test compares texts, which orders fixed-width YYYYMMDD dates correctly. An empty
// start or insurance code is never current, and an empty end fails the `>=` test against any
// non-empty notice.
bool Current(const ProductState& p, const std::string& notice) {
  return !p.agency_code.empty() && !p.start.empty() && p.start <= notice && p.end >= notice;
}

// "이름 old → new" for each of the product's values besides its price that the run changed.
std::string Details(const ProductState& was, const ProductState& now) {
  std::string out;
  auto add = [&out](const char* what, const std::string& old_value, const std::string& new_value) {
    // Equal values add nothing, so for example only the name differing gives "상품명 A → B" with no
    // comma.
    if (old_value == new_value) return;
    out += (out.empty() ? "" : ", ") + std::string(what) + " " + old_value + " → " + new_value;
  };
  add("상품명", was.name, now.name);
  add("보험코드", was.agency_code, now.agency_code);
  add("급여구분", was.benefit, now.benefit);
  // The period is compared as a pair and shown once, as "start~end".
  if (was.start != now.start || was.end != now.end) {
    add("적용기간", was.start + "~" + was.end, now.start + "~" + now.end);
  }
  return out;
}

// `before` is null for an added product, which then gets an old price of 0, an empty old benefit
// class and no details.
report::PriceChange RowOf(report::PriceChange::Kind kind, const std::string& code,
                          const ProductState* before, const ProductState& after, bool stock_known) {
  report::PriceChange row;
  row.kind = kind;
  row.product_code = code;
  row.name = after.name;
  row.agency_code = after.agency_code;
  row.standard_code = after.standard_code;
  row.old_price = before != nullptr ? before->price : 0;
  row.new_price = after.price;
  row.effective = after.start;
  row.old_benefit = before != nullptr ? before->benefit : "";
  row.new_benefit = after.benefit;
  if (before != nullptr) row.details = Details(*before, after);
  row.in_use = after.in_use;
  row.stock = stock_known ? after.stock : 0;
  // Only cuts with a known, positive stock get a difference; every other row leaves it at its
  // default.
  if (kind == report::PriceChange::Kind::kCut && stock_known && after.stock > 0) {
    row.difference = report::MoneyDifference(row.old_price, row.new_price, after.stock);
  }
  return row;
}

// The column order here fixes the field positions that ReadProductState reads, so the two must
// change together.
std::string ProductStatesSql(const db::Dialect& d, const std::string& products) {
  std::string columns;
  for (const char* c : {"상품코드", "상품명", "연합회코드", "표준코드", "기준일자1", "기준일자2",
                        "급여구분", "약가1", "사용구분"}) {
    columns += (columns.empty() ? "" : ", ") + d.Quote(c);
  }
  return "SELECT " + columns + " FROM " + products;
}

void ReadProductState(const db::Recordset& rs, std::string* code, ProductState* p) {
  *code = rs.field(0).AsText();
  p->name = rs.field(1).AsText();
  p->agency_code = rs.field(2).AsText();
  p->standard_code = rs.field(3).AsText();
  p->start = rs.field(4).AsText();
  p->end = rs.field(5).AsText();
  p->benefit = rs.field(6).AsText();
  p->price = MoneyOf(rs.field(7));
  // A NULL 사용구분 reads as 0, so the product counts as not in use.
  p->in_use = rs.field(8).AsInt(0) != 0;
}

}  // namespace

db::Status ReadProductStates(db::Database& db, const std::string& products, ProductStates* out) {
  std::unique_ptr<db::Recordset> rows;
  db::Status s = QueryProductStates(db, products, &rows);
  // A failed query leaves an empty map rather than stale states.
  if (!s.ok()) {
    out->clear();
    return s;
  }
  return ReadProductStates(*rows, out);
}

db::Status QueryProductStates(db::Database& db, const std::string& products,
                              std::unique_ptr<db::Recordset>* rows) {
  return db.Query(ProductStatesSql(db.dialect(), products), {}, rows);
}

db::Status ReadProductStates(db::Recordset& rows, ProductStates* out) {
  // A code that appears twice keeps its last row. On a failed MoveNext, the states read so far
  // stay in `out` beside the error.
  out->clear();
  std::string code;
  ProductState state;
  db::Status s;
  while (s.ok() && !rows.eof()) {
    ReadProductState(rows, &code, &state);
    (*out)[code] = std::move(state);
    s = rows.MoveNext();
  }
  return s;
}

db::Status ReadCurrentCodes(db::Database& db, const std::string& master,
                            const std::string& notice_date, std::unordered_set<std::string>* out) {
  const db::Dialect& d = db.dialect();
  std::unique_ptr<db::Recordset> rs;
  // The notice date is bound as an integer for both ends of the period test.
  const db::Value notice = db::Value(notice_date).AsInt();
  // The set keeps each code once: DISTINCT in SQL would cost an index of the codes besides.
  db::Status s =
      db.Query("SELECT " + d.Quote("코드") + " FROM " + master + " WHERE " + d.Quote("적용시작일") +
                   " <= ? AND " + d.Quote("적용종료일") + " >= ?",
               {notice, notice}, &rs);
  out->clear();
  // `s.ok()` is tested first, so the recordset is never touched after a failed query.
  while (s.ok() && !rs->eof()) {
    out->insert(rs->field(0).AsText());
    s = rs->MoveNext();
  }
  return s;
}

namespace {

// Counts one product as it stands after the run against `was` (null: added by the run).
void CountProduct(const std::string& code, const ProductState* was, const ProductState& now,
                  const std::unordered_set<std::string>& current_codes,
                  const std::string& notice_date, report::PriceChanges* changes) {
  using Kind = report::PriceChange::Kind;
  const bool stock = changes->stock_known;
  if (was == nullptr) {
    ++changes->added;
    changes->rows.push_back(RowOf(Kind::kAdded, code, nullptr, now, stock));
    return;
  }
  // The standard code and 사용구분 are not compared, so a change to them alone counts as unchanged.
  const bool other_changed = was->benefit != now.benefit || was->name != now.name ||
                             was->start != now.start || was->end != now.end ||
                             was->agency_code != now.agency_code;
  // A dropped product may also take the kOther branch below and so give two rows. With no other
  // change it is counted both as dropped and as unchanged.
  const bool dropped = now.price == was->price && Current(*was, notice_date) &&
                       current_codes.count(now.agency_code) == 0;
  if (dropped) {
    ++changes->dropped;
    changes->rows.push_back(RowOf(Kind::kDropped, code, was, now, stock));
  }
  if (now.price != was->price) {
    const Kind kind = now.price > was->price ? Kind::kRaised : Kind::kCut;
    ++(kind == Kind::kRaised ? changes->raised : changes->cut);
    if (now.in_use) ++(kind == Kind::kRaised ? changes->raised_in_use : changes->cut_in_use);
    changes->rows.push_back(RowOf(kind, code, was, now, stock));
    // Raised rows add their default difference, so only cuts with known stock move the total.
    changes->cut_difference =
        report::AddMoney(changes->cut_difference, changes->rows.back().difference);
  } else if (other_changed) {
    ++changes->other;
    if (now.in_use) ++changes->other_in_use;
    changes->rows.push_back(RowOf(Kind::kOther, code, was, now, stock));
  } else {
    ++changes->unchanged;
  }
}

void SortRows(report::PriceChanges* changes) {
  std::sort(changes->rows.begin(), changes->rows.end(), [](const auto& a, const auto& b) {
    // Rows sort by the declaration order of Kind, then by product code as text.
    return std::tie(a.kind, a.product_code) < std::tie(b.kind, b.product_code);
  });
}

}  // namespace

report::PriceChanges ComparePrices(const ProductStates& before, const ProductStates& after,
                                   const std::unordered_set<std::string>& current_codes,
                                   const std::string& notice_date, bool stock_known) {
  report::PriceChanges changes;
  changes.notice_date = notice_date;
  changes.stock_known = stock_known;
  // Products only in `before` are not visited, so a product the run removed is never counted.
  for (const auto& [code, now] : after) {
    auto found = before.find(code);
    CountProduct(code, found == before.end() ? nullptr : &found->second, now, current_codes,
                 notice_date, &changes);
  }
  SortRows(&changes);
  return changes;
}

db::Status CompareWithStored(db::Database& db, const std::string& products,
                             const ProductStates& before,
                             const std::unordered_set<std::string>& current_codes,
                             const std::string& notice_date,
                             const std::unordered_map<std::string, double>* stock,
                             report::PriceChanges* changes, int64_t* products_read) {
  *changes = report::PriceChanges();
  changes->notice_date = notice_date;
  // A null `stock` marks the stock as unknown, and no differences are computed.
  changes->stock_known = stock != nullptr;
  *products_read = 0;
  std::unique_ptr<db::Recordset> rs;
  // A product gives at most one row (two only where its code lost its period and something else
  // changed): room for them all spares the vector's growth moving some
  // hundred thousand rows again and again.
  db::Status s = db.Query("SELECT COUNT(*) FROM " + products, &rs);
  if (!s.ok()) return s;
  // Reserving from the product count covers the one row most products give. The count is only a
  // capacity hint, so a table that changes before the read does not matter.
  if (!rs->eof()) changes->rows.reserve(static_cast<size_t>(rs->field(0).AsInt()));
  // The count's recordset is released before the streamed read opens its own query.
  rs.reset();
  // The rows are read on a thread of their own while the ones before them are counted.
  db::RowsAhead rows(db, ProductStatesSql(db.dialect(), products), {}, kChunkRows);
  std::unique_ptr<db::BufferedRows> chunk;
  ProductState now;
  std::string code;
  // The loop ends on a failed chunk or on a null chunk after the last one. On failure, the partial
  // counts are still sorted and returned with the error.
  while ((s = rows.Next(&chunk)).ok() && chunk) {
    for (; !chunk->eof(); chunk->MoveNext()) {
      ReadProductState(*chunk, &code, &now);
      if (stock != nullptr) {
        auto on_hand = stock->find(code);
        // A product missing from the stock map counts as none on hand, so it gets no cut
        // difference.
        now.stock = on_hand == stock->end() ? 0 : on_hand->second;
      }
      auto found = before.find(code);
      CountProduct(code, found == before.end() ? nullptr : &found->second, now, current_codes,
                   notice_date, changes);
      ++*products_read;
    }
  }
  SortRows(changes);
  return s;
}

}  // namespace update
