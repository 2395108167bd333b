#include "update/incremental_merge.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/bulk_loader.h"
#include "db/column_values.h"
#include "platform/files.h"
#include "records/price_master_columns.h"
#include "update/backup_before_run.h"
#include "update/delivered_rows_ahead.h"
#include "update/pending_sync.h"
#include "update/product_sync.h"
#include "update/run_common.h"
#include "update/sync_selection.h"

namespace update {

namespace {

bool IsWholeNumber(db::ColumnType type) {
  return type == db::ColumnType::kInt16 || type == db::ColumnType::kInt32;
}

bool IsFraction(db::ColumnType type) {
  return type == db::ColumnType::kCurrency || type == db::ColumnType::kDouble;
}

// A number column's value as the master stores it: delivered text becomes a number, empty text
// NULL.
db::Value AsNumber(const db::Value& v) {
  if (!v.is_text()) return v;
  const std::string& text = *v.if_text();
  if (text.find_first_not_of(' ') == std::string::npos) return db::Value();
  if (text.find_first_not_of("0123456789") == std::string::npos) return db::Value(v.AsInt());
  return db::Value(v.AsDouble());
}

// One delivered value as the merge writes it: text columns empty when NULL, the prices and the
// claim size 0 when NULL, and the whole numbers (dates, 차액제외) NULL when empty (they cannot be
// written as empty text).
db::Value MasterValue(const db::ColumnDef& column, const db::Value& v, bool full_update) {
  if (IsWholeNumber(column.type)) return AsNumber(v);
  if (IsFraction(column.type)) {
    db::Value number = AsNumber(v);
    return number.is_null() ? db::Value(0) : number;
  }
  if (!full_update && std::string_view(column.name) == "업소명") return CleanText(v.AsText());
  return v.AsText();
}

// The positions of the master's columns in the delivered rows, looked up once.
std::vector<int> DeliveredPositions(const db::Recordset& rs) {
  std::vector<int> positions;
  for (const db::ColumnDef& column : records::PriceMasterColumns())
    positions.push_back(rs.column_index(column.name));
  return positions;
}

// One delivered row as the merge writes it, in the master's column order.
void MasterValues(const db::Recordset& rs, const std::vector<int>& positions, bool full_update,
                  std::vector<db::Value>* values) {
  static const db::Value kNull;
  const std::span<const db::ColumnDef> columns = records::PriceMasterColumns();
  values->resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const db::Value& v = positions[i] < 0 ? kNull : rs.field(positions[i]);
    (*values)[i] = MasterValue(columns[i], v, full_update);
  }
}

size_t MasterColumn(std::string_view name) {
  const std::span<const db::ColumnDef> columns = records::PriceMasterColumns();
  return std::find_if(columns.begin(), columns.end(),
                      [name](const db::ColumnDef& c) { return c.name == name; }) -
         columns.begin();
}

db::ColumnValues MasterRow(const db::Recordset& rs, bool full_update) {
  std::vector<db::Value> values;
  MasterValues(rs, DeliveredPositions(rs), full_update, &values);
  db::ColumnValues row;
  row.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    row.push_back({records::PriceMasterColumns()[i].name, std::move(values[i])});
  return row;
}

// The delivered rows of one standard code, as written, held until the code's last row is read
// (the selection brings a code's rows together): a row goes to the loader unless a later row of its
// code starts on or before it. Rows without a start always go.
class CodeRows {
 public:
  explicit CodeRows(db::BulkLoader& loader)
      : loader_(loader), code_(MasterColumn("표준코드")), start_(MasterColumn("적용시작일")) {}

  db::Status Add(std::vector<db::Value> row) {
    if (!rows_.empty() && !SameCode(rows_.front()[code_], row[code_])) {
      db::Status s = Flush();
      if (!s.ok()) return s;
    }
    rows_.push_back(std::move(row));
    return db::Status::Ok();
  }

