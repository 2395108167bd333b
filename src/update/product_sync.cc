#include "update/product_sync.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "records/product_record.h"
#include "records/route_code.h"
#include "records/stock_on_hand.h"
#include "report/price_change_files.h"
#include "report/program_end.h"
#include "report/report_folder.h"
#include "update/cascade.h"
#include "update/lasting_writes.h"
#include "update/lock_wait.h"
#include "update/price_comparison.h"
#include "update/price_row.h"
#include "update/products_before.h"
#include "update/run_common.h"
#include "update/selection_ahead.h"
#include "update/sync_selection.h"
#include "update/sync_statements.h"

namespace update {

namespace {

// What the embedded mode's failure handler decided.
enum class Decision { kContinue, kStop };

// The store's tables, as another connection to the same data reads them.
class TablesOn : public records::RecordTables {
 public:
  TablesOn(db::Database& db, const records::RecordTables& names) : db_(db), names_(names) {}
  db::Database& db() override { return db_; }
  std::string Table(const std::string& name) const override { return names_.Table(name); }

 private:
  db::Database& db_;
  const records::RecordTables& names_;
};

class ProductSync {
 public:
  ProductSync(RunContext& run, const SyncVariant& variant, double previous_notice_date,
              std::optional<ResumePoint> resume, const MasterRefresh* refresh)
      : run_(run),
        variant_(variant),
        refresh_(refresh),
        plan_(run.store.batches(run.options.writes_one_by_one)),
        batched_(plan_.mode == database::BatchPlan::Mode::kCollected),
        previous_(previous_notice_date),
        note_(plan_.resumable ? &run.pending : nullptr),
        resume_(plan_.resumable ? std::move(resume) : std::nullopt),
        keeps_before_(plan_.resumable) {}

  RunResult Run();

 private:
  db::Database& Db() { return run_.store.db(); }
  std::string Table(const std::string& name) { return run_.store.Table(name); }

  Outcome RunSelection();
  // Reads the code the products the run adds are numbered from into next_code_.
  db::Status ReadNextCode();
  // Where the writes are collected on a server: makes them there from the rows whose writes last,
  // in a few statements. Empty when they could not be made; the row loop then meets the failure at
  // its row.
  // `states_read` reads the products before the run on another connection meanwhile.
  std::optional<Outcome> WriteOnServer(SyncSelection& selection,
                                       std::future<db::Status>& states_read);
  // Empty when the loop ran to its end, else the outcome the run ends with.
  std::optional<Outcome> RunLoop(SyncSelection& selection, SyncStatements& statements);
  // Steps 5 to 9 for the current row; a failed statement goes to Fail().
  bool ProcessRow(const db::Recordset& rs, SyncStatements& statements);
  bool UpdateProduct(const PriceRow& row, SyncStatements& statements);
  bool UpdateInUse(const PriceRow& row, SyncStatements& statements);
  void ShowRowProgress(const PriceRow& row);
  // Label2's count line: "TX60 <notice>일자 약가갱신 [총건수 ☞]<total> / <rows>건 <state>".
  std::string CountLabel(int64_t rows, const std::string& state) const;
  std::string CountLabelStart() const;  // the count line up to <rows>
  // A statement of the current row: false when the run must stop (exit_ then holds the status).
  bool CheckRow(const db::Status& status);
  // What the run as a whole needs (a batch's begin or commit, the selection): a failure stops it.
  // `what` opens the message.
  bool CheckRun(const db::Status& status,
                const std::string& what = "약가 갱신중 오류가 발생하였습니다.");
  // Undoes the running batch and ends the run with `what` and the failure's description.
  void StopRun(const db::Status& status, const std::string& what);
  // Begins or commits a batch, waiting for a database another program holds locked.
  db::Status BeginBatch();
  db::Status CommitBatch();
  bool Batch(int64_t counter, SyncStatements& statements);
  // Sends the writes the running batch holds; false when they failed and the batch must be
  // replayed.
  bool SendHeldWrites(SyncStatements& statements);
  // Undoes the running batch and goes back to its first row, to run it again statement by
  // statement: a failing write or a refused row is then met, recorded and handled exactly as
  // without held writes. False when the run must stop.
  bool Replay(SyncSelection& selection, SyncStatements& statements);
  // A batch is committed: the next one holds its writes again.
  void StartNextBatch(SyncStatements& statements);
  // Commits the rows processed before a stop, and notes how far they reached.
  void CommitStopped();

  // Takes up the resume point when the selection and the products are as its run left them.
  void StartResume();
  // The row's joined product values as the interrupted run's selection showed them.
  void AsBeforeInterruptedRun(PriceRow* row) const;
  // Notes the joined 기준일자2 of the products of the current standard code.
  void TrackJoinedEnds(const PriceRow& row);
  // Records the resume point after a batch commit that ended with row `rows_done`.
  void RecordProgress(int64_t rows_done);
  Outcome Complete();
  // Counts what the run did to each product against the products before it, and writes the
  // change report; a report that cannot be made is told, and the update stands.
  void ReportChanges();
  // What only the change count needs is read on a second connection, where the store has one, on
  // a thread of its own: the codes with a current period (the master does not change after its
  // refresh) and, with `products_before`, the products as they stand before the loop's first
  // commit. The products' query and its first row are read here, which fixes what the rest of it
  // reads while the loop writes (the files keep a write-ahead log for the run; where one keeps its
  // rollback journal, its first commit waits for the read). False without a second connection.
  bool StartReadingForChangeCount(bool products_before);
  db::Status CurrentCodes(std::unordered_set<std::string>* out);
  void CloseChangeCountReader();
  // Keeps the products before the run beside the note, once, before the run's first commit: a
  // run that completes an interrupted one reports against them.
  db::Status KeepBefore();

