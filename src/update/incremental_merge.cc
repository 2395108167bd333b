#include "update/incremental_merge.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/engines.h"
#include "platform/files.h"
#include "startup/program.h"
#include "startup/program_end.h"
#include "update/master_columns.h"
#include "update/product_sync.h"
#include "update/run_common.h"
#include "update/sync_selection.h"
#include "update/update_window.h"

namespace update {

namespace {

// Rows merged per server transaction. Each row's delete and insert always commit together.
constexpr int kRowsPerTransaction = 200;

// One delivered row as the merge writes it: text columns empty when NULL, the prices and the claim
// size 0, and the dates and 차액제외 NULL (they cannot be written as empty text).
std::vector<db::Value> InsertValues(const db::Recordset& rs, bool full_update) {
  std::vector<db::Value> values;
  values.reserve(std::size(kMasterColumns));
  for (const char* column : kMasterColumns) {
    const std::string name = column;
    const db::Value& v = rs.field(name);
    if (name == "적용시작일" || name == "적용종료일" || name == "고시적용일" || name == "차액제외") {
      values.push_back(v);
    } else if (name == "상한가" || name == "저가가산금" || name == "청구규격") {
      values.push_back(v.is_null() ? db::Value(0) : v);
    } else if (name == "업소명" && !full_update) {
      values.push_back(CleanText(v.AsText()));
    } else {
      values.push_back(v.AsText());
    }
  }
  return values;
}

class Merge {
 public:
  Merge(frm보험약품갱신& window, db::Database& server, db::Database& delivered, double previous)
      : window_(window), server_(server), delivered_(delivered), previous_(previous) {}

  // Merges the chosen delivered rows; `rows` counts the rows written.
  db::Status Run(int64_t* rows);

 private:
  db::Status Select(std::unique_ptr<db::Recordset>* rs, int64_t* count);
  db::Status MergeRow(const db::Recordset& rs);

  frm보험약품갱신& window_;
  db::Database& server_;
  db::Database& delivered_;
  double previous_;
  std::unique_ptr<db::Statement> delete_, insert_;
};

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
  std::string order = d.Descending("d." + d.Quote("표준코드")) + ", " +
                      d.Ascending("d." + d.Quote("적용시작일"));
  std::string stored = StoredOrderKey(d, "d");
  if (!stored.empty()) order += ", " + stored;
  return delivered_.Query("SELECT d.*" + from + " Order By " + order, params, rs);
}

db::Status Merge::MergeRow(const db::Recordset& rs) {
  db::Status s = delete_->Execute({rs.field("표준코드").AsText(), rs.field("적용시작일")});
  if (s.ok()) s = insert_->Execute(InsertValues(rs, window_.full_update()));
  return s;
}

db::Status Merge::Run(int64_t* rows) {
  const db::Dialect& d = server_.dialect();
  const std::string master = d.Quote("DBF심평원약");
  std::string columns, marks;
  for (const char* column : kMasterColumns) {
    columns += (columns.empty() ? "" : ", ") + d.Quote(column);
    marks += marks.empty() ? "?" : ", ?";
  }
  db::Status s = server_.Prepare("Delete From " + master + " Where " + d.Quote("표준코드") +
                                     " = ? And " + d.Quote("적용시작일") + " >= ?",
                                 &delete_);
  if (s.ok()) {
    s = server_.Prepare("INSERT INTO " + master + " (" + columns + ") VALUES (" + marks + ")",
                        &insert_);
  }
  if (!s.ok()) return s;

  std::unique_ptr<db::Recordset> rs;
  int64_t count = 0;
  s = Select(&rs, &count);
  if (!s.ok()) return s;
  if (count > 0) {
    int percent = Percent(1, count);
    window_.Progress(percent, "");
  }
  int shown = -1;
  int64_t position = 0;
  while (!rs->eof()) {
    window_.SetMessage("약가 갱신 준비 작업 중입니다.     ---       " + std::to_string(count) +
                           "/" + std::to_string(position),
                       /*throttled=*/true);
    int percent = Percent(position, count);
    if (percent != shown) {
      shown = percent;
      window_.Progress(percent, "");
    }
    if (!server_.in_transaction() && !(s = server_.Begin()).ok()) return s;
    s = MergeRow(*rs);
    if (!s.ok()) {
      server_.Rollback();
      return s;
    }
    ++*rows;
    ++position;
    if (position % kRowsPerTransaction == 0 && !(s = server_.Commit()).ok()) return s;
    window_.DoEvents();
    s = rs->MoveNext();
    if (!s.ok()) break;
  }
  if (server_.in_transaction()) {
    db::Status c = server_.Commit();
    if (s.ok()) s = c;
  }
  return s;
}

}  // namespace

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
  std::string path = program.Host(UpdateFilePath(program));
  if (!platform::FileExists(path)) {
    ShowMissingUpdateFile(window);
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
  if (!window.full_update()) {
    // The master loses every row of the delivered notice; the merge brings them back.
    s = server.Execute("DELETE From " + server.dialect().Quote("DBF심평원약") + " where " +
                           server.dialect().Quote("고시적용일") + " = ?",
                       {NoticeAsNumber(window.notice_date())});
  }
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
  return SynchroniseProducts(window, previous);
}

}  // namespace update
