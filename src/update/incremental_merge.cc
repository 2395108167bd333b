#include "update/incremental_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/engines.h"
#include "platform/files.h"
#include "startup/program.h"
#include "startup/program_end.h"
#include "update/json_rows.h"
#include "update/master_columns.h"
#include "update/pending_sync.h"
#include "update/product_sync.h"
#include "update/run_common.h"
#include "update/sync_selection.h"
#include "update/update_window.h"

namespace update {

namespace {

bool one_by_one = false;

// Delivered rows sent per INSERT statement into the work table: SQL Server takes at most 2100
// parameters per statement, the PostgreSQL driver counts them in a signed 16-bit number.
int RowsPerInsert(const db::Dialect& d) {
  return static_cast<int>((d.name() == "SQL Server" ? 2000 : 30000) /
                          (std::size(kMasterColumns) + 1));
}

// Bytes of JSON collected before they go to PostgreSQL's work table in one statement.
constexpr size_t kJsonBatchBytes = 2 << 20;

bool IsNumberColumn(const std::string& name) {
  return name == "적용시작일" || name == "적용종료일" || name == "고시적용일" || name == "차액제외";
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

// One delivered row as the merge writes it: text columns empty when NULL, the prices and the claim
// size 0 when NULL, and the dates and 차액제외 NULL when empty (they cannot be written as empty
// text).
void AppendInsertValues(const db::Recordset& rs, bool full_update, std::vector<db::Value>* values) {
  for (const char* column : kMasterColumns) {
    const std::string name = column;
    const db::Value& v = rs.field(name);
    if (IsNumberColumn(name)) {
      values->push_back(AsNumber(v));
    } else if (name == "상한가" || name == "저가가산금" || name == "청구규격") {
      db::Value number = AsNumber(v);
      if (number.is_null()) number = db::Value(0);
      values->push_back(std::move(number));
    } else if (name == "업소명" && !full_update) {
      values->push_back(CleanText(v.AsText()));
    } else {
      values->push_back(v.AsText());
    }
  }
}

// Merges the chosen delivered rows as one set, with the result of merging them one by one in
// selection order (for each row: delete the master rows of its standard code that start on or
// after its start, then insert it):
//  - per standard code, the master rows that start on or after the code's earliest delivered
//    start are replaced; earlier periods and rows without a start stay;
//  - of delivered rows tying on code and start only the last in selection order is kept;
//  - delivered rows without a start delete nothing and are all kept.
// The rows are loaded into a temporary work table in large batches; the delete and the insert
// then run as two statements. Everything runs in one transaction with the notice delete before
// it, so a failure or a kill leaves the old master whole.
class Merge {
 public:
  Merge(frm보험약품갱신& window, db::Database& server, db::Database& delivered, double previous)
      : window_(window),
        server_(server),
        delivered_(delivered),
        previous_(previous),
        master_(server.dialect().Quote("DBF심평원약")),
        work_(server.dialect().name() == "SQL Server" ? server.dialect().Quote("#갱신행")
                                                      : server.dialect().Quote("갱신행")) {}
  ~Merge();

  // Merges the chosen delivered rows; `rows` counts the delivered rows merged.
  db::Status Run(int64_t* rows);

 private:
  db::Status Select(std::unique_ptr<db::Recordset>* rs, int64_t* count);
  db::Status CreateWorkTable();
  db::Status Load(db::Recordset& rs, int64_t count, int64_t* rows);
  db::Status Flush(std::vector<db::Value>* values, int rows);
  db::Status FlushJson(JsonRows* json);
  db::Status Apply();
  // The reference procedure: per row, in selection order, delete the master rows of its code that
  // start on or after its start, then insert it; each pair in a transaction of its own.
  db::Status RunRowByRow(db::Recordset& rs, int64_t count, int64_t* rows);

  frm보험약품갱신& window_;
  db::Database& server_;
  db::Database& delivered_;
  double previous_;
  std::string master_, work_, columns_;
  bool created_ = false;
};

Merge::~Merge() {
  if (created_) server_.Execute("DROP TABLE " + work_);
}

db::Status Merge::Select(std::unique_ptr<db::Recordset>* rs, int64_t* count) {
  const db::Dialect& d = delivered_.dialect();
  std::string from = " From " + d.Quote("DBF심평원약") + " AS d";
  std::vector<db::Value> params;
  if (!window_.full_update()) {
    from += " where d." + d.Quote("고시적용일") + " > ? or d." + d.Quote("고시적용일") + " = ?";
    params = {db::Value(static_cast<int64_t>(std::llround(previous_))),
              NoticeAsNumber(window_.notice_date())};
  }
  std::unique_ptr<db::Recordset> counted;
  db::Status s = delivered_.Query("SELECT COUNT(*)" + from, params, &counted);
  if (!s.ok()) return s;
  *count = counted->eof() ? 0 : counted->field(0).AsInt();
  std::string order =
      d.Descending("d." + d.Quote("표준코드")) + ", " + d.Ascending("d." + d.Quote("적용시작일"));
  std::string stored = StoredOrderKey(d, "d");
  if (!stored.empty()) order += ", " + stored;
  return delivered_.Query("SELECT d.*" + from + " Order By " + order, params, rs);
}

// The work table: the master's columns and types, plus the row's place in the selection.
db::Status Merge::CreateWorkTable() {
  const db::Dialect& d = server_.dialect();
  const std::string sequence = d.Quote("순번");
  std::string create;
  if (d.name() == "SQL Server") {
    create = "SELECT TOP 0 " + columns_ + ", CAST(0 AS BIGINT) AS " + sequence + " INTO " + work_ +
             " FROM " + master_;
  } else {
    server_.Execute("DROP TABLE IF EXISTS " + work_);
    create = "CREATE TEMP TABLE " + work_ + " AS SELECT " + columns_ + ", CAST(0 AS BIGINT) AS " +
             sequence + " FROM " + master_ + " WHERE 1 = 0";
  }
  db::Status s = server_.Execute(create);
  if (s.ok()) created_ = true;
  return s;
}

db::Status Merge::Flush(std::vector<db::Value>* values, int rows) {
  if (rows == 0) return db::Status::Ok();
  std::string one = "(?";
  for (size_t i = 0; i < std::size(kMasterColumns); ++i) one += ", ?";
  one += ")";
  std::string sql = "INSERT INTO " + work_ + " (" + columns_ + ", " +
                    server_.dialect().Quote("순번") + ") VALUES " + one;
  for (int i = 1; i < rows; ++i) sql += ", " + one;
  db::Status s = server_.Execute(sql, *values);
  values->clear();
  return s;
}

db::Status Merge::FlushJson(JsonRows* json) {
  if (json->rows() == 0) return db::Status::Ok();
  return server_.Execute(
      "INSERT INTO " + work_ + " SELECT * FROM json_populate_recordset(NULL::" + work_ + ", ?)",
      {json->Take()});
}

// Reads the delivered rows into the work table, showing the preparation progress per row.
db::Status Merge::Load(db::Recordset& rs, int64_t count, int64_t* rows) {
  const int per_insert = RowsPerInsert(server_.dialect());
  std::vector<db::Value> values;
  values.reserve(per_insert * (std::size(kMasterColumns) + 1));
  int pending = 0;
  // PostgreSQL takes the rows as one JSON parameter per batch.
  const bool json = server_.dialect().name() == "PostgreSQL";
  std::vector<std::string> keys(std::begin(kMasterColumns), std::end(kMasterColumns));
  keys.push_back("순번");
  JsonRows rows_json(keys);
  int shown = -1;
  int64_t position = 0;
  db::Status s;
  while (!rs.eof()) {
    window_.SetMessage("약가 갱신 준비 작업 중입니다.     ---       " + std::to_string(count) +
                           "/" + std::to_string(position),
                       /*throttled=*/true);
    int percent = Percent(position, count);
    if (percent != shown) {
      shown = percent;
      window_.Progress(percent, "");
    }
    AppendInsertValues(rs, window_.full_update(), &values);
    values.emplace_back(position);
    ++position;
    if (json) {
      rows_json.Add(values);
      values.clear();
      if (rows_json.bytes() >= kJsonBatchBytes && !(s = FlushJson(&rows_json)).ok()) return s;
    } else if (++pending == per_insert) {
      if (!(s = Flush(&values, pending)).ok()) return s;
      pending = 0;
    }
    window_.DoEvents();
    if (!(s = rs.MoveNext()).ok()) return s;
  }
  *rows = position;
  return json ? FlushJson(&rows_json) : Flush(&values, pending);
}

db::Status Merge::Apply() {
  const db::Dialect& d = server_.dialect();
  auto q = [&d](const std::string& name) { return d.Quote(name); };
  const std::string code = q("표준코드"), start = q("적용시작일"), sequence = q("순번");
  // A temporary table has no statistics until analysed; without them the planner joins the work
  // table with itself row by row.
  if (d.name() == "PostgreSQL") server_.Execute("ANALYZE " + work_);
  db::Status s = server_.Execute(
      "DELETE FROM " + master_ + " WHERE EXISTS (SELECT 1 FROM (SELECT " + code + ", MIN(" + start +
      ") AS " + q("시작") + " FROM " + work_ + " GROUP BY " + code + ") AS k WHERE k." + code +
      " = " + master_ + "." + code + " AND k." + q("시작") + " <= " + master_ + "." + start + ")");
  if (!s.ok()) return s;
  std::string selected;
  for (const char* column : kMasterColumns) {
    selected += (selected.empty() ? "w." : ", w.") + q(column);
  }
  // Of rows tying on code and start the last in selection order is kept; rows without a start
  // are all kept.
  return server_.Execute("INSERT INTO " + master_ + " (" + columns_ + ") SELECT " + selected +
                         " FROM (SELECT *, row_number() OVER (PARTITION BY " + code + ", " + start +
                         " ORDER BY " + sequence + " DESC) AS " + q("차례") + " FROM " + work_ +
                         ") AS w WHERE w." + start + " IS NULL OR w." + q("차례") +
                         " = 1 ORDER BY w." + sequence);
}

db::Status Merge::RunRowByRow(db::Recordset& rs, int64_t count, int64_t* rows) {
  const db::Dialect& d = server_.dialect();
  std::unique_ptr<db::Statement> erase, insert;
  db::Status s = server_.Prepare("Delete From " + master_ + " Where " + d.Quote("표준코드") +
                                     " = ? And " + d.Quote("적용시작일") + " >= ?",
                                 &erase);
  std::string marks = "?";
  for (size_t i = 1; i < std::size(kMasterColumns); ++i) marks += ", ?";
  if (s.ok()) {
    s = server_.Prepare("INSERT INTO " + master_ + " (" + columns_ + ") VALUES (" + marks + ")",
                        &insert);
  }
  for (int64_t position = 0; s.ok() && !rs.eof(); ++position) {
    window_.SetMessage("약가 갱신 준비 작업 중입니다.     ---       " + std::to_string(count) +
                           "/" + std::to_string(position),
                       /*throttled=*/true);
    std::vector<db::Value> values;
    AppendInsertValues(rs, window_.full_update(), &values);
    if (!(s = server_.Begin()).ok()) break;
    s = erase->Execute({values[20], values[1]});
    if (s.ok()) s = insert->Execute(values);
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
  for (const char* column : kMasterColumns) {
    columns_ += (columns_.empty() ? "" : ", ") + server_.dialect().Quote(column);
  }
  std::unique_ptr<db::Recordset> rs;
  int64_t count = 0;
  db::Status s = Select(&rs, &count);
  if (!s.ok()) return s;
  if (count > 0) {
    int percent = Percent(1, count);
    window_.Progress(percent, "");
  }
  if (one_by_one) {
    if (!window_.full_update()) {
      s = server_.Execute(
          "DELETE From " + master_ + " where " + server_.dialect().Quote("고시적용일") + " = ?",
          {NoticeAsNumber(window_.notice_date())});
    }
    return s.ok() ? RunRowByRow(*rs, count, rows) : s;
  }
  if (!(s = server_.Begin()).ok()) return s;
  if (!window_.full_update()) {
    // The master loses every row of the delivered notice; the merge brings them back.
    s = server_.Execute(
        "DELETE From " + master_ + " where " + server_.dialect().Quote("고시적용일") + " = ?",
        {NoticeAsNumber(window_.notice_date())});
  }
  if (s.ok()) s = CreateWorkTable();
  if (s.ok()) s = Load(*rs, count, rows);
  if (s.ok() && *rows > 0) s = Apply();
  if (!s.ok()) {
    server_.Rollback();
    created_ = false;  // the table went with the rollback
    return s;
  }
  return server_.Commit();
}

}  // namespace

void SetServerWritesOneByOne(bool value) { one_by_one = value; }
bool ServerWritesOneByOne() { return one_by_one; }

int IncrementalMerge(frm보험약품갱신& window) {
  PrepareWindowForRun(window);
  startup::Program& program = window.program();
  db::Database& server = *program.data.main_connection;

  double previous = kNoPreviousNotice;
  db::Status s = PreviousNoticeDate(server, server.dialect().Quote("DBF심평원약"), &previous);
  if (!s.ok()) {
    ShowRuntimeError(window, s);
    return startup::kExitFailure;
  }
  // The merge commits before the synchronisation starts: when a run dies between the two, the
  // next one must start from the same previous notice, or it would synchronise only the rows of
  // the delivered notice.
  const PendingSync pending = PendingSync::ForUpdateFileFolder(program);
  if (std::optional<double> unfinished = pending.Read()) previous = std::min(previous, *unfinished);
  std::string path = program.Host(UpdateFilePath(program));
  if (!platform::FileExists(path)) {
    ShowMissingUpdateFile(window);
    return startup::kExitFailure;
  }
  s = pending.Write(previous);
  if (!s.ok()) {
    ShowRuntimeError(window, s);
    return startup::kExitFailure;
  }
  if (program.data.temp_db == nullptr) {
    std::unique_ptr<db::Database> delivered;
    s = db::OpenDeliveredFile(path, &delivered);
    if (!s.ok()) {
      ShowRuntimeError(window, s);
      return startup::kExitFailure;
    }
    program.data.temp_db = std::make_unique<database::TempDatabase>(std::move(delivered));
  }
  window.SetMessage("심평원약가 마스터를 수정중입니다. 잠시만 기다려 주십시요");
  program.timings.Start("master refresh");
  int64_t rows = 0;
  if (s.ok()) {
    Merge merge(window, server, program.data.temp_db->db(), previous);
    s = merge.Run(&rows);
  }
  program.timings.Stop(rows);
  window.summary().master_rows = rows;
  if (!s.ok()) {
    ShowRuntimeError(window, s);
    return startup::kExitFailure;
  }
  window.SetMessage("새로운 심평원약가를 마스터 자료에 적용중입니다. 잠시만 기다려 주십시요");
  window.SetMessage("약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요");
  int status = SynchroniseProducts(window, previous);
  if (status == startup::kExitUpdated) pending.Clear();
  return status;
}

}  // namespace update
