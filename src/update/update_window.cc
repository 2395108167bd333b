#include "update/update_window.h"

#include <chrono>
#include <memory>

#include "report/program_end.h"
#include "ui/progress_display.h"
#include "update/bulk_replace.h"
#include "update/incremental_merge.h"

namespace update {

namespace {

constexpr int kEscape = 27;
constexpr long long kRepaintPeriodMs = 33;  // about 30 times a second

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
  return result_.value_or(RunResult{Outcome::kCancelled, {}});
}

void frm보험약품갱신::Load() {
  view_->SetAnimationVisible(false);
  view_->SetMessage("시작버튼을 누르세요.");
  view_->SetMessage2("");
  ReadNoticeDate();
  view_->SetCaption("TX60  " + notice_date_ + " 일자 보험약품 갱신");
}

// The notice date of the delivered file, which the store opens here (the embedded store linked it
// while staging). No row leaves the date empty after the message, and the update can still run; a
// file that cannot be read at all ends the program before anything is changed.
void frm보험약품갱신::ReadNoticeDate() {
  db::Status status = context_.store.OpenDelivered(context_.delivered_host_path, &delivered_);
  if (!status.ok()) EndWithFileError(status.description());
  std::unique_ptr<db::Recordset> rows;
  status = delivered_->db().Query("select * from " + delivered_->Table("고시적용일"), &rows);
  if (!status.ok()) EndWithFileError(status.description());
  if (rows->eof()) {
    context_.ui.MessageBox("약가파일 오류입니다.(고시적용일 실패 오류)", ui::Buttons::kOk,
                           ui::Icon::kNone, "");
    notice_date_.clear();
  } else {
    notice_date_ = rows->field("고시적용일").AsText();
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
  summary_ = result.summary;
  result_ = std::move(result);
  view_->Close();
}

void frm보험약품갱신::OnStartClicked() {
  SetMessage("약가 갱신을 시작하겠습니다.");
  if (!StandardCodeCheck()) {
    context_.ui.MessageBox(
        "2010년 1월 1일 부터 적용되는 의약품표준코드 패치가 적용되어 있지 않습니다.\r\n\r\n"
        "최신의 타르넥사 버전을 설치한후 데이터패치를 통하여 표준코드를 갱신하시기 바랍니다.",
        ui::Buttons::kOk, ui::Icon::kInformation, "표준코드갱신");
    Finish(RunResult{Outcome::kFailed, {}});
    return;
  }
  Finish(RunUpdate());
}

RunResult frm보험약품갱신::RunUpdate() {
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
  using Answers = ui::RunOptions::Answers;
  run.after_row_failure = context_.options.continue_on_error          ? AfterRowFailure::kContinue
                          : context_.options.answers == Answers::kAsk ? AfterRowFailure::kAsk
                                                                      : AfterRowFailure::kStop;
  return context_.procedure == Procedure::kIncrementalMerge ? IncrementalMerge(run)
                                                            : BulkReplace(run);
}

bool frm보험약품갱신::StandardCodeCheck() {
  db::Database& db = context_.store.db();
  for (const char* table : {"사용약품", "상품", "DBF심평원약"}) {
    std::unique_ptr<db::Recordset> rows;
    // The column is qualified: SQLite would take an unknown "표준코드" for a string literal.
    db::Status status = db.Query("select t." + db.dialect().Quote("표준코드") + " from " +
                                     context_.store.Table(table) + " t",
                                 &rows);
    view_->ProcessEvents();
    if (!status.ok()) return false;
  }
  return true;
}

void frm보험약품갱신::Progress(int& percent, const std::string& caption) {
  percent = ui::CutPercentage(percent);
  view_->DrawProgress(percent, caption);
}

void frm보험약품갱신::Progress(int percent) { Progress(percent, ""); }

void frm보험약품갱신::BeginRun() {
  view_->SetStartEnabled(false);
  view_->SetCloseEnabled(false);
  view_->SetBusyPointer(true);
  view_->SetAnimationVisible(true);
  view_->Repaint();
}

void frm보험약품갱신::SetBusy(bool busy) { view_->SetBusyPointer(busy); }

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

bool frm보험약품갱신::Due(long long* last_ms) {
  long long now = NowMs();
  if (now - *last_ms < kRepaintPeriodMs) return false;
  *last_ms = now;
  return true;
}

}  // namespace update
