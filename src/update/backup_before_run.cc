#include "update/backup_before_run.h"

#include "update/run_backup.h"

namespace update {

bool BackUpBeforeWrites(RunContext& run) {
  if (run.backup.host_folder.empty()) return true;
  run.progress.SetMessage("약가 갱신 전 자료를 백업중입니다. 잠시만 기다려 주십시요", false);
  run.timings.Start("backup");
  db::Status s = MakeRunBackup(run.store.db(), run.backup, run.clock.Now(), &run.backup_made);
  run.timings.Stop();
  if (!s.ok()) {
    run.progress.SetBusy(false);
    run.ui.MessageBox(
        "갱신 전 백업을 만들 수 없어 약가 갱신을 중단합니다. 자료는 바뀌지 "
        "않았습니다.\r\n백업 폴더: " +
            run.backup.host_folder + "\r\n원인: " + s.description(),
        ui::Buttons::kOk, ui::Icon::kCritical, "백업 오류");
    return false;
  }
  RemoveOldRunBackups(run.backup.host_folder, kRunBackupsKept);
  return true;
}

}  // namespace update