  db::Status Flush() {
    // The earliest start among the rows after each one, from the last row back.
    std::optional<double> later;
    keep_.assign(rows_.size(), true);
    for (size_t i = rows_.size(); i-- > 0;) {
      const db::Value& start = rows_[i][start_];
      if (start.is_null()) continue;
      keep_[i] = !later || *later > start.AsDouble();
      later = later ? std::min(*later, start.AsDouble()) : start.AsDouble();
    }
    db::Status s;
    for (size_t i = 0; s.ok() && i < rows_.size(); ++i) {
      if (keep_[i]) s = loader_.Add(rows_[i]);
    }
    rows_.clear();
    return s;
  }

 private:
  // The code as written is text (NULL is written as the empty code).
  static bool SameCode(const db::Value& a, const db::Value& b) { return a.AsText() == b.AsText(); }

  db::BulkLoader& loader_;
  const size_t code_, start_;  // places in a row
  std::vector<std::vector<db::Value>> rows_;
  std::vector<bool> keep_;
};

// Merges the chosen delivered rows as one set, with the result of merging them one by one in
// selection order (for each row: delete the master rows of its standard code that start on or
// after its start, then insert it):
//  - per standard code, the master rows that start on or after the code's earliest delivered
//    start are replaced; earlier periods and rows without a start stay;
//  - a delivered row is kept unless a later row of its code starts on or before it (within a code
//    the starts ascend, so of rows tying on code and start only the last is kept). A NULL code is
//    written, and deleted by, as the empty code; NULLs sort after it, so a NULL-code row also
//    deletes the empty-code rows merged before it that start on or after it;
//  - delivered rows without a start delete nothing and are all kept.
// The rows are loaded into a temporary work table in large batches, without the rows a later row
// of their code replaces; the delete and the insert then run as two statements. Everything runs in
// one transaction with the notice delete before it, so a failure or a kill leaves the old master
// whole.
class Merge {
 public:
  // `before_commit` runs before the first write is committed; its failure undoes the merge.
  Merge(RunContext& run, double previous, std::function<db::Status()> before_commit)
      : run_(run),
        before_commit_(std::move(before_commit)),
        server_(run.store.db()),
        delivered_(run.delivered.db()),
        previous_(previous),
        master_(run.store.Table("DBF심평원약")),
        work_(server_.dialect().WorkTable("갱신행")) {}
  ~Merge();

  // Merges the chosen delivered rows; `rows` counts the delivered rows merged.
  db::Status Run(int64_t* rows);

 private:
  db::Status Select(std::unique_ptr<db::Recordset>* rs, int64_t* count);
  db::Status CreateWorkTable();
  db::Status Load(db::Recordset& rs, int64_t count, int64_t* rows);
  db::Status Apply();
  // The reference procedure: per row, in selection order, delete the master rows of its code that
  // start on or after its start, then insert it; each pair in a transaction of its own.
  db::Status RunRowByRow(db::Recordset& rs, int64_t count, int64_t* rows);

