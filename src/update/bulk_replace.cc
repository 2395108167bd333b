#include "update/bulk_replace.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "startup/program.h"
#include "startup/program_end.h"
#include "update/embedded_session.h"
#include "update/master_columns.h"
#include "update/pending_sync.h"
#include "update/product_sync.h"
#include "update/run_common.h"
#include "update/update_window.h"

namespace update {

namespace {

// Empties the master and copies every delivered row into it, in one transaction: a failed copy
// leaves the old master whole.
db::Status ReplaceMaster(frm보험약품갱신& window, db::Database& db, const std::string& master,
                         const std::string& delivered, int64_t* rows) {
  std::string columns;
  for (const char* column : kMasterColumns) {
    columns += (columns.empty() ? "" : ", ") + db.dialect().Quote(column);
  }
  db::Status s = db.Begin();
  if (!s.ok()) return s;
  s = db.Execute("Delete From " + master);
  if (s.ok()) {
    window.SetMessage("새로운 심평원약가를 마스터 자료에 적용중입니다. 잠시만 기다려 주십시요");
    s = db.Execute(
        "Insert into " + master + " (" + columns + ") Select " + columns + " From " + delivered, {},
        rows);
  }
  if (s.ok()) s = db.Commit();
  if (!s.ok() && db.in_transaction()) db.Rollback();
  return s;
}

}  // namespace

int BulkReplace(frm보험약품갱신& window) {
  PrepareWindowForRun(window);
  startup::Program& program = window.program();
  database::TempDatabase& temp = *program.data.temp_db;
  const std::string master = temp.Table("DBF심평원약");

  double previous = kNoPreviousNotice;
  db::Status s = PreviousNoticeDate(temp.db(), master, &previous);
  if (!s.ok()) {
    ShowRuntimeError(window, s);
    return startup::kExitFailure;
  }
  // An earlier update that refreshed the master but never finished its synchronisation started
  // from an older notice; start from there too, or its unreached rows would never be synchronised.
  const PendingSync pending = PendingSync::ForEmbeddedStore(program);
  if (std::optional<double> unfinished = pending.Read()) previous = std::min(previous, *unfinished);
  if (!platform::FileExists(program.Host(UpdateFilePath(program)))) {
    ShowMissingUpdateFile(window);
    return startup::kExitFailure;
  }
  // An interrupted synchronisation of this same notice is taken up where it stopped; the point
  // stays in the note until this run commits a batch of its own.
  SyncProgress progress{&pending,
                        pending.ReadResume(window.notice_date(), window.full_update(), previous)};
  s = pending.Write(previous, progress.resume ? &*progress.resume : nullptr);
  if (!s.ok()) {
    ShowRuntimeError(window, s);
    return startup::kExitFailure;
  }
  window.SetMessage("심평원약가 마스터를 수정중입니다. 잠시만 기다려 주십시요");
  int64_t rows = 0;
  program.timings.Start("master refresh");
  s = ReplaceMaster(window, temp.db(), master, temp.Table("DBF임시심평원약"), &rows);
  program.timings.Stop(rows);
  if (!s.ok()) {
    ShowRuntimeError(window, s);
    return startup::kExitFailure;
  }
  window.summary().master_rows = rows;
  window.SetMessage("약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요");
  int status;
  {
    EmbeddedWriteSession session(program.data.temp_db, program.data.main_db.get());
    status = SynchroniseProducts(window, previous, progress);
  }
  if (status == startup::kExitUpdated) pending.Clear();
  return status;
}

}  // namespace update
