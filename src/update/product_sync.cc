#include "update/product_sync.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "database/repair.h"
#include "records/cls상품.h"
#include "startup/program.h"
#include "startup/program_end.h"
#include "update/incremental_merge.h"
#include "update/price_row.h"
#include "update/run_common.h"
#include "update/sync_selection.h"
#include "update/sync_statements.h"
#include "update/update_window.h"

namespace update {

namespace {

constexpr int kPauseEvery = 300;
constexpr int kPauseMs = 300;
constexpr int kServerBatchRows = 500;

// What the embedded mode's failure handler decided.
enum class Decision { kContinue, kStop };

class ProductSync {
 public:
  ProductSync(frm보험약품갱신& window, double previous_notice_date, const SyncProgress& progress)
      : window_(window),
        program_(window.program()),
        embedded_(program_.settings.database_kind == 0),
        batched_(!embedded_ && Db().dialect().name() == "PostgreSQL" && !ServerWritesOneByOne()),
        previous_(previous_notice_date),
        note_(embedded_ ? progress.note : nullptr),
        resume_(embedded_ ? progress.resume : std::nullopt) {}

  int Run();

 private:
  db::Database& Db() {
    return embedded_ ? program_.data.temp_db->db() : *program_.data.main_connection;
  }
  std::string Table(const std::string& name) {
    return embedded_ ? program_.data.temp_db->Table(name) : Db().dialect().Quote(name);
  }

  int RunSelection();
  int RunLoop(SyncSelection& selection, SyncStatements& statements);
  // Steps 5 to 9 for the current row; a failed statement goes to Fail().
  bool ProcessRow(const db::Recordset& rs, SyncStatements& statements);
  bool UpdateProduct(const PriceRow& row, SyncStatements& statements);
  bool UpdateInUse(const PriceRow& row, SyncStatements& statements);
  void ShowRowProgress(const PriceRow& row);
  // Returns false when the run must stop (exit_ then holds the status).
  bool Check(const db::Status& status);
  bool Batch(int64_t counter);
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
  int Complete();

  Decision HandleEmbeddedFailure(const db::Status& status);
  [[noreturn]] void RepairAndEnd();
  void ShowRowDetails(const db::Status& status);