  RunContext& run_;
  std::function<db::Status()> before_commit_;
  db::Database& server_;
  db::Database& delivered_;
  std::unique_ptr<db::Database> rows_connection_;  // the delivered rows', when read ahead
  double previous_;
  std::string master_, work_, columns_;
  bool created_ = false;
};

Merge::~Merge() {
  if (created_) server_.Execute("DROP TABLE " + work_);
}

db::Status Merge::Select(std::unique_ptr<db::Recordset>* rs, int64_t* count) {
  if (run_.delivered_rows_ahead != nullptr) {
    return run_.delivered_rows_ahead->Take(count, rs, &rows_connection_);
  }
  return ReadDeliveredRows(
      delivered_,
      DeliveredRowsFor(delivered_.dialect(), run_.delivered.Table("DBF심평원약"), run_.full_update,
                       previous_, NoticeAsNumber(run_.notice_date)),
      count, rs);
}

// The work table: the master's columns and types, plus the row's place in the selection.
db::Status Merge::CreateWorkTable() {
  const db::Dialect& d = server_.dialect();
  server_.Execute("DROP TABLE IF EXISTS " + work_);
  db::Status s = server_.Execute(
      d.CreateWorkTable(work_, "SELECT " + columns_ + ", CAST(0 AS BIGINT) AS " + d.Quote("순번") +
                                   " FROM " + master_ + " WHERE 1 = 0"));
  if (s.ok()) created_ = true;
  return s;
}

// Reads the delivered rows into the work table, showing the preparation progress per row.
db::Status Merge::Load(db::Recordset& rs, int64_t count, int64_t* rows) {
  std::vector<std::string> keys = db::NamesOf(records::PriceMasterColumns());
  keys.push_back("순번");
  db::BulkLoader loader(server_, work_, keys, db::BulkLoader::Sending::kBehind);
  CodeRows code_rows(loader);
  int shown = -1;
  int64_t position = 0;
  db::Status s;
  const std::vector<int> positions = DeliveredPositions(rs);
  std::vector<db::Value> row;
  while (!rs.eof()) {
    run_.progress.SetMessage("약가 갱신 준비 작업 중입니다.     ---       " +
                                 std::to_string(count) + "/" + std::to_string(position),
                             /*throttled=*/true);
    int percent = Percent(position, count);
    if (percent != shown) {
      shown = percent;
      run_.progress.Progress(percent);
    }
    MasterValues(rs, positions, run_.full_update, &row);
    row.emplace_back(position);
    ++position;
    if (!(s = code_rows.Add(std::move(row))).ok()) return s;
    run_.progress.DoEvents();
    if (!(s = rs.MoveNext()).ok()) return s;
  }
  *rows = position;
  if (!(s = code_rows.Flush()).ok()) return s;
  return loader.Flush();
}

db::Status Merge::Apply() {
  const db::Dialect& d = server_.dialect();
  auto q = [&d](const std::string& name) { return d.Quote(name); };
  const std::string code = q("표준코드"), start = q("적용시작일"), sequence = q("순번");
  if (d.analyzes_work_tables()) server_.Execute(d.Analyze(work_, code));
  // The rows a later row of their code replaces were left out of the work table, and each code
  // keeps its earliest start in it.
  db::Status s = server_.Execute(
      "DELETE FROM " + master_ + " WHERE EXISTS (SELECT 1 FROM (SELECT " + code + ", MIN(" + start +
      ") AS " + q("시작") + " FROM " + work_ + " GROUP BY " + code + ") AS k WHERE k." + code +
      " = " + master_ + "." + code + " AND k." + q("시작") + " <= " + master_ + "." + start + ")");
  if (!s.ok()) return s;
  return server_.Execute("INSERT INTO " + master_ + " (" + columns_ + ") SELECT " + columns_ +
                         " FROM " + work_ + " ORDER BY " + sequence);
}

db::Status Merge::RunRowByRow(db::Recordset& rs, int64_t count, int64_t* rows) {
  const db::Dialect& d = server_.dialect();
  std::unique_ptr<db::Statement> erase;
  std::unique_ptr<db::RowStatement> insert;
  db::Status s = server_.Prepare("Delete From " + master_ + " Where " + d.Quote("표준코드") +
                                     " = ? And " + d.Quote("적용시작일") + " >= ?",
                                 &erase);
  if (s.ok()) {
    s = db::RowStatement::PrepareInsert(server_, master_,
                                        db::NamesOf(records::PriceMasterColumns()), &insert);
  }
  for (int64_t position = 0; s.ok() && !rs.eof(); ++position) {
    run_.progress.SetMessage("약가 갱신 준비 작업 중입니다.     ---       " +
                                 std::to_string(count) + "/" + std::to_string(position),
                             /*throttled=*/true);
    const db::ColumnValues row = MasterRow(rs, run_.full_update);
    if (!(s = server_.Begin()).ok()) break;
    s = erase->Execute({db::ValueOf(row, "표준코드"), db::ValueOf(row, "적용시작일")});
    if (s.ok()) s = insert->Execute(row);
    if (!s.ok()) {
      server_.Rollback();
      break;
    }
    if (!(s = server_.Commit()).ok()) break;
    ++*rows;
    s = rs.MoveNext();
  }
  return s;
}

db::Status Merge::Run(int64_t* rows) {
  columns_ = db::QuotedList(server_.dialect(), db::NamesOf(records::PriceMasterColumns()));
  std::unique_ptr<db::Recordset> rs;
  int64_t count = 0;
  db::Status s = Select(&rs, &count);
  if (!s.ok()) return s;
  if (count > 0) {
    run_.progress.Progress(Percent(1, count));
  }
  if (run_.options.writes_one_by_one) {
    if (!(s = before_commit_()).ok()) return s;
    if (!run_.full_update) {
      s = server_.Execute(
          "DELETE From " + master_ + " where " + server_.dialect().Quote("고시적용일") + " = ?",
          {NoticeAsNumber(run_.notice_date)});
    }
    return s.ok() ? RunRowByRow(*rs, count, rows) : s;
  }
  for (const std::string& setting : server_.dialect().BulkWorkSettings()) {
    if (!(s = server_.Execute(setting)).ok()) return s;
  }
  if (!(s = server_.Begin()).ok()) return s;
  if (!run_.full_update) {
    // The master loses every row of the delivered notice; the merge brings them back.
    s = server_.Execute(
        "DELETE From " + master_ + " where " + server_.dialect().Quote("고시적용일") + " = ?",
        {NoticeAsNumber(run_.notice_date)});
  }
  if (s.ok()) s = CreateWorkTable();
  if (s.ok()) s = Load(*rs, count, rows);
  if (s.ok() && *rows > 0) s = Apply();
  if (s.ok()) s = before_commit_();
  if (!s.ok()) {
    server_.Rollback();
    created_ = false;  // the table went with the rollback
    return s;
  }
  return server_.Commit();
}

}  // namespace

