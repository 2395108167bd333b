#include "update/bulk_replace.h"

#include <cstdint>
#include <optional>
#include <string>

#include "db/column_values.h"
#include "platform/files.h"
#include "records/price_master_columns.h"
#include "update/backup_before_run.h"
#include "update/lock_wait.h"
#include "update/pending_sync.h"
#include "update/product_sync.h"
#include "update/run_common.h"
#include "update/selection_ahead.h"

namespace update {

namespace {

// Empties the master and copies every delivered row into it, in one transaction: a failed copy
// leaves the old master whole.
db::Status ReplaceMaster(RunContext& run, db::Database& db, const std::string& master,
                         const std::string& delivered, int64_t* rows) {
  const std::string columns =
      db::QuotedList(db.dialect(), db::NamesOf(records::PriceMasterColumns()));
  db::Status s = WaitWhileLocked(run, db, [&db] { return db.Begin(); });
  if (!s.ok()) return s;
  s = db.Execute("Delete From " + master);
  if (s.ok()) {
    run.progress.SetMessage(
        "새로운 심평원약가를 마스터 자료에 적용중입니다. 잠시만 기다려 주십시요", false);
    s = db.Execute(
        "Insert into " + master + " (" + columns + ") Select " + columns + " From " + delivered, {},
        rows);
  }
  if (s.ok()) s = db.Commit();
  if (!s.ok() && db.in_transaction()) db.Rollback();
  return s;
}

}  // namespace

RunResult BulkReplace(RunContext& run) {
  run.progress.BeginRun();
  RunResult failed;
  db::Database& db = run.store.db();
  const std::string master = run.store.Table("DBF심평원약");

  double previous;
  if (!StartingNotice(run, &previous)) return failed;
  RunBackup backup(run);
  if (!backup.Start() || !backup.Wait().ok()) return failed;
  // An interrupted synchronisation of this same notice is taken up where it stopped; the point
  // stays in the note until this run commits a batch of its own.
  std::optional<ResumePoint> resume =
      run.pending.ReadResume(run.notice_date, run.full_update, previous);
  // The journal modes an interrupted run noted stay noted until this run has returned the files.
  run.pending.KeepJournalModes(run.pending.ReadJournalModes());
  db::Status s = run.pending.Write(previous, resume ? &*resume : nullptr);
  if (!s.ok()) {
    ShowRuntimeError(run, s);
    return failed;
  }
  failed.summary.changes.backup = run.backup_made;
  int64_t rows = 0;
  RunResult result;
  {
    // A selection made ahead must have copied the products before the files change their journal
    // mode; one that could not is made anew.
    SelectionAhead* ahead = run.selection_ahead;
    if (ahead != nullptr && !ahead->ProductsCopied()) {
      ahead->Drop();
      ahead = nullptr;
    }
    auto note = [&](const database::JournalModes& own) {
      run.pending.KeepJournalModes(own);
      return run.pending.Write(previous, resume ? &*resume : nullptr).ok();
    };
    // The master is replaced inside the write session: in the write-ahead log, emptying it
    // copies none of its old pages into a rollback journal, and the new pages go back into the
    // file on the checkpointer's thread while the products are synchronised.
    std::unique_ptr<database::WriteSession> session =
        run.store.BeginWrites(run.pending.journal_modes(), note);
    const std::string delivered = run.delivered.Table("DBF심평원약");
    MasterRefresh refresh;
    // A selection made ahead reads the rows it was started on.
    refresh.rows_as_refreshed =
        ahead != nullptr ? ahead->rows() : RowsAsRefreshed(db, master, delivered);
    refresh.ahead = ahead;
    refresh.run = [&] {
      run.progress.SetMessage("심평원약가 마스터를 수정중입니다. 잠시만 기다려 주십시요", false);
      run.timings.Start("master refresh");
      s = ReplaceMaster(run, db, master, delivered, &rows);
      run.timings.Stop(rows);
      if (s.ok()) {
        run.progress.SetMessage("약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요", false);
      }
      return s;
    };
    result = SynchroniseProducts(run, SyncVariant::FileStore(), previous, resume, &refresh);
  }
  if (!s.ok()) {
    ShowRuntimeError(run, s);
    return failed;
  }
  result.summary.master_rows = rows;
  result.summary.changes.backup = run.backup_made;
  result.summary.changes.dry_run = run.dry_run;
  if (result.outcome == Outcome::kUpdated) ClearPending(run, &result);
  return result;
}

}  // namespace update
