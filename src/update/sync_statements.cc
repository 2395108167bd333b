#include "update/sync_statements.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "db/bulk_loader.h"
#include "records/product_columns.h"

namespace update {

namespace {

// Products added per statement of the batched mode.
constexpr size_t kInsertRows = 2000;
// Products held before their last values go to the work table.
constexpr size_t kPendingProducts = 2000;

const char kKey[] = "상품코드";

const std::string kZeroText = "0";

// The cascade update of one product from a price row (the key not included), column by column in
// the statements' order: `put(column, value)`, the value a text, a whole number or a number.
// `standard_code` is the 표준코드 to set, null to leave it; `barcode_as_text` writes 바코드2 as the
// text "0" instead of the number.
template <typename Put>
void ForEachUpdateValue(const PriceRow& r, const std::string* standard_code, bool barcode_as_text,
                        Put&& put) {
  put("상품명", r.name);
  put("제조회사", r.maker);
  put("취급단위", r.unit);
  put("성분코드", r.ingredient);
  put("연합회코드", r.agency_code);
  put("기준일자1", r.start_text);
  put("기준일자2", r.end_date);
  put("약가1", r.upper_price);
  put("약가2", r.low_price_bonus);
  put("복용구분", r.route);
  put("약품구분", r.drug_class);
  put("코드구분", 3);
  put("급여구분", r.benefit);
  if (barcode_as_text) {
    put("바코드2", kZeroText);
  } else {
    put("바코드2", 0);
  }
  put("바코드구분", 0);
  put("DUR여부", r.dur);
  put("제한연령", r.age_limit);
  put("연령구분", r.age_class);
  put("저가약대체", r.substitute);
  put("임의조제", r.discretionary);
  if (standard_code != nullptr) put("표준코드", *standard_code);
  put("차액제외", r.difference_exclusion);
  put("정리명", r.short_name);
  put("청구규격", r.claim_size);
}

// Sets `slot` to `value`, reusing the text buffer it holds.
void Put(db::Value& slot, const std::string& value) { slot.AssignText(value.data(), value.size()); }
void Put(db::Value& slot, int value) { slot = db::Value(value); }
void Put(db::Value& slot, double value) { slot = db::Value(value); }

db::ColumnValues UpdateRow(const PriceRow& r, bool set_standard_code, bool barcode_as_text) {
  db::ColumnValues row;
  row.reserve(25);  // every column and the key
  ForEachUpdateValue(
      r, set_standard_code ? &r.standard_code : nullptr, barcode_as_text,
      [&row](const char* column, const auto& value) { row.emplace_back(column, value); });
  return row;
}

// A new product as InsertRow() writes it: the product defaults, and the place of every column set
// from the row, found once by name.
struct InsertTemplate {
  db::ColumnValues row;
  std::vector<size_t> update_at;  // of each column of UpdateRow(), in its order
  size_t key_at, barcode_at, maker_at, carried_at;

  static const InsertTemplate& Get() {
    static const InsertTemplate kTemplate = [] {
      InsertTemplate t;
      t.row = records::DefaultProductRow();
      db::DropColumn(t.row, "팩단위관리");
      // A column the defaults lack comes last.
      auto at = [&t](std::string_view column) {
        auto found = std::find_if(t.row.begin(), t.row.end(), [column](const db::ColumnValue& c) {
          return c.column == column;
        });
        if (found != t.row.end()) return static_cast<size_t>(found - t.row.begin());
        t.row.push_back({column, db::Value()});
        return t.row.size() - 1;
      };
      for (const db::ColumnValue& c : UpdateRow(PriceRow(), true, false)) {
        t.update_at.push_back(at(c.column));
      }
      t.key_at = at(kKey);
      t.barcode_at = at("바코드");
      t.maker_at = at("제조회사");
      t.carried_at = at("이월일자");
      return t;
    }();
    return kTemplate;
  }

