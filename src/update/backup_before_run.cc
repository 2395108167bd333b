/*
 * Starts the pre-run backup either on a snapshot reader in a background thread or at once on the
 * store's own connection. Both outcomes go through Finish, which shows a failure or records the
 * backup and prunes the old ones.
 */
#include "update/backup_before_run.h"

#include "update/run_backup.h"

namespace update {

RunBackup::~RunBackup() {
  if (thread_.joinable()) thread_.join();
}

bool RunBackup::Start() {
  // An empty folder skips the backup. Wait then returns Ok, because no thread was started.
  if (run_.backup.host_folder.empty()) return true;
  run_.progress.SetMessage("약가 갱신 전 자료를 백업중입니다. 잠시만 기다려 주십시요", false);
  run_.timings.Start("backup");
  reader_ = run_.store.OpenSnapshotReader();
  const std::tm now = run_.clock.Now();
  if (reader_) {
    thread_ =
        std::thread([this, now] { status_ = MakeRunBackup(*reader_, run_.backup, now, &made_); });
    run_.timings.Stop();
    return true;
  }
  db::Status s = MakeRunBackup(run_.store.db(), run_.backup, now, &made_);
  run_.timings.Stop();
  return Finish(s).ok();
}

db::Status RunBackup::Wait() {
  // With no thread, Start either finished synchronously or had nothing to do, and a failure
  // recorded there is repeated here.
  if (!thread_.joinable()) return failed_ ? status_ : db::Status::Ok();
  thread_.join();
  reader_->Rollback();  // it only read
  reader_.reset();
  return Finish(status_);
}

db::Status RunBackup::Finish(const db::Status& status) {
  if (!status.ok()) {
    failed_ = true;
    status_ = status;
    run_.progress.SetBusy(false);
    run_.ui.MessageBox(
        "갱신 전 백업을 만들 수 없어 약가 갱신을 중단합니다. 자료는 바뀌지 "
        "않았습니다.\r\n백업 폴더: " +
            run_.backup.host_folder + "\r\n원인: " + status.description(),
        ui::Buttons::kOk, ui::Icon::kCritical, "백업 오류");
    return status;
  }
  run_.backup_made = made_;
  RemoveOldRunBackups(run_.backup.host_folder, kRunBackupsKept);
  return status;
}

}  // namespace update