  Decision HandleEmbeddedFailure(const db::Status& status);
  // Records the failed row in the error log.
  void RecordRowFailure(const db::Status& status);
  // The first failed row that the run goes on from: the note must no longer resume past it.
  void ForgetResumePoint();
  // An unattended run stops at a failed row: the batch is undone, and the note's point (its last
  // commit) lets the next run take up from there.
  void StopUnattended();
  // The end of a run that skipped failed rows: no run record and no success.
  Outcome EndWithFailedRows();
  [[noreturn]] void RepairAndEnd();
  void ShowRowDetails(const db::Status& status);

  RunContext& run_;
  const SyncVariant& variant_;
  const MasterRefresh* refresh_;
  database::BatchPlan plan_;
  // The writes are collected and sent in large statements in one transaction.
  bool batched_;
  double previous_;
  const PendingSync* note_;
  std::optional<ResumePoint> resume_;
  // The products before the notice's first write are kept beside the note (where batches commit
  // one after the other), even once the note no longer resumes past a failed row.
  const bool keeps_before_;
  int64_t skip_rows_ = 0;       // rows the interrupted run committed
  int64_t first_new_code_ = 0;  // products from this code on were added by this update
  // The joined 기준일자2 of the products of previous_standard_, as the rows showed them.
  std::map<std::string, std::optional<std::string>> joined_ends_;
  bool full_ = false;
  std::string notice_;
  std::string today_;
  int64_t total_ = 0;
  int64_t counter_ = 1;  // number of the row being processed, from 1
  int64_t next_code_ = 1;
  std::string previous_standard_;
  Outcome exit_ = Outcome::kFailed;
  SelectionColumns columns_{};
  PriceRow row_;  // the current row, read into the same texts every time
  // The count line of the current row, rebuilt in the same text for every row from its start,
  // which changes only with total_.
  std::string row_label_;
  std::string row_label_start_;
  int64_t row_label_total_ = -1;
  const db::Recordset* current_row_ = nullptr;
  int repair_number_ = 0;   // set when the failure handler chose the repair path
  int64_t failed_row_ = 0;  // counter of the last row that failed
  RunSummary summary_;
  ProductStates before_;  // the products before the notice's first write
  db::Status before_read_;
  // before_ came from the file an interrupted run of the notice kept, or has been kept there.
  bool before_kept_ = false;
  std::unordered_map<std::string, double> stock_;  // for the change report
  db::Status stock_read_;
  std::unique_ptr<db::Database> count_reader_;
  std::unordered_set<std::string> current_codes_;
  // Reads current_codes_ (and before_) on count_reader_.
  std::future<db::Status> count_inputs_read_;
  // The products before kept beside the note by that thread.
  std::future<db::Status> before_file_;

