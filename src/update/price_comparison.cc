#include "update/price_comparison.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace update {

namespace {

ui::Money MoneyOf(const db::Value& value) {
  return static_cast<ui::Money>(std::llround(value.AsDouble(0) * 10000.0));
}

bool Current(const ProductState& p, const std::string& notice) {
  return !p.agency_code.empty() && !p.start.empty() && p.start <= notice && p.end >= notice;
}

ui::PriceChange RowOf(ui::PriceChange::Kind kind, const std::string& code,
                      const ProductState* before, const ProductState& after) {
  ui::PriceChange row;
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
  row.in_use = after.in_use;
  row.stock = after.stock;
  if (kind == ui::PriceChange::Kind::kCut && after.stock > 0) {
    row.difference = static_cast<ui::Money>(
        std::llround(static_cast<double>(row.old_price - row.new_price) * after.stock));
  }
  return row;
}

}  // namespace

db::Status ReadProductStates(db::Database& db, const std::string& products, ProductStates* out) {
  const db::Dialect& d = db.dialect();
  std::string columns;
  for (const char* c : {"상품코드", "상품명", "연합회코드", "표준코드", "기준일자1", "기준일자2",
                        "급여구분", "약가1", "사용구분"}) {
    columns += (columns.empty() ? "" : ", ") + d.Quote(c);
  }
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db.Query("SELECT " + columns + " FROM " + products, {}, &rs);
  out->clear();
  while (s.ok() && !rs->eof()) {
    ProductState& p = (*out)[rs->field(0).AsText()];
    p.name = rs->field(1).AsText();
    p.agency_code = rs->field(2).AsText();
    p.standard_code = rs->field(3).AsText();
    p.start = rs->field(4).AsText();
    p.end = rs->field(5).AsText();
    p.benefit = rs->field(6).AsText();
    p.price = MoneyOf(rs->field(7));
    p.in_use = rs->field(8).AsInt(0) != 0;
    s = rs->MoveNext();
  }
  return s;
}

db::Status ReadCurrentCodes(db::Database& db, const std::string& master,
                            const std::string& notice_date, std::unordered_set<std::string>* out) {
  const db::Dialect& d = db.dialect();
  std::unique_ptr<db::Recordset> rs;
  const db::Value notice = db::Value(notice_date).AsInt();
  db::Status s =
      db.Query("SELECT DISTINCT " + d.Quote("코드") + " FROM " + master + " WHERE " +
                   d.Quote("적용시작일") + " <= ? AND " + d.Quote("적용종료일") + " >= ?",
               {notice, notice}, &rs);
  out->clear();
  while (s.ok() && !rs->eof()) {
    out->insert(rs->field(0).AsText());
    s = rs->MoveNext();
  }
  return s;
}

ui::PriceChanges ComparePrices(const ProductStates& before, const ProductStates& after,
                               const std::unordered_set<std::string>& current_codes,
                               const std::string& notice_date) {
  using Kind = ui::PriceChange::Kind;
  ui::PriceChanges changes;
  changes.notice_date = notice_date;
  for (const auto& [code, now] : after) {
    auto found = before.find(code);
    if (found == before.end()) {
      ++changes.added;
      changes.rows.push_back(RowOf(Kind::kAdded, code, nullptr, now));
      continue;
    }
    const ProductState& was = found->second;
    const bool benefit_changed = was.benefit != now.benefit;
    const bool other_changed = benefit_changed || was.name != now.name || was.start != now.start ||
                               was.end != now.end || was.agency_code != now.agency_code;
    const bool dropped = now.price == was.price && Current(was, notice_date) &&
                         current_codes.count(now.agency_code) == 0;
    if (dropped) {
      ++changes.dropped;
      changes.rows.push_back(RowOf(Kind::kDropped, code, &was, now));
    }
    if (now.price != was.price) {
      const Kind kind = now.price > was.price ? Kind::kRaised : Kind::kCut;
      ++(kind == Kind::kRaised ? changes.raised : changes.cut);
      if (now.in_use) ++(kind == Kind::kRaised ? changes.raised_in_use : changes.cut_in_use);
      changes.rows.push_back(RowOf(kind, code, &was, now));
      changes.cut_difference += changes.rows.back().difference;
    } else if (other_changed) {
      ++changes.other;
      if (now.in_use) ++changes.other_in_use;
      if (benefit_changed && !dropped) changes.rows.push_back(RowOf(Kind::kOther, code, &was, now));
    } else {
      ++changes.unchanged;
    }
  }
  std::sort(changes.rows.begin(), changes.rows.end(), [](const auto& a, const auto& b) {
    return std::tie(a.kind, a.product_code) < std::tie(b.kind, b.product_code);
  });
  return changes;
}

}  // namespace update