  // Sets the values a new product takes from its price row, its code and `today`: `slot(i)` is the
  // value of the template's column i, which holds the template's value or that of an earlier row.
  template <typename Slot>
  void Fill(const PriceRow& r, const std::string& code, const std::string& today,
            Slot&& slot) const {
    size_t i = 0;
    ForEachUpdateValue(r, &r.standard_code, /*barcode_as_text=*/false,
                       [&](const char*, const auto& value) { Put(slot(update_at[i++]), value); });
    Put(slot(key_at), code);
    Put(slot(barcode_at), code);
    Put(slot(maker_at), r.maker_trimmed);
    Put(slot(carried_at), today);
  }
};

// A new product from a price row: the product defaults with the row's values, numbered `code`,
// carried over `today` (YYYYMMDD). 팩단위관리 is left out and stays NULL, as products the update
// adds have always had it.
db::ColumnValues InsertRow(const PriceRow& r, const std::string& code, const std::string& today) {
  const InsertTemplate& t = InsertTemplate::Get();
  db::ColumnValues row = t.row;
  t.Fill(r, code, today, [&row](size_t i) -> db::Value& { return row[i].value; });
  return row;
}

// A column of a selection row (named with `alias`) as PriceRow::Read() reads it as text: NULL as
// empty; and the same trimmed of blanks at both ends (Trim()).
std::string TextInSql(const db::Dialect& d, const std::string& alias, const char* name) {
  return "COALESCE(CAST(" + alias + "." + d.Quote(name) + " AS TEXT), '')";
}
std::string TrimmedInSql(const db::Dialect& d, const std::string& alias, const char* name) {
  return "TRIM(" + TextInSql(d, alias, name) + ", ' ')";
}

// UpdateRow() of a price row as PriceRow::Read() reads it without removing control characters,
// as SQL over a table of selection rows (named with `alias`): the same columns in the same order,
// each an expression.
std::vector<std::string> UpdateRowInSql(const db::Dialect& d, const std::string& alias) {
  auto column = [&](const char* name) { return alias + "." + d.Quote(name); };
  auto text = [&](const char* name) { return TextInSql(d, alias, name); };
  auto trimmed = [&](const char* name) { return TrimmedInSql(d, alias, name); };
  auto money = [&](const char* name) { return "ROUND(COALESCE(" + column(name) + ", 0), 4)"; };
  const std::string name = "REPLACE(" + text("약품명") + ", ' ', '')";
  return {
      name,
      text("업소명"),
      text("규격단위"),
      text("주성분코드"),
      text("코드"),
      text("적용시작일"),
      text("적용종료일"),
      money("상한가"),
      money("저가가산금"),
      // records::RouteCode of the name.
      "CASE WHEN " + name + " LIKE '%내복%' THEN 0 WHEN " + name + " LIKE '%외용%' THEN 1 WHEN " +
          name + " LIKE '%주사%' THEN 2 ELSE 0 END",
      trimmed("약품구분"),
      "3",
      trimmed("급여구분"),
      "'0'",
      "0",
      text("DUR여부"),
      text("제한연령"),
      text("연령구분"),
      text("저가약대체"),
      text("임의조제"),
      text("표준코드"),
      "COALESCE(" + column("차액제외") + ", 0)",
      "COALESCE(" + column("정리명") + ", " + name + ")",
      "COALESCE(" + column("청구규격") + ", 0)",
  };
}

// What InsertRow() writes whatever the row: the defaults and the carry-over date.
db::ColumnValues DefaultsOfNewProducts(const std::string& today) {
  static const db::ColumnValues kAnyRow = InsertRow(PriceRow(), "", "");
  db::ColumnValues row = kAnyRow;
  db::SetColumn(row, "이월일자", today);
  return row;
}

std::vector<std::string> UpdateColumns(bool set_standard_code) {
  return db::ColumnsOf(UpdateRow(PriceRow(), set_standard_code, false));
}

std::vector<std::string> InsertColumns() { return db::ColumnsOf(InsertRow(PriceRow(), "", "")); }

// The columns of a work table: every update column (표준코드 included, as the server always sets
// it), the key and the place of the last update.
std::vector<std::string> WorkColumns() {
  std::vector<std::string> columns = UpdateColumns(true);
  columns.insert(columns.end(), {kKey, "순번"});
  return columns;
}

}  // namespace

SyncStatements::~SyncStatements() {
  if (!work_created_) return;
  for (auto& loader : work_loaders_) loader.reset();
  for (const std::string& work : work_) database_.Execute("DROP TABLE IF EXISTS " + work);
}

db::Status SyncStatements::Prepare(bool batched) {
  batched_ = batched;
  if (batched_) return CreateWorkTables();
  db::Status s = db::RowStatement::PrepareUpdate(database_, products_, UpdateColumns(true), kKey,
                                                 &update_products_);
  if (s.ok()) {
    s = db::RowStatement::PrepareUpdate(database_, products_, UpdateColumns(false), kKey,
                                        &update_products_keep_code_);
  }
  if (s.ok()) {
    s = db::RowStatement::PrepareUpdate(database_, in_use_, UpdateColumns(true), kKey,
                                        &update_in_use_);
  }
  if (s.ok()) s = db::RowStatement::PrepareInsert(database_, products_, InsertColumns(), &insert_);
  return s;
}

db::Status SyncStatements::Update(Target target, const PriceRow& r, bool set_standard_code,
                                  bool barcode_as_text) {
  if (batched_) {
    db::ColumnValues row = UpdateRow(r, set_standard_code, barcode_as_text);
    row.emplace_back(kKey, r.product_code);
    return Collect(target == Target::k사용약품 ? 1 : 0, r.product_code, std::move(row));
  }
  if (deferred_) {
    Hold(target, r, set_standard_code, barcode_as_text);
    return db::Status::Ok();
  }
  return ExecuteUpdate(target, r, set_standard_code ? &r.standard_code : nullptr, barcode_as_text);
}

db::RowStatement* SyncStatements::UpdateStatement(Target target, bool set_standard_code) const {
  return target == Target::k사용약품 ? update_in_use_.get()
         : set_standard_code         ? update_products_.get()
                                     : update_products_keep_code_.get();
}

db::Status SyncStatements::ExecuteUpdate(Target target, const PriceRow& r,
                                         const std::string* standard_code, bool barcode_as_text) {
  size_t at = 0;
  auto put = [this, &at](const char*, const auto& value) {
    if (at == values_.size()) values_.emplace_back();
    Put(values_[at++], value);
  };
  ForEachUpdateValue(r, standard_code, barcode_as_text, put);
  put(kKey, r.product_code);
  values_.resize(at);
  return UpdateStatement(target, standard_code != nullptr)->ExecuteInOrder(values_);
}

db::Status SyncStatements::ExecuteInsert(const PriceRow& r, const std::string& code,
                                         const std::string& today) {
  const InsertTemplate& t = InsertTemplate::Get();
  if (insert_values_.empty()) {
    for (const db::ColumnValue& c : t.row) insert_values_.push_back(c.value);
  }
  t.Fill(r, code, today, [this](size_t i) -> db::Value& { return insert_values_[i]; });
  return insert_->ExecuteInOrder(insert_values_);
}

// A later update of the same product overwrites the columns it sets and keeps the others, as the
// statements run in turn would: every update sets the same columns but 표준코드.
void SyncStatements::Hold(Target target, const PriceRow& r, bool set_standard_code,
                          bool barcode_as_text) {
  HeldUpdates& held = held_[target == Target::k사용약품 ? 1 : 0];
  auto [at, first] = held.at.try_emplace(r.product_code, held.count);
  if (first) {
    if (held.count == held.updates.size()) held.updates.emplace_back();
    held.updates[held.count++].set_standard_code = false;
  }
  Held& update = held.updates[at->second];
  update.row = r;  // reuses the texts' buffers of the update held here before
  update.barcode_as_text = barcode_as_text;
  if (set_standard_code) {
    update.set_standard_code = true;
    update.standard_code = r.standard_code;
  }
}

db::Status SyncStatements::Flush() {
  db::Status s;
  for (size_t at = 0; s.ok() && at < held_inserts_.count; ++at) {
    const HeldInsert& insert = held_inserts_.rows[at];
    s = ExecuteInsert(insert.row, insert.code, insert.today);
  }
  for (Target target : {Target::k상품, Target::k사용약품}) {
    const HeldUpdates& held = held_[target == Target::k사용약품 ? 1 : 0];
    for (size_t at = 0; s.ok() && at < held.count; ++at) {
      const Held& update = held.updates[at];
      s = ExecuteUpdate(target, update.row,
                        update.set_standard_code ? &update.standard_code : nullptr,
                        update.barcode_as_text);
    }
  }
  Discard();
  return s;
}

void SyncStatements::Discard() {
  inserts_.clear();
  held_inserts_.count = 0;
  for (HeldUpdates& held : held_) {
    held.count = 0;
    held.at.clear();
  }
}

db::Status SyncStatements::Insert(const PriceRow& r, const std::string& code,
                                  const std::string& today) {
  if (deferred_) {
    if (held_inserts_.count == held_inserts_.rows.size()) held_inserts_.rows.emplace_back();
    HeldInsert& insert = held_inserts_.rows[held_inserts_.count++];
    insert.row = r;
    insert.code = code;
    insert.today = today;
    return db::Status::Ok();
  }
  if (!batched_) return ExecuteInsert(r, code, today);
  inserts_.push_back(InsertRow(r, code, today));
  return inserts_.size() == kInsertRows ? FlushInserts() : db::Status::Ok();
}

db::Status SyncStatements::CreateWorkTables() {
  const db::Dialect& d = database_.dialect();
  work_[0] = d.WorkTable("갱신상품");
  work_[1] = d.WorkTable("갱신사용약품");
  const std::string* tables[] = {&products_, &in_use_};
  std::vector<std::string> copied = UpdateColumns(true);
  copied.push_back(kKey);
  for (int target = 0; target < 2; ++target) {
    database_.Execute("DROP TABLE IF EXISTS " + work_[target]);
    db::Status s = database_.Execute(d.CreateWorkTable(
        work_[target], "SELECT " + db::QuotedList(d, copied) + ", CAST(0 AS BIGINT) AS " +
                           d.Quote("순번") + " FROM " + *tables[target] + " WHERE 1 = 0"));
    if (!s.ok()) return s;
    work_created_ = true;
  }
  return db::Status::Ok();
}

db::Status SyncStatements::Collect(int target, const std::string& key, db::ColumnValues row) {
  Pending& pending = pending_[target][key];
  pending.values.clear();
  // The row holds the work table's columns in their order (the sequence apart) when it sets the
  // standard code, as every server update does; any other row is matched by name.
  static const std::vector<std::string> columns = WorkColumns();
  bool in_order = row.size() + 1 == columns.size();
  for (size_t i = 0; in_order && i < row.size(); ++i) in_order = row[i].column == columns[i];
  if (in_order) {
    for (db::ColumnValue& column : row) pending.values.push_back(std::move(column.value));
  } else {
    row.push_back({"순번", 0});
    db::Status s = db::ValuesInOrder(row, columns, &pending.values);
    if (!s.ok()) return s;
    pending.values.pop_back();
  }
  pending.sequence = ++sequence_;
  return pending_[target].size() >= kPendingProducts ? FlushUpdates(target) : db::Status::Ok();
}

db::BulkLoader& SyncStatements::Loader(std::unique_ptr<db::BulkLoader>& loader,
                                       const std::string& table,
                                       const std::vector<std::string>& columns) {
  if (!loader) loader = std::make_unique<db::BulkLoader>(database_, table, columns);
  return *loader;
}

db::Status SyncStatements::FlushUpdates(int target) {
  std::map<std::string, Pending>& pending = pending_[target];
  db::BulkLoader& rows = Loader(work_loaders_[target], work_[target], WorkColumns());
  db::Status s;
  for (auto& [key, entry] : pending) {
    entry.values.emplace_back(entry.sequence);
    if (!(s = rows.Add(entry.values)).ok()) break;
  }
  pending.clear();
  return s.ok() ? rows.Flush() : s;
}

db::Status SyncStatements::FlushInserts() {
  if (inserts_.empty()) return db::Status::Ok();
  db::BulkLoader& rows = Loader(insert_loader_, products_, InsertColumns());
  db::Status s;
  for (size_t at = 0; s.ok() && at < inserts_.size(); ++at) s = rows.Add(inserts_[at]);
  inserts_.clear();
  return s.ok() ? rows.Flush() : s;
}

// Writes each product's last collected values; a key collected more than once keeps the values of
// its latest update.
db::Status SyncStatements::ApplyUpdates(int target) {
  const db::Dialect& d = database_.dialect();
  const std::string table = target == 0 ? products_ : in_use_;
  const std::string key = d.Quote(kKey);
  std::string sets;
  for (const std::string& column : UpdateColumns(true))
    sets += (sets.empty() ? "" : ", ") + d.Quote(column) + " = w." + d.Quote(column);
  return database_.Execute(d.UpdateFrom(table, sets,
                                        d.LatestPerKey(work_[target], key, d.Quote("순번")),
                                        "p." + key + " = w." + key));
}

db::Status SyncStatements::CollectFromRows(const std::string& rows, int64_t first_code,
                                           const std::string& today, int64_t* added) {
  const db::Dialect& d = database_.dialect();
  const std::vector<std::string> values = UpdateRowInSql(d, "w");
  const std::string sequence = "w." + d.Quote("순번");
  std::string select;
  for (const std::string& value : values) select += value + ", ";
  select += "COALESCE(w." + d.Quote(kKey) + ", ''), " + sequence;
  const char* last[] = {"상품끝", "사용끝"};
  for (int target = 0; target < 2; ++target) {
    db::Status s = database_.Execute(
        "INSERT INTO " + work_[target] + " (" + db::QuotedList(d, WorkColumns()) + ") SELECT " +
        select + " FROM " + rows + " AS w WHERE " + sequence + " = w." + d.Quote(last[target]));
    if (!s.ok()) return s;
  }
  return InsertFromRows(rows, values, first_code, today, added);
}

// The new products: each column an expression of its row, of its number, or the defaults' value
// (from a one-row table of InsertRow()'s values, so that every default keeps its column's type).
db::Status SyncStatements::InsertFromRows(const std::string& rows,
                                          const std::vector<std::string>& values,
                                          int64_t first_code, const std::string& today,
                                          int64_t* added) {
  const db::Dialect& d = database_.dialect();
  const std::vector<std::string> columns = InsertColumns();
  const std::string defaults = d.WorkTable("상품기본");
  database_.Execute("DROP TABLE IF EXISTS " + defaults);
  db::Status s = database_.Execute(d.CreateWorkTable(
      defaults, "SELECT " + db::QuotedList(d, columns) + " FROM " + products_ + " WHERE 1 = 0"));
  if (!s.ok()) return s;
  {
    db::BulkLoader row(database_, defaults, columns);
    s = row.Add(DefaultsOfNewProducts(today));
    if (s.ok()) s = row.Flush();
  }
  if (!s.ok()) return s;
  // cls상품::FormatCode: ten digits at least, zero-padded.
  const std::string number = "CAST(w." + d.Quote("새번호") + " AS TEXT)";
  const std::string code = "CASE WHEN LENGTH(" + number +
                           ") < 10 THEN SUBSTR('0000000000', 1, 10 - LENGTH(" + number + ")) || " +
                           number + " ELSE " + number + " END";
  const std::vector<std::string> updated = UpdateColumns(true);
  std::string select;
  for (const std::string& column : columns) {
    auto at = std::find(updated.begin(), updated.end(), column);
    std::string value = column == kKey || column == "바코드" ? code
                        : column == "제조회사"               ? TrimmedInSql(d, "w", "업소명")
                        : at != updated.end()                ? values[at - updated.begin()]
                                                             : "b." + d.Quote(column);
    select += (select.empty() ? "" : ", ") + value;
  }
  s = database_.Execute(
      "INSERT INTO " + products_ + " (" + db::QuotedList(d, columns) + ") SELECT " + select +
          " FROM (SELECT r.*, CAST(? AS BIGINT) + row_number() OVER (ORDER BY r." +
          d.Quote("순번") + ") - 1 AS " + d.Quote("새번호") + " FROM " + rows + " AS r WHERE r." +
          d.Quote("추가") + ") AS w CROSS JOIN " + defaults + " AS b",
      {db::Value(first_code)}, added);
  database_.Execute("DROP TABLE IF EXISTS " + defaults);
  return s;
}

db::Status SyncStatements::Finish() {
  if (!batched_) return db::Status::Ok();
  db::Status s = FlushInserts();
  for (int target = 0; s.ok() && target < 2; ++target) {
    s = FlushUpdates(target);
    // Statistics, so that the joins below are planned for the real size of the work table.
    const db::Dialect& d = database_.dialect();
    if (s.ok() && d.analyzes_work_tables())
      s = database_.Execute(d.Analyze(work_[target], d.Quote(kKey)));
  }
  if (s.ok()) s = ApplyUpdates(0);
  if (s.ok()) s = ApplyUpdates(1);
  return s;
}

}  // namespace update