  // Where the running batch started, for a replay.
  struct BatchStart {
    int64_t counter = 0;
    int64_t next_code = 0;
    int64_t products_added = 0;
    std::string previous_standard;
    std::map<std::string, std::optional<std::string>> joined_ends;
  };
  std::optional<BatchStart> batch_start_;
  bool holding_ = false;  // the running batch holds its writes until its end
  bool replay_ = false;   // the running batch must run again statement by statement
};

RunResult ProductSync::Run() {
  Outcome outcome = RunSelection();
  // The selection and its statements are gone here, so the databases can be closed.
  if (repair_number_ != 0) {
    CloseChangeCountReader();  // the repair needs every connection to the files closed
    RepairAndEnd();
  }
  return RunResult{outcome, summary_};
}

Outcome ProductSync::RunSelection() {
  notice_ = run_.notice_date;
  today_ = TodayYmd(run_.clock);
  full_ = run_.full_update;
  // An interrupted run of this notice may have rewritten products already: the notice is counted
  // against the products as they stood before its first write.
  before_kept_ =
      keeps_before_ && ReadProductsBefore(run_.pending.products_before_path(), notice_, &before_);
  if (refresh_ == nullptr) run_.timings.Start("synchronisation");
  // Where the writes are collected and never go back, the rows may be read ahead, on a connection
  // that keeps reading the products as they were before the first write; elsewhere the selection
  // is taken into a work table first, on a second connection where the store has one, and read
  // back ahead of the loop from there.
  // A full update's selection may have been made ahead, while the run was checked.
  SelectionReader how{nullptr, SelectionReader::Kind::kSnapshot};
  std::unique_ptr<db::Database> reader;
  std::unique_ptr<SyncSelection> owned;  // destroyed before its reader
  if (refresh_ != nullptr && refresh_->ahead != nullptr) {
    owned = refresh_->ahead->TakeOver(&reader);
    how.kind = SelectionReader::Kind::kSecond;
  } else if (batched_) {
    reader = run_.store.OpenSnapshotReader();
  }
  if (!reader) {
    reader = run_.store.OpenSecondReader();
    how.kind = SelectionReader::Kind::kSecond;
  }
  how.connection = reader.get();
  // The selection is made while the master is refreshed where it can read the refreshed rows
  // elsewhere; otherwise it reads the master once it is refreshed.
  const bool during_refresh = refresh_ != nullptr && !refresh_->rows_as_refreshed.empty();
  if (!owned) {
    owned = std::make_unique<SyncSelection>(
        Db(), during_refresh ? refresh_->rows_as_refreshed : Table("DBF심평원약"), Table("상품"),
        full_, previous_, notice_, how);
    if (during_refresh) owned->StartMaking();
  }
  SyncSelection& selection = *owned;
  if (refresh_ != nullptr) {
    if (!refresh_->run().ok()) return Outcome::kFailed;
    run_.timings.Start("synchronisation");
  }
  // Collected writes on a server are made there, from the selection, in a few statements, which
  // state the server's form of the row loop.
  const bool on_server =
      batched_ && how.kind == SelectionReader::Kind::kSnapshot && variant_ == SyncVariant::Server();
  if (!during_refresh && !on_server) selection.StartMaking();
  // The synchronisation writes no stock: the stock the change report shows is read before the
  // run, while the selection is being made, instead of after it. On a server the products and
  // their stock are read as they were before the run on the snapshot reader, while the run's own
  // connection makes the selection and the writes.
  db::Status s;
  std::future<db::Status> states_read;
  if (on_server) {
    StartReadingForChangeCount(/*products_before=*/false);
    states_read = std::async(std::launch::async, [this, &reader, products = Table("상품")] {
      db::Status read = ReadProductStates(*reader, products, &before_);
      TablesOn tables(*reader, run_.store);
      stock_read_ = records::StockOnHand(tables, &stock_);
      return read;
    });
  } else {
    stock_read_ = records::StockOnHand(run_.store, &stock_);
  }
  if (!on_server) {
    s = selection.Open();
    // Read while the loop runs, on the processor it leaves idle, instead of beside the selection's
    // sort, which the loop waits for.
    if (s.ok() && !StartReadingForChangeCount(/*products_before=*/!before_kept_) && !before_kept_) {
      s = before_read_ = ReadProductStates(Db(), Table("상품"), &before_);
    }
  }
  if (on_server) {
    if (std::optional<Outcome> done = WriteOnServer(selection, states_read)) return *done;
    // The writes could not be made there: the rows go through the loop, which meets the failure.
    s = states_read.get();
    if (s.ok()) s = selection.Open();
  }
  if (!s.ok()) {
    ShowRuntimeError(run_, s);
    return Outcome::kFailed;
  }
  total_ = selection.total();
  if (total_ == 0) {
    run_.progress.Progress(100);
    return Complete();
  }
  run_.progress.Progress(Percent(1, total_));

  s = ReadNextCode();
  if (!s.ok()) {
    ShowRuntimeError(run_, s);
    return Outcome::kFailed;
  }
  StartResume();
  SyncStatements statements(Db(), Table("상품"), Table("사용약품"));
  s = statements.Prepare(batched_);
  if (!CheckRun(s)) return exit_;
  StartNextBatch(statements);
  if (std::optional<Outcome> stopped = RunLoop(selection, statements)) return *stopped;
  run_.timings.Stop(total_);
  // The selection's reader keeps the delivered file mounted, which the change count can do
  // without.
  owned.reset();
  reader.reset();
  return Complete();
}

db::Status ProductSync::ReadNextCode() {
  std::string code;
  db::Status s = variant_.codes_from_linked_table
                     ? records::cls상품::New코드_mdb(Db(), Table("상품"), &code)
                     : records::cls상품::New코드(Db(), &code);
  if (s.ok()) next_code_ = db::Value(code).AsInt();
  return s;
}

std::optional<Outcome> ProductSync::WriteOnServer(SyncSelection& selection,
                                                  std::future<db::Status>& states_read) {
  SyncStatements statements(Db(), Table("상품"), Table("사용약품"));
  db::Status s = ReadNextCode();
  if (s.ok()) s = statements.Prepare(/*batched=*/true);
  if (s.ok()) {
    s = selection.StoreLastingRows(
        LastingCollectedWrites(Db().dialect(), Table("상품"), Table("사용약품")));
  }
  // Codes below zero would be formatted otherwise than the row loop does.
  if (!s.ok() || next_code_ < 0) return std::nullopt;
  total_ = selection.total();
  if (total_ > 0) {
    run_.progress.Progress(Percent(1, total_));
    if (!CheckRun(BeginBatch())) return exit_;
    run_.progress.SetProgressLabel(CountLabel(0, "진행중."), false);
    s = statements.CollectFromRows(selection.table(), next_code_, today_, &summary_.products_added);
    // The new products are in; the updates are about half of what is left.
    run_.progress.Progress(50);
    run_.progress.DoEvents();
    if (s.ok()) s = statements.Finish();
    if (!s.ok()) {
      Db().Rollback();
      summary_.products_added = 0;
      return std::nullopt;
    }
  }
  // The change count needs the products as they were: without them the writes are undone.
  if (db::Status read = states_read.get(); !read.ok()) {
    if (Db().in_transaction()) Db().Rollback();
    ShowRuntimeError(run_, read);
    return Outcome::kFailed;
  }
  if (total_ == 0) return Complete();
  if (!CheckRun(CommitBatch())) return exit_;
  run_.timings.Stop(total_);
  return Complete();
}

std::optional<Outcome> ProductSync::RunLoop(SyncSelection& selection, SyncStatements& statements) {
  db::Database& db = Db();
  if (!CheckRun(BeginBatch())) return exit_;
  counter_ = 1;
  int shown_percent = -1;
  for (;;) {
    bool has_row = false;
    db::Status s = selection.Next(&has_row);
    if (!s.ok()) {
      current_row_ = nullptr;
      CheckRun(s);
      return exit_;
    }
    if (!has_row) {
      if (SendHeldWrites(statements)) break;
      if (!Replay(selection, statements)) return exit_;
      continue;
    }
    const db::Recordset& rs = selection.current();
    if (counter_ == 1) columns_ = SelectionColumns::Find(rs);
    current_row_ = &rs;
    // Rows the interrupted run committed only move the counter and the progress.
    const bool done_before = counter_ <= skip_rows_;
    if (!done_before) {
      if (!batch_start_) {
        batch_start_ = BatchStart{counter_, next_code_, summary_.products_added, previous_standard_,
                                  joined_ends_};
      }
      if (!ProcessRow(rs, statements)) {
        if (replay_) {
          if (!Replay(selection, statements)) return exit_;
          continue;
        }
        CommitStopped();
        return exit_;
      }
    }
    int percent = Percent(counter_, total_);
    if (percent != shown_percent) {
      shown_percent = percent;
      run_.progress.Progress(percent);
    }
    ++counter_;
    run_.progress.DoEvents();
    if (!done_before && !Batch(counter_, statements)) {
      if (!replay_ || !Replay(selection, statements)) return exit_;
    }
  }
  current_row_ = nullptr;
  if (!CheckRun(statements.Finish())) return exit_;
  if (db.in_transaction()) {
    if (!CheckRun(CommitBatch())) return exit_;
    // Every row is committed: a run stopped before its run record only has that left to do.
    RecordProgress(counter_ - 1);
  }
  return std::nullopt;
}

// Commits the running batch every few hundred rows and opens the next, noting the resume point
// and pausing where the store asks for it.
bool ProductSync::Batch(int64_t counter, SyncStatements& statements) {
  if (batched_ || counter % plan_.rows != 0) return true;
  if (!SendHeldWrites(statements)) return false;
  if (!CheckRun(CommitBatch())) return false;
  StartNextBatch(statements);
  RecordProgress(counter - 1);
  auto started = std::chrono::steady_clock::now();
  run_.progress.Pause(plan_.pause_ms);  // also tells the window that a batch is done
  if (plan_.pause_ms > 0) run_.timings.AddPause(std::chrono::steady_clock::now() - started);
  return CheckRun(BeginBatch());
}

bool ProductSync::SendHeldWrites(SyncStatements& statements) {
  if (!holding_ || statements.Flush().ok()) return true;
  replay_ = true;
  return false;
}

bool ProductSync::Replay(SyncSelection& selection, SyncStatements& statements) {
  replay_ = false;
  holding_ = false;
  statements.Discard();
  statements.Defer(false);
  if (Db().in_transaction()) Db().Rollback();
  const BatchStart& start = *batch_start_;
  counter_ = start.counter;
  next_code_ = start.next_code;
  summary_.products_added = start.products_added;
  previous_standard_ = start.previous_standard;
  joined_ends_ = start.joined_ends;
  current_row_ = nullptr;
  return CheckRun(selection.Rewind(counter_)) && CheckRun(BeginBatch());
}

void ProductSync::StartNextBatch(SyncStatements& statements) {
  batch_start_.reset();
  holding_ = !batched_ && plan_.holds_writes;
  statements.Defer(holding_);
}

db::Status ProductSync::BeginBatch() {
  return WaitWhileLocked(run_, Db(), [this] { return Db().Begin(); });
}

db::Status ProductSync::CommitBatch() {
  if (db::Status kept = KeepBefore(); !kept.ok()) return kept;
  return WaitWhileLocked(run_, Db(), [this] { return Db().Commit(); });
}

void ProductSync::ShowRowProgress(const PriceRow& row) {
  if (variant_.shows_agency_code) {
    run_.progress.SetMessage(row.name + " - " + row.agency_code, /*throttled=*/true);
  } else {
    run_.progress.SetMessage(row.name, /*throttled=*/true);
  }
  if (row_label_total_ != total_) {
    row_label_start_ = CountLabelStart();
    row_label_total_ = total_;
  }
  row_label_.assign(row_label_start_).append(std::to_string(counter_)).append("건 진행중.");
  run_.progress.SetProgressLabel(row_label_, true);
}

std::string ProductSync::CountLabelStart() const {
  return "TX60 " + notice_ + "일자 약가갱신 " + (variant_.shows_agency_code ? "총건수 ☞" : "") +
         std::to_string(total_) + " / ";
}

std::string ProductSync::CountLabel(int64_t rows, const std::string& state) const {
  return CountLabelStart() + std::to_string(rows) + "건 " + state;
}

bool ProductSync::ProcessRow(const db::Recordset& rs, SyncStatements& statements) {
  PriceRow& row = row_;
  row.Read(rs, columns_, notice_, variant_.strips_control_characters);
  if (resume_) AsBeforeInterruptedRun(&row);
  ShowRowProgress(row);
  // A row the synchronisation cannot match is refused like a row whose statement failed; going on
  // skips it whole.
  if (db::Status refused = row.Refusal(); !refused.ok()) return CheckRow(refused);
  // A row of the same standard code as the row before belongs to the product handled there: it
  // takes the update branch, keyed by its own joined product code.
  // A NULL standard code equals nothing, not even an empty previous one. (LastingCollectedWrites
  // states this test in SQL.)
  bool existing = (!row.standard_is_null && row.standard_code == previous_standard_) ||
                  !row.product_code.empty();
  if (existing) {
    if (!UpdateProduct(row, statements)) return false;
    if (!(variant_.skips_tarn0101_in_use && row.standard_code == "TARN0101") && row.in_use != 0) {
      if (!UpdateInUse(row, statements)) return false;
    }
  } else {
    std::string code = records::cls상품::FormatCode(next_code_++);
    db::Status s = statements.Insert(row, code, today_);
    if (s.ok()) ++summary_.products_added;
    if (!CheckRow(s)) return false;
  }
  TrackJoinedEnds(row);
  previous_standard_ = row.standard_code;
  return true;
}

void ProductSync::CommitStopped() {
  db::Database& db = Db();
  if (!db.in_transaction()) return;
  if (!KeepBefore().ok()) {
    db.Rollback();
    return;
  }
  if (db.Commit().ok()) RecordProgress(counter_ - 1);
}

void ProductSync::StartResume() {
  first_new_code_ = next_code_;
  if (!resume_) return;
  const ResumePoint& r = *resume_;
  // The same delivered notice gives the same selection; a different count, or products added
  // since the point was written (a note left behind its batches), make the point unusable.
  if (r.notice_date != notice_ || r.full_update != full_ || r.total != total_ ||
      r.next_code != next_code_) {
    resume_.reset();
    if (note_ != nullptr) note_->Write(previous_);
    return;
  }
  skip_rows_ = r.rows_done;
  first_new_code_ = r.first_new_code;
  previous_standard_ = r.previous_standard;
  joined_ends_ = r.joined_ends;
}

// Codes are allocated upwards from the highest stored code, so a product at or above the first
// code of the interrupted run was added by it and was not in that run's selection. Rewriting it
// now from its later rows would leave it with another period than an uninterrupted run does.
void ProductSync::AsBeforeInterruptedRun(PriceRow* row) const {
  if (row->product_code.empty()) return;
  if (db::Value(row->product_code).AsInt() >= first_new_code_) {
    row->product_code.clear();
    row->product_end.clear();
    row->product_end_is_null = true;
    row->in_use = 0;
    return;
  }
  // The standard code the run stopped in: its products' 기준일자2 may hold that run's writes.
  if (row->standard_code != resume_->previous_standard) return;
  auto it = resume_->joined_ends.find(row->product_code);
  if (it == resume_->joined_ends.end()) return;
  row->product_end = it->second.value_or("");
  row->product_end_is_null = !it->second.has_value();
}

void ProductSync::TrackJoinedEnds(const PriceRow& row) {
  if (note_ == nullptr) return;
  if (row.standard_code != previous_standard_) joined_ends_.clear();
  if (row.product_code.empty()) return;
  joined_ends_.emplace(row.product_code, row.product_end_is_null
                                             ? std::nullopt
                                             : std::optional<std::string>(row.product_end));
}

void ProductSync::RecordProgress(int64_t rows_done) {
  if (note_ == nullptr) return;
  ResumePoint point{notice_,         full_,      total_,      rows_done, previous_standard_,
                    first_new_code_, next_code_, joined_ends_};
  if (note_->WriteProgress(previous_, point).ok()) return;
  // A point left behind the committed rows must not be resumed from. Should even this write fail,
  // the next run finds more products than the point knows and does not resume from it.
  note_->Write(previous_);
  note_ = nullptr;
}

bool ProductSync::UpdateProduct(const PriceRow& row, SyncStatements& statements) {
  using Target = SyncStatements::Target;
  const bool file_store = variant_.file_store_cascade;
  db::Status s;
  if (cascade::Current(row, notice_)) {
    s = statements.Update(Target::k상품, row, true, /*barcode_as_text=*/true);
  } else if (cascade::SamePeriod(row)) {
    s = statements.Update(Target::k상품, row, /*set_standard_code=*/!file_store, false);
  } else if (cascade::Future(row, notice_)) {
    s = statements.Update(Target::k상품, row, true, /*barcode_as_text=*/!file_store);
  } else if (file_store && cascade::Past(row, notice_)) {
    s = statements.Update(Target::k상품, row, true, false);
  }
  return CheckRow(s);
}

bool ProductSync::UpdateInUse(const PriceRow& row, SyncStatements& statements) {
  using Target = SyncStatements::Target;
  bool text_zero = variant_.file_store_cascade;
  db::Status s;
  if (cascade::Current(row, notice_)) {
    s = statements.Update(Target::k사용약품, row, true, text_zero);
  } else if (cascade::SamePeriod(row)) {
    s = statements.Update(Target::k사용약품, row, true, false);
  } else if (cascade::Future(row, notice_)) {
    s = statements.Update(Target::k사용약품, row, true, false);
  } else if (cascade::Past(row, notice_)) {
    s = statements.Update(Target::k사용약품, row, true, false);
  }
  return CheckRow(s);
}

bool ProductSync::CheckRow(const db::Status& status) {
  if (status.ok()) return true;
  if (holding_) {  // a refused row: the batch runs again without held writes to handle it
    replay_ = true;
    return false;
  }
  if (failed_row_ != counter_) {
    failed_row_ = counter_;
    ++summary_.rows_failed;
  }
  RecordRowFailure(status);
  // The server has no handler of its own here: the run stops where it is.
  if (!variant_.asks_after_failure) {
    StopRun(status, "약가 갱신중 오류가 발생하였습니다.");
    return false;
  }
  return HandleEmbeddedFailure(status) == Decision::kContinue;
}

bool ProductSync::CheckRun(const db::Status& status, const std::string& what) {
  if (status.ok()) return true;
  if (variant_.asks_after_failure && (status.number() == db::Status::kNotADatabase ||
                                      status.number() == db::Status::kTableNotFound)) {
    return HandleEmbeddedFailure(status) == Decision::kContinue;
  }
  if (run_.errors != nullptr) {
    run_.errors->Record("frm보험약품갱신:약가갱신", report::Failure::FromStatus(status));
  }
  StopRun(status, what);
  return false;
}

// Nothing to skip here: the batch is undone and the run stops without a run record. Batches
// committed before stay, and the note's point lets the next run take up after them.
void ProductSync::StopRun(const db::Status& status, const std::string& what) {
  if (Db().in_transaction()) Db().Rollback();
  run_.progress.SetBusy(false);
  run_.ui.MessageBox(what + "\r\n\r\n" + status.description(), ui::Buttons::kOk,
                     ui::Icon::kCritical, "약가갱신");
  exit_ = Outcome::kFailed;
}

void ProductSync::RecordRowFailure(const db::Status& status) {
  if (run_.errors == nullptr) return;
  report::Failure failure = report::Failure::FromStatus(status);
  auto field = [this](int index) {
    return current_row_ == nullptr || index < 0 ? std::string()
                                                : current_row_->field(index).AsText();
  };
  failure.description += " [" + std::to_string(counter_) + "번째 자료, 표준코드 " +
                         field(columns_.표준코드) + ", 코드 " + field(columns_.코드) +
                         ", 적용시작일 " + field(columns_.적용시작일) + "]";
  run_.errors->Record("frm보험약품갱신:약가갱신", failure);
}

void ProductSync::ForgetResumePoint() {
  if (note_ == nullptr) return;
  // The rows after the failed one are committed as the run goes on: a point past the failed row
  // would have the next run skip it. Without a point the next run synchronises the notice again.
  note_->Write(previous_);
  note_ = nullptr;
}

void ProductSync::StopUnattended() {
  if (Db().in_transaction()) Db().Rollback();
  run_.progress.SetBusy(false);
  run_.ui.MessageBox(
      "오류가 발생하여 약가갱신을 중단합니다. 오류 내용은 Error.LOG에 기록되었습니다.\r\n"
      "약가 갱신 작업을 다시 실행하면 중단된 곳부터 이어서 갱신하며, 약가 변동 보고서는 "
      "갱신을 마치는 실행이 이 고시 전체에 대해 만듭니다.",
      ui::Buttons::kOk, ui::Icon::kCritical, "약가갱신");
  exit_ = Outcome::kFailed;
}

Outcome ProductSync::EndWithFailedRows() {
  run_.progress.SetBusy(false);
  run_.ui.MessageBox("약가갱신 작업을 마쳤으나 " + std::to_string(summary_.rows_failed) +
                         "건의 자료에서 오류가 발생하였습니다. 오류 내용은 Error.LOG에 "
                         "기록되었습니다.\r\n약가 갱신 작업을 다시 실행해 주시기 바랍니다.",
                     ui::Buttons::kOk, ui::Icon::kCritical, "약가갱신");
  return Outcome::kFailed;
}

Decision ProductSync::HandleEmbeddedFailure(const db::Status& status) {
  ui::Ui& ui = run_.ui;
  if (status.number() == db::Status::kNotADatabase ||
      status.number() == db::Status::kTableNotFound) {
    repair_number_ = status.number();
    exit_ = Outcome::kFailed;
    return Decision::kStop;
  }
  ui.MessageBox("약가 갱신중 오류가 발생하였습니다.", ui::Buttons::kOk, ui::Icon::kInformation, "");
  ShowRowDetails(status);
  if (status.number() == 91) {
    exit_ = Outcome::kFailed;
    return Decision::kStop;
  }
  switch (run_.after_row_failure) {
    case AfterRowFailure::kStop:
      StopUnattended();
      return Decision::kStop;
    case AfterRowFailure::kContinue:
      ForgetResumePoint();
      return Decision::kContinue;
    case AfterRowFailure::kAsk:
      if (ui.MessageBox("약가 갱신 작업을 계속 진행 합니까?", ui::Buttons::kYesNo,
                        ui::Icon::kInformation, "약가갱신") == ui::Answer::kYes) {
        ForgetResumePoint();
        return Decision::kContinue;
      }
      break;
  }
  // Rows processed so far keep their changes.
  CommitStopped();
  run_.progress.SetBusy(false);
  ui.MessageBox("약가갱신 작업 취소.", ui::Buttons::kOk, ui::Icon::kInformation, "작업완료");
  run_.progress.Close();
  exit_ = Outcome::kCancelled;
  return Decision::kStop;
}

void ProductSync::ShowRowDetails(const db::Status& status) {
  auto field = [this](int index) {
    return current_row_ == nullptr || index < 0 ? std::string()
                                                : current_row_->field(index).AsText();
  };
  const SelectionColumns& c = columns_;
  std::string name = RemoveChar(field(c.약품명), ' ');
  std::string text = "오류 발생한 약품의 정보는 다음과 같습니다.\r\n";
  text += "성분코드   ☞ " + field(c.주성분코드) + "\r\n";
  text += "조제회사   ☞ " + field(c.업소명) + "\r\n";
  text += "기준일자1  ☞ " + field(c.적용시작일) + "\r\n";
  text += "기준일자2  ☞ " + field(c.적용종료일) + "\r\n";
  text += "보험금액1  ☞ " + field(c.상한가) + "\r\n";
  text += "보험금액2  ☞ " + field(c.저가가산금) + "\r\n";
  text += "상품명     ☞ " + field(c.약품명) + "\r\n";
  text += "약품구분   ☞ " + field(c.약품구분) + "\r\n";
  text += "복용구분   ☞ " + std::to_string(records::RouteCode(name)) + "\r\n";
  text += "취급단위   ☞ " + field(c.규격단위) + "\r\n";
  text += "사용구분   ☞ " + field(c.사용구분) + "\r\n";
  text += "오류내용   ☞ " + status.description() + "\r\n";
  text += "오류번호   ☞ " + std::to_string(status.number());
  run_.ui.MessageBox(text, ui::Buttons::kOk, ui::Icon::kNone, "");
}

// The damaged-data path: closes the databases, repairs the reference database and ends the
// program.
void ProductSync::RepairAndEnd() {
  ui::Ui& ui = run_.ui;
  ui.MessageBox(
      "약가 갱신중 오류가 발생시 EDI 청구에 오류가 발생할수도 있습니다.\r\n\r\n"
      "타르네시스템으로 연락을 주시거나, 다시 시도하여 정상적으로 종료되는것을 확인해 주시기 "
      "바랍니다.",
      ui::Buttons::kOk, ui::Icon::kInformation, "약가 갱신");
  std::unique_ptr<ui::WaitWindow> wait = ui.ShowWaitWindow(
      "자료에 문제가 있어 복구 작업을 시작합니다.ERR Number " + std::to_string(repair_number_));
  run_.store.CloseAndRepair();
  wait->SetText("자료에 문제가 있어 복구 작업을 하였습니다.");
  ui.MessageBox(
      "약가 갱신 작업을 다시 시도해 주시기 바랍니다.\r\n자료 복구작업을 계속 실행시 "
      "타르네시스템으로 연락바랍니다.",
      ui::Buttons::kOk, ui::Icon::kInformation, "약가갱신");
  wait.reset();
  throw report::ProgramEnd{report::kExitFailure};
}

Outcome ProductSync::Complete() {
  run_.progress.Progress(100);
  if (summary_.rows_failed > 0) return EndWithFailedRows();
  if (total_ > 0) run_.progress.SetProgressLabel(CountLabel(total_, "완료."), false);
  run_.timings.Start("record");
  std::string note = today_ + " " + (full_ ? "전체약품 상품자료갱신" : "고시기준 상품자료갱신");
  db::Database& record_db = run_.store.RecordWriter();
  const db::Dialect& d = record_db.dialect();
  const std::string sql = "Insert into " + d.Quote("갱신정보") + "(" + d.Quote("날짜") + ", " +
                          d.Quote("구분") + ", " + d.Quote("참고") + ") Values (?, ?, ?)";
  std::vector<db::Value> params = {notice_, "0", note};
  // The note says first that the record is being written: a run killed once the record is there
  // has done its work, and the next run must not take its notice up and apply it a second time.
  const int64_t records_before = CountRunRecords(run_.store, notice_);
  if (records_before >= 0) run_.pending.WriteRecording(previous_, notice_, records_before);
  // A run without its record has not finished: the next run must see the notice as new.
  db::Status s = WaitWhileLocked(run_, record_db, [&] { return record_db.Execute(sql, params); });
  if (!CheckRun(s, "갱신정보에 작업 기록을 쓰지 못하여 약가갱신을 마치지 못했습니다.")) {
    return exit_;
  }
  run_.timings.Stop(1);
  ReportChanges();
  run_.progress.SetBusy(false);
  // The success message waits for the end of the run (frm보험약품갱신::RunUpdate): the files'
  // journal modes and the note of the unfinished run are still to be put right.
  summary_.completed = true;
  return Outcome::kUpdated;
}

// Why the report leaves the stock empty: a pharmacy without the stock tables, or tables that could
// not be read.
std::string StockNote(const db::Status& status) {
  return status.number() == db::Status::kTableNotFound
             ? "재고 자료(재고변경이력)가 없어 현재고와 차액을 비워 두었습니다."
             : "재고 자료를 읽지 못하여 현재고와 차액을 비워 두었습니다 (" + status.description() +
                   ").";
}

bool ProductSync::StartReadingForChangeCount(bool products_before) {
  count_reader_ = run_.store.OpenSecondReader();
  if (!count_reader_) return false;
  std::unique_ptr<db::Recordset> products;
  if (products_before && !QueryProductStates(*count_reader_, Table("상품"), &products).ok()) {
    count_reader_.reset();
    return false;
  }
  // The products before are kept beside the note here as well, while the loop's first batch runs.
  std::promise<db::Status> kept;
  const bool keep = products && keeps_before_;
  if (keep) before_file_ = kept.get_future();
  count_inputs_read_ = std::async(std::launch::async, [this, products = std::move(products),
                                                       kept = std::move(kept), keep,
                                                       master = Table("DBF심평원약")]() mutable {
    db::Status s;
    if (products) before_read_ = s = ReadProductStates(*products, &before_);
    products.reset();
    if (keep) {
      kept.set_value(
          s.ok() ? KeepProductsBefore(run_.pending.products_before_path(), notice_, before_) : s);
    }
    if (s.ok()) s = ReadCurrentCodes(*count_reader_, master, notice_, &current_codes_);
    return s;
  });
  return true;
}

db::Status ProductSync::CurrentCodes(std::unordered_set<std::string>* out) {
  if (!count_inputs_read_.valid()) {
    return ReadCurrentCodes(Db(), Table("DBF심평원약"), notice_, out);
  }
  db::Status s = count_inputs_read_.get();
  count_reader_.reset();
  *out = std::move(current_codes_);
  return s;
}

db::Status ProductSync::KeepBefore() {
  if (!keeps_before_ || before_kept_) return db::Status::Ok();
  before_kept_ = true;
  // Read, and kept, on the change count's thread.
  if (before_file_.valid()) return before_file_.get();
  if (!before_read_.ok()) return before_read_;
  return KeepProductsBefore(run_.pending.products_before_path(), notice_, before_);
}

void ProductSync::CloseChangeCountReader() {
  if (count_inputs_read_.valid()) count_inputs_read_.wait();
  count_reader_.reset();
}

void ProductSync::ReportChanges() {
  run_.timings.Start("change count");
  std::unordered_set<std::string> current_codes;
  int64_t products = 0;
  db::Status s = CurrentCodes(&current_codes);
  // Nothing reads the delivered file any more: its image goes before the change count's rows come.
  run_.delivered.Release();
  // The counts and prices never depend on the stock: without it the stock is left empty.
  const bool stock_known = stock_read_.ok();
  if (s.ok()) {
    s = CompareWithStored(Db(), Table("상품"), before_, current_codes, notice_,
                          stock_known ? &stock_ : nullptr, &summary_.changes, &products);
  }
  if (!s.ok()) summary_.changes = report::PriceChanges();
  summary_.changes.counted = s.ok();
  if (!stock_known) summary_.changes.stock_note = StockNote(stock_read_);
  std::string error = s.ok() ? "" : "변경 건수를 세지 못했습니다: " + s.description();
  run_.timings.Stop(products);
  run_.timings.Start("report");
  if (s.ok() && !run_.change_report_host_folder.empty() &&
      !report::PrepareReportFolder(run_.change_report_host_folder, &error)) {
    summary_.report_error = error;
  } else if (s.ok()) {
    summary_.changes.backup = run_.backup_made;
    summary_.changes.dry_run = run_.dry_run;
    const std::tm now = run_.clock.Now();
    char time[32], stamp[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M", &now);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    summary_.changes.run_time = time;
    if (!run_.change_report_host_folder.empty() && run_.change_files != nullptr) {
      // The timing and any failure are taken up where the writer is waited for.
      run_.change_files->Start(run_.change_report_host_folder, stamp, std::move(summary_.changes));
      summary_.changes = report::PriceChanges();
      return;
    }
    if (!run_.change_report_host_folder.empty()) {
      report::WritePriceChangeFiles(run_.change_report_host_folder, stamp, &summary_.changes,
                                    &error);
    }
  }
  run_.timings.Stop(static_cast<int64_t>(summary_.changes.rows.size()));
  summary_.report_error = error;
}

}  // namespace

RunResult SynchroniseProducts(RunContext& run, const SyncVariant& variant,
                              double previous_notice_date, std::optional<ResumePoint> resume,
                              const MasterRefresh* refresh) {
  ProductSync sync(run, variant, previous_notice_date, std::move(resume), refresh);
  return sync.Run();
}

}  // namespace update