RunResult IncrementalMerge(RunContext& run) {
  run.progress.BeginRun();
  RunResult failed;
  double previous;
  // The merge commits before the synchronisation starts: when a run dies between the two, the
  // next one must start from the same previous notice, or it would synchronise only the rows of
  // the delivered notice; the note below keeps it.
  if (!StartingNotice(run, &previous)) return failed;
  // The backup is made beside the merge's writes where the server keeps showing it the data as it
  // stood; the merge waits for it before committing.
  RunBackup backup(run);
  if (!backup.Start()) return failed;
  run.progress.SetMessage("심평원약가 마스터를 수정중입니다. 잠시만 기다려 주십시요", false);
  run.timings.Start("master refresh");
  int64_t rows = 0;
  db::Status s;
  {
    // The note is written once nothing else can stop the merge's commit, so that a run stopped
    // before it leaves an earlier run's note as it was.
    Merge merge(run, previous, [&] {
      db::Status ready = backup.Wait();
      return ready.ok() ? run.pending.Write(previous) : ready;
    });
    s = merge.Run(&rows);
  }
  // Only the merge reads the delivered file.
  run.delivered.Release();
  run.timings.Stop(rows);
  failed.summary.changes.backup = run.backup_made;
  if (!s.ok()) {
    if (!backup.failed()) ShowRuntimeError(run, s);
    return failed;
  }
  run.progress.SetMessage("새로운 심평원약가를 마스터 자료에 적용중입니다. 잠시만 기다려 주십시요",
                          false);
  run.progress.SetMessage("약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요", false);
  RunResult result = SynchroniseProducts(run, SyncVariant::Server(), previous);
  result.summary.master_rows = rows;
  result.summary.changes.backup = run.backup_made;
  result.summary.changes.dry_run = run.dry_run;
  if (result.outcome == Outcome::kUpdated) ClearPending(run, &result);
  return result;
}

}  // namespace update
