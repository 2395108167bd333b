#include "update/update_window.h"

#include <chrono>
#include <memory>

#include "database/paths.h"
#include "database/temp_database.h"
#include "db/engines.h"
#include "startup/program.h"
#include "startup/program_end.h"
#include "update/bulk_replace.h"
#include "update/incremental_merge.h"
#include "update/progress_display.h"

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

frm보험약품갱신::frm보험약품갱신(startup::Program& program) : program_(program) {}
frm보험약품갱신::~frm보험약품갱신() = default;

RunSummary& frm보험약품갱신::summary() { return program_.summary; }

void frm보험약품갱신::Show() {
  view_ = program_.ui->CreateUpdateWindow(*this);
  Load();
  if (program_.options.full_update) {
    view_->SetFullUpdateChecked(true);
    OnFullUpdateClicked(true);
  }
  view_->Run();
}

void frm보험약품갱신::Load() {
  view_->SetAnimationVisible(false);
  view_->SetMessage("시작버튼을 누르세요.");
  view_->SetMessage2("");
  ReadNoticeDate();
  view_->SetCaption("TX60  " + notice_date_ + " 일자 보험약품 갱신");
}

// The notice date of the delivered file. Server mode opens the file here (the embedded store
// linked it while staging). No row leaves the date empty after the message, and the update can
// still run; a file that cannot be read at all ends the program before anything is changed.
void frm보험약품갱신::ReadNoticeDate() {
  database::Handles& data = program_.data;
  if (program_.settings.database_kind != 0) {
    std::string folder = database::FolderOf(database::CleanSetting(program_.settings.EDI_DATABASE));
    std::string host = program_.Host(folder + "\\심평원약.MDB");
    std::unique_ptr<db::Database> delivered;
    db::Status status = db::OpenDeliveredFile(host, &delivered);
    if (!status.ok()) EndWithFileError(status.description());
    data.temp_db = std::make_unique<database::TempDatabase>(std::move(delivered));
  }
  if (!data.temp_db) EndWithFileError("");
  std::unique_ptr<db::Recordset> rows;
  db::Status status =
      data.temp_db->db().Query("select * from " + data.temp_db->Table("고시적용일"), &rows);
  if (!status.ok()) EndWithFileError(status.description());
  if (rows->eof()) {
    program_.ui->MessageBox("약가파일 오류입니다.(고시적용일 실패 오류)", ui::Buttons::kOk,
                            ui::Icon::kNone, "");
    notice_date_.clear();
  } else {
    notice_date_ = rows->field("고시적용일").AsText();
  }
}

void frm보험약품갱신::EndWithFileError(const std::string& description) {
  program_.ui->MessageBox("약가파일 오류입니다.(고시적용일 실패 오류)", ui::Buttons::kOk,
                          ui::Icon::kNone, "");
  if (!description.empty()) {
    program_.ui->MessageBox(description, ui::Buttons::kOk, ui::Icon::kCritical, "약가 갱신");
  }
  throw startup::ProgramEnd{startup::kExitFailure};
}

void frm보험약품갱신::OnFullUpdateClicked(bool checked) {
  if (!checked) return;
  program_.ui->MessageBox(
      "초기약가 데이터 이거나 약가가 손상됐을 경우에만 체크하세요. 속도가 오래 걸립니다.",
      ui::Buttons::kOk, ui::Icon::kInformation, "속도지연경고");
}

void frm보험약품갱신::OnKeyDown(int key_code) {
  if (key_code == kEscape && view_->close_enabled()) OnCloseClicked();
}

void frm보험약품갱신::OnCloseClicked() {
  view_->Close();
  throw startup::ProgramEnd{startup::kExitCancelled};
}

void frm보험약품갱신::OnStartClicked() {
  SetMessage("약가 갱신을 시작하겠습니다.");
  if (!StandardCodeCheck()) {
    program_.ui->MessageBox(
        "2010년 1월 1일 부터 적용되는 의약품표준코드 패치가 적용되어 있지 않습니다.\r\n\r\n"
        "최신의 타르넥사 버전을 설치한후 데이터패치를 통하여 표준코드를 갱신하시기 바랍니다.",
        ui::Buttons::kOk, ui::Icon::kInformation, "표준코드갱신");
    throw startup::ProgramEnd{startup::kExitFailure};
  }
  RunUpdate();
}

void frm보험약품갱신::RunUpdate() {
  int status = program_.settings.database_kind != 0 ? IncrementalMerge(*this) : BulkReplace(*this);
  throw startup::ProgramEnd{status};
}

bool frm보험약품갱신::StandardCodeCheck() {
  database::Handles& data = program_.data;
  bool server = program_.settings.database_kind != 0;
  db::Database* db =
      server ? data.main_connection.get() : (data.temp_db ? &data.temp_db->db() : nullptr);
  if (!db) return false;
  for (const char* table : {"사용약품", "상품", "DBF심평원약"}) {
    std::string source = server ? db->dialect().Quote(table) : data.temp_db->Table(table);
    std::unique_ptr<db::Recordset> rows;
    // The column is qualified: SQLite would take an unknown "표준코드" for a string literal.
    db::Status status =
        db->Query("select t." + db->dialect().Quote("표준코드") + " from " + source + " t", &rows);
    view_->ProcessEvents();
    if (!status.ok()) return false;
  }
  return true;
}

void frm보험약품갱신::Progress(int& percent, const std::string& caption) {
  percent = CutPercentage(percent);
  view_->DrawProgress(percent, caption);
}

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
