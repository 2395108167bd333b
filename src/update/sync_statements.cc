#include "update/sync_statements.h"

#include <utility>
#include <vector>

#include "db/bulk_loader.h"

namespace update {

namespace {

// Columns of the cascade updates, in their order; 표준코드 is inserted after 임의조제 when set.
const char* const kUpdateHead[] = {"상품명",    "제조회사",  "취급단위", "성분코드",   "연합회코드",
                                   "기준일자1", "기준일자2", "약가1",    "약가2",      "복용구분",
                                   "약품구분",  "코드구분",  "급여구분", "바코드2",    "바코드구분",
                                   "DUR여부",   "제한연령",  "연령구분", "저가약대체", "임의조제"};
const char* const kUpdateTail[] = {"차액제외", "정리명", "청구규격"};

const char* const kInsertColumns[] = {
    "상품코드",   "상품명",     "제조회사",     "약어",         "바코드",     "바코드출력여부",
    "최근매입가", "판매가",     "상품유형구분", "상품가격구분", "취급단위",   "적정재고",
    "이월재고",   "이월일자",   "재고관리여부", "관리메모",     "상품위치",   "성분코드",
    "연합회코드", "기준일자1",  "기준일자2",    "약가1",        "약가2",      "복용구분",
    "상용투약량", "가중평균가", "향정약품구분", "약품구분",     "사용구분",   "코드구분",
    "사용자설정", "설정일자",   "급여구분",     "바코드2",      "바코드구분", "DUR여부",
    "제한연령",   "연령구분",   "저가약대체",   "임의조제",     "표준코드",   "차액제외",
    "정리명",     "청구규격"};

// Products added per statement of the batched mode.
constexpr int kInsertRows = 2000;
// Products held before their last values go to the work table.
constexpr size_t kPendingProducts = 2000;

}  // namespace

SyncStatements::~SyncStatements() {
  if (!work_created_) return;
  for (const std::string& work : work_) database_.Execute("DROP TABLE IF EXISTS " + work);
}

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

db::Status SyncStatements::Prepare(bool batched) {
  batched_ = batched;
  if (batched_) return CreateWorkTables();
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
  return database_.Prepare("INSERT INTO " + products_ + " (" + columns + ") Values (" + marks + ")",
                           &insert_);
}

db::Status SyncStatements::Update(Target target, const PriceRow& r, bool set_standard_code,
                                  bool barcode_as_text, int64_t* affected) {
  std::vector<db::Value> p = {r.name,
                              r.maker,
                              r.unit,
                              r.ingredient,
                              r.agency_code,
                              r.start_text,
                              r.end_date,
                              r.upper_price,
                              r.low_price_bonus,
                              r.route,
                              r.drug_class,
                              3,
                              r.benefit,
                              barcode_as_text ? db::Value("0") : db::Value(0),
                              0,
                              r.dur,
                              r.age_limit,
                              r.age_class,
                              r.substitute,
                              r.discretionary};
  if (set_standard_code) p.push_back(r.standard_code);
  p.insert(p.end(), {r.difference_exclusion, r.short_name, r.claim_size, r.product_code});
  if (batched_) {
    if (affected != nullptr) *affected = 0;  // counted by Finish()
    return Collect(target == Target::k사용약품 ? 1 : 0, std::move(p));
  }
  db::Statement* statement = target == Target::k사용약품 ? update_in_use_.get()
                             : set_standard_code         ? update_products_.get()
                                                         : update_products_keep_code_.get();
  return statement->Execute(p, affected);
}

db::Status SyncStatements::Insert(const PriceRow& r, const std::string& code,
                                  const std::string& today) {
  std::vector<db::Value> p = {code,
                              r.name,
                              r.maker_trimmed,
                              "",
                              code,
                              0,
                              0,
                              0,
                              "",
                              "",
                              r.unit,
                              0,
                              0,
                              today,
                              1,
                              "",
                              "",
                              r.ingredient,
                              r.agency_code,
                              r.start_text,
                              r.end_date,
                              r.upper_price,
                              r.low_price_bonus,
                              r.route,
                              0,
                              0,
                              1,
                              r.drug_class,
                              0,
                              3,
                              "",
                              "",
                              r.benefit,
                              0,
                              0,
                              r.dur,
                              r.age_limit,
                              r.age_class,
                              r.substitute,
                              r.discretionary,
                              r.standard_code,
                              r.difference_exclusion,
                              r.short_name,
                              r.claim_size};
  if (!batched_) return insert_->Execute(p);
  inserts_.insert(inserts_.end(), p.begin(), p.end());
  return ++insert_rows_ == kInsertRows ? FlushInserts() : db::Status::Ok();
}

// Work tables of the update columns (표준코드 included, as the server always sets it), the key,
// the place of the last update and the number of updates.
db::Status SyncStatements::CreateWorkTables() {
  const db::Dialect& d = database_.dialect();
  work_[0] = d.WorkTable("갱신상품");
  work_[1] = d.WorkTable("갱신사용약품");
  const std::string* tables[] = {&products_, &in_use_};
  for (int target = 0; target < 2; ++target) {
    std::string columns;
    for (const char* column : kUpdateHead) columns += d.Quote(column) + ", ";
    columns += d.Quote("표준코드") + ", ";
    for (const char* column : kUpdateTail) columns += d.Quote(column) + ", ";
    columns += d.Quote("상품코드");
    database_.Execute("DROP TABLE IF EXISTS " + work_[target]);
    db::Status s = database_.Execute(d.CreateWorkTable(
        work_[target], "SELECT " + columns + ", CAST(0 AS BIGINT) AS " + d.Quote("순번") +
                           ", CAST(0 AS BIGINT) AS " + d.Quote("횟수") + " FROM " +
                           *tables[target] + " WHERE 1 = 0"));
    if (!s.ok()) return s;
    work_created_ = true;
  }
  return db::Status::Ok();
}

db::Status SyncStatements::Collect(int target, std::vector<db::Value> values) {
  std::string key = values.back().AsText();
  Pending& pending = pending_[target][key];
  pending.values = std::move(values);
  ++pending.hits;
  pending.sequence = ++sequence_;
  return pending_[target].size() >= kPendingProducts ? FlushUpdates(target) : db::Status::Ok();
}

// Column names of a work table row, in the order of the collected values.
std::vector<std::string> WorkColumns() {
  std::vector<std::string> keys(std::begin(kUpdateHead), std::end(kUpdateHead));
  keys.push_back("표준코드");
  keys.insert(keys.end(), std::begin(kUpdateTail), std::end(kUpdateTail));
  keys.insert(keys.end(), {"상품코드", "순번", "횟수"});
  return keys;
}

db::Status SyncStatements::FlushUpdates(int target) {
  std::map<std::string, Pending>& pending = pending_[target];
  db::BulkLoader rows(database_, work_[target], WorkColumns());
  db::Status s;
  for (auto& [key, entry] : pending) {
    entry.values.push_back(entry.sequence);
    entry.values.push_back(entry.hits);
    if (!(s = rows.Add(entry.values)).ok()) break;
  }
  pending.clear();
  return s.ok() ? rows.Flush() : s;
}

db::Status SyncStatements::FlushInserts() {
  if (insert_rows_ == 0) return db::Status::Ok();
  const std::vector<std::string> keys(std::begin(kInsertColumns), std::end(kInsertColumns));
  db::BulkLoader rows(database_, products_, keys);
  db::Status s;
  for (size_t at = 0; s.ok() && at < inserts_.size(); at += keys.size()) {
    s = rows.Add(
        std::vector<db::Value>(inserts_.begin() + at, inserts_.begin() + at + keys.size()));
  }
  inserts_.clear();
  insert_rows_ = 0;
  return s.ok() ? rows.Flush() : s;
}

// Writes each product's last collected values; a key collected more than once keeps the values of
// its latest update.
db::Status SyncStatements::ApplyUpdates(int target, int64_t* hits) {
  const db::Dialect& d = database_.dialect();
  const std::string table = target == 0 ? products_ : in_use_;
  const std::string key = d.Quote("상품코드");
  std::unique_ptr<db::Recordset> rs;
  db::Status s = database_.Query("SELECT COALESCE(SUM(w." + d.Quote("횟수") + "), 0) FROM " +
                                     work_[target] + " AS w WHERE EXISTS (SELECT 1 FROM " + table +
                                     " AS p WHERE p." + key + " = w." + key + ")",
                                 &rs);
  if (!s.ok()) return s;
  *hits = rs->eof() ? 0 : rs->field(0).AsInt();
  rs.reset();
  std::string sets;
  auto add = [&](const char* column) {
    sets += (sets.empty() ? "" : ", ") + d.Quote(column) + " = w." + d.Quote(column);
  };
  for (const char* column : kUpdateHead) add(column);
  add("표준코드");
  for (const char* column : kUpdateTail) add(column);
  return database_.Execute(d.UpdateFrom(table, sets,
                                        d.LatestPerKey(work_[target], key, d.Quote("순번")),
                                        "p." + key + " = w." + key));
}

db::Status SyncStatements::Finish(int64_t* products_updated) {
  *products_updated = 0;
  if (!batched_) return db::Status::Ok();
  db::Status s = FlushInserts();
  for (int target = 0; s.ok() && target < 2; ++target) {
    s = FlushUpdates(target);
    // Statistics, so that the joins below are planned for the real size of the work table.
    const std::string analyze = database_.dialect().Analyze(work_[target]);
    if (s.ok() && !analyze.empty()) s = database_.Execute(analyze);
  }
  int64_t in_use_hits = 0;
  if (s.ok()) s = ApplyUpdates(0, products_updated);
  if (s.ok()) s = ApplyUpdates(1, &in_use_hits);
  return s;
}

}  // namespace update
