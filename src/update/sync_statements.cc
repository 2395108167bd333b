#include "update/sync_statements.h"

#include <vector>

namespace update {

namespace {

// Columns of the cascade updates, in their order; 표준코드 is inserted after 임의조제 when set.
const char* const kUpdateHead[] = {"상품명",   "제조회사", "취급단위", "성분코드", "연합회코드",
                                   "기준일자1", "기준일자2", "약가1",   "약가2",   "복용구분",
                                   "약품구분", "코드구분", "급여구분", "바코드2", "바코드구분",
                                   "DUR여부",  "제한연령", "연령구분", "저가약대체", "임의조제"};
const char* const kUpdateTail[] = {"차액제외", "정리명", "청구규격"};

const char* const kInsertColumns[] = {
    "상품코드", "상품명",   "제조회사", "약어",     "바코드",     "바코드출력여부", "최근매입가",
    "판매가",   "상품유형구분", "상품가격구분", "취급단위", "적정재고", "이월재고", "이월일자",
    "재고관리여부", "관리메모", "상품위치", "성분코드", "연합회코드", "기준일자1", "기준일자2",
    "약가1",    "약가2",    "복용구분", "상용투약량", "가중평균가", "향정약품구분", "약품구분",
    "사용구분", "코드구분", "사용자설정", "설정일자", "급여구분", "바코드2",  "바코드구분",
    "DUR여부",  "제한연령", "연령구분", "저가약대체", "임의조제", "표준코드", "차액제외",
    "정리명",   "청구규격"};

}  // namespace

std::string SyncStatements::UpdateSql(const std::string& table, bool set_standard_code) const {
  const db::Dialect& d = database_.dialect();
  std::string sql = "Update " + table + " Set ";
  bool first = true;
  auto add = [&](const char* column) {
    sql += (first ? "" : ", ") + d.Quote(column) + " = ?";
    first = false;
  };
  for (const char* column : kUpdateHead) add(column);
  if (set_standard_code) add("표준코드");
  for (const char* column : kUpdateTail) add(column);
  return sql + " Where " + d.Quote("상품코드") + " = ?";
}

db::Status SyncStatements::Prepare() {
  db::Status s = database_.Prepare(UpdateSql(products_, true), &update_products_);
  if (s.ok()) s = database_.Prepare(UpdateSql(products_, false), &update_products_keep_code_);
  if (s.ok()) s = database_.Prepare(UpdateSql(in_use_, true), &update_in_use_);
  if (!s.ok()) return s;
  const db::Dialect& d = database_.dialect();
  std::string columns, marks;
  for (const char* column : kInsertColumns) {
    columns += (columns.empty() ? "" : ", ") + d.Quote(column);
    marks += marks.empty() ? "?" : ", ?";
  }
  return database_.Prepare(
      "INSERT INTO " + products_ + " (" + columns + ") Values (" + marks + ")", &insert_);
}

db::Status SyncStatements::Update(Target target, const PriceRow& r, bool set_standard_code,
                                  bool barcode_as_text, int64_t* affected) {
  std::vector<db::Value> p = {
      r.name,       r.maker,      r.unit,           r.ingredient,    r.agency_code,
      r.start_text, r.end_date,   r.upper_price,    r.low_price_bonus, r.route,
      r.drug_class, 3,            r.benefit,
      barcode_as_text ? db::Value("0") : db::Value(0),
      0,            r.dur,        r.age_limit,      r.age_class,     r.substitute,
      r.discretionary};
  if (set_standard_code) p.push_back(r.standard_code);
  p.insert(p.end(), {r.difference_exclusion, r.short_name, r.claim_size, r.product_code});
  db::Statement* statement = target == Target::k사용약품 ? update_in_use_.get()
                             : set_standard_code       ? update_products_.get()
                                                       : update_products_keep_code_.get();
  return statement->Execute(p, affected);
}

db::Status SyncStatements::Insert(const PriceRow& r, const std::string& code,
                                  const std::string& today) {
  std::vector<db::Value> p = {
      code,          r.name,          r.maker_trimmed, "",           code,
      0,             0,               0,               "",           "",
      r.unit,        0,               0,               today,        1,
      "",            "",              r.ingredient,    r.agency_code, r.start_text,
      r.end_date,    r.upper_price,   r.low_price_bonus, r.route,    0,
      0,             1,               r.drug_class,    0,            3,
      "",            "",              r.benefit,       0,            0,
      r.dur,         r.age_limit,     r.age_class,     r.substitute, r.discretionary,
      r.standard_code, r.difference_exclusion, r.short_name, r.claim_size};
  return insert_->Execute(p);
}

}  // namespace update
