#include "update/update_window.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "records/yyyymmdd.h"
#include "report/program_end.h"
#include "ui/progress_display.h"
#include "ui/remaining_time.h"
#include "update/applied_files.h"
#include "update/bulk_replace.h"
#include "update/delivered_rows_ahead.h"
#include "update/incremental_merge.h"
#include "update/run_common.h"
#include "update/selection_ahead.h"
#include "update/start_checks.h"

namespace update {

namespace {

constexpr int kEscape = 27;
constexpr long long kRepaintPeriodMs = 33;  // about 30 times a second
constexpr int kPauseSliceMs = 20;           // the window repaints this often during a pause
constexpr int kBatchesBeforeEstimate = 3;   // the first batches' pace says little about the rest

long long NowMs() {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  return duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

frm보험약품갱신::frm보험약품갱신(WindowContext context) : context_(std::move(context)) {}
frm보험약품갱신::~frm보험약품갱신() = default;

RunResult frm보험약품갱신::Show() {
  view_ = context_.ui.CreateUpdateWindow(*this);
  Load();
  if (context_.options.full_update) {
    view_->SetFullUpdateChecked(true);
    OnFullUpdateClicked(true);
  }
  view_->Run();
  // Moved out: a large notice's change rows take tens of megabytes.
  return result_ ? std::move(*result_) : RunResult{Outcome::kCancelled, {}};
}

void frm보험약품갱신::Load() {
  view_->SetAnimationVisible(false);
  view_->SetMessage("시작버튼을 누르세요.");
  view_->SetMessage2("");
  ReadNoticeDate();
  view_->SetCaption("TX60  " + notice_date_ + " 일자 보험약품 갱신");
}

// The notice date of the delivered file, which the store opens here (the embedded store linked it
// while staging). Without a date (no row, or an empty one) the message says so and start stays
// refused: a run would record an empty notice as a success. A file that cannot be read at all ends
// the program before anything is changed.
void frm보험약품갱신::ReadNoticeDate() {
  db::Status status = context_.store.OpenDelivered(context_.delivered_host_path, &delivered_);
  if (!status.ok()) EndWithFileError(status.description());
  std::unique_ptr<db::Recordset> rows;
  status = delivered_->db().Query("select * from " + delivered_->Table("고시적용일"), &rows);
  if (!status.ok()) EndWithFileError(status.description());
  notice_date_ = rows->eof() ? "" : rows->field("고시적용일").AsText();
  if (notice_date_.empty()) {
    context_.ui.MessageBox("약가파일 오류입니다.(고시적용일 실패 오류)\r\n" +
                               context_.delivered_host_path +
                               ": 고시적용일이 없어 약가 갱신을 시작할 수 없습니다.",
                           ui::Buttons::kOk, ui::Icon::kNone, "");
    view_->SetStartEnabled(false);
  }
}

void frm보험약품갱신::EndWithFileError(const std::string& description) {
  context_.ui.MessageBox("약가파일 오류입니다.(고시적용일 실패 오류)", ui::Buttons::kOk,
                         ui::Icon::kNone, "");
  if (!description.empty()) {
    context_.ui.MessageBox(description, ui::Buttons::kOk, ui::Icon::kCritical, "약가 갱신");
  }
  throw report::ProgramEnd{report::kExitFailure};
}

void frm보험약품갱신::OnFullUpdateClicked(bool checked) {
  if (!checked) return;
  context_.ui.MessageBox(
      "초기약가 데이터 이거나 약가가 손상됐을 경우에만 체크하세요. 속도가 오래 걸립니다.",
      ui::Buttons::kOk, ui::Icon::kInformation, "속도지연경고");
}

void frm보험약품갱신::OnKeyDown(int key_code) {
  if (key_code == kEscape && view_->close_enabled()) OnCloseClicked();
}

void frm보험약품갱신::OnCloseClicked() { Finish(RunResult{Outcome::kCancelled, {}}); }

void frm보험약품갱신::Finish(RunResult result) {
  // The window keeps the counts; the change rows (tens of megabytes for a large notice) go only
  // with the result Show() hands out.
  std::vector<report::PriceChange> rows = std::move(result.summary.changes.rows);
  summary_ = result.summary;
  result.summary.changes.rows = std::move(rows);
  result_ = std::move(result);
  view_->Close();
}

void frm보험약품갱신::OnStartClicked() {
  if (notice_date_.empty()) {  // refused at load, where the message told why
    Finish(RunResult{Outcome::kFailed, {}});
    return;
  }
  SetMessage("약가 갱신을 시작하겠습니다.");
  std::string cause;
  if (!StandardCodeCheck(&cause)) {
    context_.ui.MessageBox(
        "2010년 1월 1일 부터 적용되는 의약품표준코드 패치가 적용되어 있지 않습니다.\r\n\r\n"
        "최신의 타르넥사 버전을 설치한후 데이터패치를 통하여 표준코드를 갱신하시기 바랍니다.\r\n" +
            cause,
        ui::Buttons::kOk, ui::Icon::kInformation, "표준코드갱신");
    Finish(RunResult{Outcome::kFailed, {}});
    return;
  }
  // A full update's selection (the server's merge: its delivered rows) is made while the checks
  // run: they leave the second processor idle.
  std::unique_ptr<SelectionAhead> ahead;
  std::unique_ptr<DeliveredRowsAhead> rows_ahead;
  if (full_update() && context_.procedure == Procedure::kBulkReplace) {
    ahead = SelectionAhead::Start(context_.store, *delivered_, notice_date_);
  } else if (full_update()) {
    rows_ahead = DeliveredRowsAhead::Start(*delivered_);
  }
  std::string digest;
  context_.timings.Start("checks");
  StartDecision decision =
      CheckBeforeStart({context_.store, *delivered_, context_.ui, context_.options.answers,
                        context_.delivered_host_path, notice_date_, full_update(),
                        context_.pending_note_host_path, context_.applied_files_host_path},
                       &digest);
  context_.timings.Stop();
  switch (decision) {
    case StartDecision::kGo:
      break;
    case StartDecision::kRefused:
      Finish(RunResult{Outcome::kFailed, {}});
      return;
    case StartDecision::kDeclined:
      Finish(RunResult{Outcome::kCancelled, {}});
      return;
  }
  Finish(RunUpdate(ahead.get(), rows_ahead.get(), digest));
}

// A record that cannot be written costs only the question a later run of the same file would ask;
// the run's success stands, and the log tells why the record is missing.
void frm보험약품갱신::RecordAppliedFile(const std::string& digest) {
  if (digest.empty() || context_.applied_files_host_path.empty()) return;
  int error = AppliedFiles(context_.applied_files_host_path)
                  .Add(digest, notice_date_, records::Today(context_.clock));
  if (error != 0 && context_.errors != nullptr) {
    context_.errors->Record(
        "frm보험약품갱신:RecordAppliedFile",
        report::Failure::FromErrno(error, context_.applied_files_host_path + ": "));
  }
}

// The success message comes when nothing of the run is left to do: the procedure has restored the
// files' journal modes and removed its note, and the file is recorded as applied. A run killed
// after the message leaves nothing for the next run to take up again.
RunResult frm보험약품갱신::RunUpdate(SelectionAhead* ahead, DeliveredRowsAhead* rows_ahead,
                                     const std::string& digest) {
  PendingSync pending(context_.pending_note_host_path);
  RunContext run{context_.store,
                 *delivered_,
                 context_.delivered_host_path,
                 context_.ui,
                 context_.clock,
                 *this,
                 context_.timings,
                 notice_date_,
                 full_update(),
                 pending,
                 context_.update_options};
  run.errors = context_.errors;
  run.change_report_host_folder = context_.change_report_host_folder;
  run.dry_run = context_.options.dry_run;
  run.selection_ahead = ahead;
  run.delivered_rows_ahead = rows_ahead;
  if (!run.dry_run) run.backup = context_.backup;
  using Answers = ui::RunOptions::Answers;
  run.after_row_failure = context_.options.continue_on_error          ? AfterRowFailure::kContinue
                          : context_.options.answers == Answers::kAsk ? AfterRowFailure::kAsk
                                                                      : AfterRowFailure::kStop;
  report::ChangeFilesWriter change_files;
  run.change_files = &change_files;
  RunResult result =
      context_.procedure == Procedure::kIncrementalMerge ? IncrementalMerge(run) : BulkReplace(run);
  if (result.outcome == Outcome::kUpdated) {
    RecordAppliedFile(digest);
    if (result.summary.report_error.empty()) {
      context_.ui.MessageBox("약가갱신 작업을 성공적으로 수행하였습니다.", ui::Buttons::kOk,
                             ui::Icon::kInformation, "작업완료");
    } else {
      ShowReportFailure(context_.ui, result.summary.report_error);
    }
  }
  if (change_files.started()) {
    std::string error;
    result.summary.changes = change_files.Wait(&error);
    context_.timings.Stop(static_cast<int64_t>(result.summary.changes.rows.size()));
    if (!error.empty()) {
      result.summary.report_error = error;
      ShowReportFailure(context_.ui, error);
    }
  }
  if (result.outcome == Outcome::kUpdated) context_.ui.ShowPriceChanges(result.summary.changes);
  return result;
}

bool frm보험약품갱신::StandardCodeCheck(std::string* cause) {
  db::Database& db = context_.store.db();
  for (const char* table : {"사용약품", "상품", "DBF심평원약"}) {
    std::unique_ptr<db::Recordset> rows;
    // The column is qualified: SQLite would take an unknown "표준코드" for a string literal.
    db::Status status = db.Query("select t." + db.dialect().Quote("표준코드") + " from " +
                                     context_.store.Table(table) + " t",
                                 &rows);
    view_->ProcessEvents();
    if (!status.ok()) {
      // A missing column and a locked or lost database fail alike here; the cause tells them apart.
      if (cause != nullptr) *cause = std::string(table) + ": " + status.description();
      return false;
    }
  }
  return true;
}

void frm보험약품갱신::Progress(int& percent, const std::string& caption) {
  percent = ui::CutPercentage(percent);
  view_->DrawProgress(percent, caption);
}

void frm보험약품갱신::Progress(int percent) {
  if (percent < bar_percent_ || bar_percent_ < 0) {  // a new run of the bar
    bar_started_ms_ = NowMs();
    bar_batches_ = 0;
    view_->SetRemainingTime("");
  }
  bar_percent_ = percent;
  Progress(percent, "");
  ShowRemainingTime();
}

void frm보험약품갱신::ShowRemainingTime() {
  if (bar_batches_ < kBatchesBeforeEstimate && bar_percent_ < 100) return;
  view_->SetRemainingTime(ui::RemainingTimeText(NowMs() - bar_started_ms_, bar_percent_));
}

void frm보험약품갱신::BeginRun() {
  view_->SetStartEnabled(false);
  view_->SetCloseEnabled(false);
  view_->SetBusyPointer(true);
  view_->SetAnimationVisible(true);
  view_->Repaint();
}

// The run ends (its last message follows) when the busy state goes: the animation stops with it.
void frm보험약품갱신::SetBusy(bool busy) {
  view_->SetBusyPointer(busy);
  view_->SetAnimationVisible(busy);
  if (!busy) view_->SetRemainingTime("");
  view_->Repaint();
}

void frm보험약품갱신::Close() { view_->Close(); }

void frm보험약품갱신::SetMessage(const std::string& text, bool throttled) {
  view_->SetMessage(text);
  if (!throttled || Due(&last_repaint_ms_)) view_->Repaint();
}

void frm보험약품갱신::SetProgressLabel(const std::string& text, bool throttled) {
  view_->SetProgressLabel(text);
  if (!throttled || Due(&last_repaint_ms_)) view_->Repaint();
}

void frm보험약품갱신::DoEvents() {
  if (Due(&last_events_ms_)) view_->ProcessEvents();
}

// The pause is cut into short sleeps between which the window paints (but takes no input), so the
// run keeps its pace and the window does not freeze.
void frm보험약품갱신::Pause(int ms) {
  ++bar_batches_;
  ShowRemainingTime();
  for (int left = ms; left > 0; left -= kPauseSliceMs) {
    view_->ProcessEventsExceptInput();
    context_.clock.SleepMs(std::min(left, kPauseSliceMs));
  }
  if (ms > 0) view_->ProcessEventsExceptInput();
}

bool frm보험약품갱신::Due(long long* last_ms) {
  long long now = NowMs();
  if (now - *last_ms < kRepaintPeriodMs) return false;
  *last_ms = now;
  return true;
}

}  // namespace update