  frm보험약품갱신& window_;
  startup::Program& program_;
  bool embedded_;
  // PostgreSQL: the writes are collected and sent in large statements in one transaction.
  bool batched_;
  double previous_;
  const PendingSync* note_;
  std::optional<ResumePoint> resume_;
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
  int exit_ = startup::kExitFailure;
  SelectionColumns columns_{};
  const db::Recordset* current_row_ = nullptr;
  int repair_number_ = 0;  // set when the failure handler chose the repair path
  RunSummary summary_;
};

int ProductSync::Run() {
  int result = RunSelection();
  // The selection and its statements are gone here, so the databases can be closed.
  if (repair_number_ != 0) RepairAndEnd();
  return result;
}

int ProductSync::RunSelection() {
  notice_ = window_.notice_date();
  today_ = TodayYmd(program_);
  full_ = window_.full_update();
  program_.timings.Start("synchronisation");
  SyncSelection selection(Db(), Table("DBF심평원약"), Table("상품"), full_, previous_, notice_);
  db::Status s = selection.Open();
  if (!s.ok()) {
    ShowRuntimeError(window_, s);
    return startup::kExitFailure;
  }
  total_ = selection.total();
  if (total_ == 0) {
    int percent = 100;
    window_.Progress(percent, "");
    return Complete();
  }
  int percent = Percent(1, total_);
  window_.Progress(percent, "");

  std::string code;
  s = embedded_ ? records::cls상품::New코드_mdb(Db(), Table("상품"), &code)
                : records::cls상품::New코드(Db(), &code);
  if (!s.ok()) {
    ShowRuntimeError(window_, s);
    return startup::kExitFailure;
  }
  next_code_ = db::Value(code).AsInt();
  StartResume();
  SyncStatements statements(Db(), Table("상품"), Table("사용약품"));
  s = statements.Prepare(batched_);
  if (!Check(s)) return exit_;
  int result = RunLoop(selection, statements);
  if (result >= 0) return result;
  program_.timings.Stop(total_);
  return Complete();
}

// Returns -1 when the loop ran to its end, else the exit status the run ends with.
int ProductSync::RunLoop(SyncSelection& selection, SyncStatements& statements) {
  db::Database& db = Db();
  if (!Check(db.Begin())) return exit_;
  counter_ = 1;
  int shown_percent = -1;
  for (;;) {
    bool has_row = false;
    db::Status s = selection.Next(&has_row);
    if (!s.ok()) {
      current_row_ = nullptr;
      if (!Check(s)) return exit_;
      break;
    }
    if (!has_row) break;
    const db::Recordset& rs = selection.current();
    if (counter_ == 1) columns_ = SelectionColumns::Find(rs);
    current_row_ = &rs;
    // Rows the interrupted run committed only move the counter and the progress.
    const bool done_before = counter_ <= skip_rows_;
    if (!done_before && !ProcessRow(rs, statements)) {
      CommitStopped();
      return exit_;
    }
    int percent = Percent(counter_, total_);
    if (percent != shown_percent) {
      shown_percent = percent;
      window_.Progress(percent, "");
    }
    ++counter_;
    window_.DoEvents();
    if (!done_before && !Batch(counter_)) return exit_;
  }
  current_row_ = nullptr;
  int64_t updated = 0;
  if (!Check(statements.Finish(&updated))) return exit_;
  summary_.products_updated += updated;
  if (db.in_transaction()) {
    if (!Check(db.Commit())) return exit_;
    // Every row is committed: a run stopped before its run record only has that left to do.
    RecordProgress(counter_ - 1);
  }
  return -1;
}

// Commits the running batch and opens the next: the embedded mode at every pause point (after
// which it pauses), the server every few hundred rows.
bool ProductSync::Batch(int64_t counter) {
  if (batched_) return true;
  if (embedded_ ? counter % kPauseEvery != 0 : counter % kServerBatchRows != 0) return true;
  db::Database& db = Db();
  if (!Check(db.Commit())) return false;
  if (embedded_) {
    RecordProgress(counter - 1);
    auto started = std::chrono::steady_clock::now();
    program_.clock->SleepMs(kPauseMs);
    program_.timings.AddPause(std::chrono::steady_clock::now() - started);
  }
  return Check(db.Begin());
}

void ProductSync::ShowRowProgress(const PriceRow& row) {
  std::string counts = std::to_string(total_) + " / " + std::to_string(counter_) + "건 진행중.";
  if (embedded_) {
    window_.SetMessage(row.name + " - " + row.agency_code, /*throttled=*/true);
    window_.SetProgressLabel("TX60 " + notice_ + "일자 약가갱신 총건수 ☞" + counts, true);
  } else {
    window_.SetMessage(row.name, /*throttled=*/true);
    window_.SetProgressLabel("TX60 " + notice_ + "일자 약가갱신 " + counts, true);
  }
}

bool ProductSync::ProcessRow(const db::Recordset& rs, SyncStatements& statements) {
  PriceRow row = PriceRow::Read(rs, columns_, notice_, embedded_);
  if (resume_) AsBeforeInterruptedRun(&row);
  ShowRowProgress(row);
  // A row of the same standard code as the row before belongs to the product handled there: it
  // takes the update branch, keyed by its own joined product code.
  bool existing = row.standard_code == previous_standard_ || !row.product_code.empty();
  if (existing) {
    if (!UpdateProduct(row, statements)) return false;
    if (!(embedded_ && row.standard_code == "TARN0101") && row.in_use != 0) {
      if (!UpdateInUse(row, statements)) return false;
    }
  } else {
    std::string code = records::cls상품::FormatCode(next_code_++);
    db::Status s = statements.Insert(row, code, today_);
    if (s.ok()) ++summary_.products_added;
    if (!Check(s)) return false;
  }
  TrackJoinedEnds(row);
  previous_standard_ = row.standard_code;
  return true;
}

void ProductSync::CommitStopped() {
  db::Database& db = Db();
  if (db.in_transaction() && db.Commit().ok()) RecordProgress(counter_ - 1);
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

namespace cascade {

bool Current(const PriceRow& r, const std::string& notice) {
  return r.start_date <= notice && !r.end_is_null && r.end_date >= notice;
}
bool SamePeriod(const PriceRow& r) { return !r.product_end_is_null && r.product_end == r.end_date; }
bool Future(const PriceRow& r, const std::string& notice) {
  return r.start_date >= notice && !r.end_is_null && r.end_date >= notice;
}
bool Past(const PriceRow& r, const std::string& notice) {
  return r.start_date <= notice && !r.end_is_null && r.end_date <= notice;
}

}  // namespace cascade

bool ProductSync::UpdateProduct(const PriceRow& row, SyncStatements& statements) {
  using Target = SyncStatements::Target;
  int64_t affected = 0;
  db::Status s;
  if (cascade::Current(row, notice_)) {
    s = statements.Update(Target::k상품, row, true, /*barcode_as_text=*/true, &affected);
  } else if (cascade::SamePeriod(row)) {
    s = statements.Update(Target::k상품, row, /*set_standard_code=*/!embedded_, false, &affected);
  } else if (cascade::Future(row, notice_)) {
    s = statements.Update(Target::k상품, row, true, /*barcode_as_text=*/!embedded_, &affected);
  } else if (embedded_ && cascade::Past(row, notice_)) {
    s = statements.Update(Target::k상품, row, true, false, &affected);
  }
  if (s.ok() && affected > 0) ++summary_.products_updated;
  return Check(s);
}

bool ProductSync::UpdateInUse(const PriceRow& row, SyncStatements& statements) {
  using Target = SyncStatements::Target;
  bool text_zero = embedded_;
  db::Status s;
  if (cascade::Current(row, notice_)) {
    s = statements.Update(Target::k사용약품, row, true, text_zero, nullptr);
  } else if (cascade::SamePeriod(row)) {
    s = statements.Update(Target::k사용약품, row, true, false, nullptr);
  } else if (cascade::Future(row, notice_)) {
    s = statements.Update(Target::k사용약품, row, true, false, nullptr);
  } else if (cascade::Past(row, notice_)) {
    s = statements.Update(Target::k사용약품, row, true, false, nullptr);
  }
  return Check(s);
}

bool ProductSync::Check(const db::Status& status) {
  if (status.ok()) return true;
  if (!embedded_) {
    // The server has no handler of its own here: the run stops where it is, without a run record.
    // Batches committed before the failure stay.
    if (Db().in_transaction()) Db().Rollback();
    window_.view().SetBusyPointer(false);
    program_.ui->MessageBox("약가 갱신중 오류가 발생하였습니다.\r\n\r\n" + status.description(),
                            ui::Buttons::kOk, ui::Icon::kCritical, "약가갱신");
    exit_ = startup::kExitFailure;
    return false;
  }
  return HandleEmbeddedFailure(status) == Decision::kContinue;
}

Decision ProductSync::HandleEmbeddedFailure(const db::Status& status) {
  ui::Ui& ui = *program_.ui;
  if (status.number() == db::Status::kNotADatabase ||
      status.number() == db::Status::kTableNotFound) {
    repair_number_ = status.number();
    exit_ = startup::kExitFailure;
    return Decision::kStop;
  }
  ui.MessageBox("약가 갱신중 오류가 발생하였습니다.", ui::Buttons::kOk, ui::Icon::kInformation, "");
  ShowRowDetails(status);
  if (status.number() == 91) {
    exit_ = startup::kExitFailure;
    return Decision::kStop;
  }
  if (ui.MessageBox("약가 갱신 작업을 계속 진행 합니까?", ui::Buttons::kYesNo,
                    ui::Icon::kInformation, "약가갱신") == ui::Answer::kYes) {
    return Decision::kContinue;
  }
  // Rows processed so far keep their changes.
  CommitStopped();
  window_.view().SetBusyPointer(false);
  ui.MessageBox("약가갱신 작업 취소.", ui::Buttons::kOk, ui::Icon::kInformation, "작업완료");
  window_.view().Close();
  exit_ = startup::kExitCancelled;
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
  text += "복용구분   ☞ " + std::to_string(RouteCode(name)) + "\r\n";
  text += "취급단위   ☞ " + field(c.규격단위) + "\r\n";
  text += "사용구분   ☞ " + field(c.사용구분) + "\r\n";
  text += "오류내용   ☞ " + status.description() + "\r\n";
  text += "오류번호   ☞ " + std::to_string(status.number());
  program_.ui->MessageBox(text, ui::Buttons::kOk, ui::Icon::kNone, "");
}

// The damaged-data path: closes the databases, repairs the reference database and ends the
// program.
void ProductSync::RepairAndEnd() {
  ui::Ui& ui = *program_.ui;
  ui.MessageBox(
      "약가 갱신중 오류가 발생시 EDI 청구에 오류가 발생할수도 있습니다.\r\n\r\n"
      "타르네시스템으로 연락을 주시거나, 다시 시도하여 정상적으로 종료되는것을 확인해 주시기 "
      "바랍니다.",
      ui::Buttons::kOk, ui::Icon::kInformation, "약가 갱신");
  std::unique_ptr<ui::WaitWindow> wait = ui.ShowWaitWindow(
      "자료에 문제가 있어 복구 작업을 시작합니다.ERR Number " + std::to_string(repair_number_));
  program_.data.temp_db.reset();
  program_.data.main_db.reset();
  database::RepairDatabase(program_.Host(program_.data.refer_path));
  wait->SetText("자료에 문제가 있어 복구 작업을 하였습니다.");
  ui.MessageBox(
      "약가 갱신 작업을 다시 시도해 주시기 바랍니다.\r\n자료 복구작업을 계속 실행시 "
      "타르네시스템으로 연락바랍니다.",
      ui::Buttons::kOk, ui::Icon::kInformation, "약가갱신");
  wait.reset();
  throw startup::ProgramEnd{startup::kExitFailure};
}

int ProductSync::Complete() {
  int percent = 100;
  window_.Progress(percent, "");
  program_.timings.Start("record");
  std::string note =
      today_ + " " + (window_.full_update() ? "전체약품 상품자료갱신" : "고시기준 상품자료갱신");
  db::Database& record_db = embedded_ ? *program_.data.main_db : *program_.data.main_connection;
  const db::Dialect& d = record_db.dialect();
  const std::string sql = "Insert into " + d.Quote("갱신정보") + "(" + d.Quote("날짜") + ", " +
                          d.Quote("구분") + ", " + d.Quote("참고") + ") Values (?, ?, ?)";
  std::vector<db::Value> params = {notice_, "0", note};
  if (embedded_) {
    if (!Check(record_db.Execute(sql, params))) return exit_;
  } else {
    // From here on the server ignores failures and goes on.
    record_db.Execute(sql, params);
  }
  program_.timings.Stop(1);
  window_.view().SetBusyPointer(false);
  program_.ui->MessageBox("약가갱신 작업을 성공적으로 수행하였습니다.", ui::Buttons::kOk,
                          ui::Icon::kInformation, "작업완료");
  summary_.completed = true;
  window_.summary().products_updated = summary_.products_updated;
  window_.summary().products_added = summary_.products_added;
  window_.summary().completed = true;
  return startup::kExitUpdated;
}

}  // namespace

int SynchroniseProducts(frm보험약품갱신& window, double previous_notice_date,
                        const SyncProgress& progress) {
  ProductSync sync(window, previous_notice_date, progress);
  return sync.Run();
}

}  // namespace update
