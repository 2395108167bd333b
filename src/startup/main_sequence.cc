#include "startup/main_sequence.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/setting_config.h"
#include "database/open_databases.h"
#include "database/read_only_data.h"
#include "database/run_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/regional.h"
#include "platform/text.h"
#include "report/program_end.h"
#include "startup/price_file_staging.h"
#include "startup/program.h"
#include "startup/program_folder_check.h"
#include "startup/staged_file_reuse.h"
#include "toolkit/embedded_restore.h"
#include "update/update_window.h"

namespace startup {

namespace {

const char kProductName[] = "타르넥사";

// True when the text is `length` characters long and character `position` (1-based) is `mark`.
bool HasShape(const std::string& text, std::size_t length, std::size_t position, const char* mark) {
  std::vector<std::string> chars = platform::Utf8Characters(text);
  return chars.size() == length && chars[position - 1] == mark;
}

void Tell(Program& program, const std::string& text, ui::Icon icon, const std::string& title) {
  program.ui->MessageBox(text, ui::Buttons::kOk, icon, title);
}

[[noreturn]] void End(int status) { throw report::ProgramEnd{status}; }

const char kAlreadyRunning[] = "TX관련 프로그램이 이미실행중입니다.";
const char kNoPriceFile[] = "약가 갱신을 할수 없습니다.\r\n약가 갱신 자료를 다시 다운 받아 주세요";

int ExitStatus(update::Outcome outcome) {
  switch (outcome) {
    case update::Outcome::kUpdated:
      return report::kExitUpdated;
    case update::Outcome::kCancelled:
      return report::kExitCancelled;
    case update::Outcome::kFailed:
      break;
  }
  return report::kExitFailure;
}

// A step that failed unexpectedly, with its particulars, on its way to the error handler.
struct FailedStep {
  report::Failure failure;
};

// The sequence from step 3 on. The wait window lives in the program so that every way out,
// including the failure tails of the database procedures, unloads it.
class Sequence {
 public:
  explicit Sequence(Program& program) : program_(program) {}

  int Run() {
    try {
      return Steps();
    } catch (const report::ProgramEnd&) {
      throw;
    } catch (const FailedStep& step) {
      return Failed(step.failure);
    } catch (const std::exception& error) {
      return Failed(report::Failure::FromException(error));
    }
  }

 private:
  int Steps() {
    program_.system_ini_path = "C:\\Tarnexa\\\\TX6SYS.INI";
    if (!Ask(std::string("약품자료 갱신을 시작합니다.") + "\r\n" + "\r\n" + kProductName +
                 "이 실행되어있다면 자동 종료 됩니다." + "\r\n\r\n" +
                 "약가 갱신 작업을 시작합니까?",
             "약가갱신시작")) {
      End(report::kExitCancelled);
    }
    StopSuitePrograms();
    program_.wait_window =
        program_.ui->ShowWaitWindow("데이타를 연결하고 있습니다. 잠시만 기다려 주십시요.");
    CheckTimeFormat();
    CheckDateFormat();

    program_.wait_window->SetText("환경설정을 체크중입니다. 잠시만 기다려 주십시요");
    TellSettingsFile(config::Setting_Config(program_.Host(program_.system_ini_path),
                                            program_.program_folder, program_.settings,
                                            *program_.errors));

    program_.wait_window->SetText("약가 갱신 화일을 체크중입니다. 잠시만 기다려 주십시요");
    CheckUpdateFileFolder();
    program_.paths = config::Paths::From(program_.settings, program_.program_folder);
    EndOnProblem(ProgramFolderProblem(program_.drives, program_.program_folder));

    const bool server = program_.settings.database_kind != 0;
    if (!server && !program_.options.dry_run) {
      // Found before anything is staged or backed up: a read-only file fails only at its first
      // write, after the backup.
      EndOnProblem(database::ReadOnlyDataProblem(program_.paths, program_.drives));
    }
    // The embedded store's data is locked before the file is staged: a second run on the same
    // pharmacy must not move files under the first.
    if (!server) {
      HoldRunLock(database::LockEmbeddedData(program_.paths, program_.drives));
      FinishInterruptedRestore();
    }
    const update::RunBackupPlan backup = BackupPlan(server);

    program_.wait_window->SetText("약가 데이터 준비중입니다. 잠시만 기다려 주십시요");
    program_.timings.Start("staging");
    const bool staged = program_.options.dry_run ? CopyForDryRun(server) : StageDeliveredFile();

    program_.wait_window->SetText("메인데이타 연결중입니다. 잠시만 기다려 주십시요");
    // The server connection, or the main and temporary databases.
    program_.store = database::OpenDatabases(
        database::DatabaseContext{program_.paths, program_.drives, *program_.ui, *program_.errors,
                                  program_.wait_window.get(), program_.options.dry_run,
                                  program_.update_options.lock_wait_ms},
        program_.settings);
    if (server) HoldRunLock(database::LockServerData(program_.store->db()));
    if (!staged) TakeUpStagedFile(server);
    program_.timings.Stop();

    program_.wait_window.reset();
    update::WindowContext context{
        *program_.store,
        *program_.ui,
        *program_.clock,
        program_.timings,
        program_.options,
        program_.update_options,
        server ? update::Procedure::kIncrementalMerge : update::Procedure::kBulkReplace,
        program_.Host(program_.paths.delivered_file),
        program_.Host(server ? program_.paths.pending_note_server
                             : program_.paths.pending_note_embedded),
        program_.Host(program_.paths.change_report_folder),
        program_.errors,
        backup};
    context.applied_files_host_path = program_.Host(server ? program_.paths.applied_files_server
                                                           : program_.paths.applied_files_embedded);
    update::frm보험약품갱신 window(std::move(context));
    update::RunResult result = window.Show();
    program_.summary = std::move(result.summary);
    // An update without the change report it was to make is not a full success.
    if (result.outcome == update::Outcome::kUpdated && !program_.summary.report_error.empty()) {
      return report::kExitFailure;
    }
    return ExitStatus(result.outcome);
  }

  // The backup each run takes before it writes: the embedded store's two files, or a server's
  // affected tables.
  update::RunBackupPlan BackupPlan(bool server) const {
    update::RunBackupPlan plan{program_.Host(program_.paths.run_backup_folder), {}};
    if (!server) {
      plan.files = {program_.Host(program_.paths.main_database),
                    program_.Host(program_.paths.refer_database)};
    }
    return plan;
  }

  // The dry run's copies in place of staging: the run is pointed at copies of the store's files
  // (embedded) and of the update-file folder's files; the delivered file stays where it is. False,
  // as staging, when only the update-file folder holds a delivered file.
  bool CopyForDryRun(bool server) {
    program_.dry_run_copy = std::make_unique<DryRunCopy>();
    std::string error;
    if (!program_.dry_run_copy->Make(program_.paths, !server, program_.drives, &program_.settings,
                                     &error)) {
      Tell(program_, "모의 실행용 자료 복사본을 만들 수 없습니다.\r\n" + error, ui::Icon::kCritical,
           "약가 갱신");
      End(report::kExitFailure);
    }
    const std::string real_delivered = program_.paths.delivered_file;
    program_.paths = DryRunPaths(program_.paths, program_.settings);
    switch (program_.dry_run_copy->delivered()) {
      case DryRunCopy::Delivered::kFromProgram:
        return true;
      case DryRunCopy::Delivered::kFromUpdates:
        return false;
      case DryRunCopy::Delivered::kNone:
        break;
    }
    EndWithoutPriceFile(real_delivered + " 파일도 없습니다.");
  }

  // Moves the delivered file into the update-file folder. False when the program folder has none
  // but the folder holds a staged file, which TakeUpStagedFile() then judges.
  bool StageDeliveredFile() {
    report::Failure failure;
    StagingRefusal refusal;
    switch (StagePriceFile(StagingPlace{program_.drives, *program_.clock, program_.program_folder,
                                        program_.paths.update_folder},
                           &failure, &refusal)) {
      case StagingResult::kStaged:
        return true;
      case StagingResult::kNoDeliveredFile:
        if (platform::FileExists(program_.Host(program_.paths.delivered_file))) return false;
        EndWithoutPriceFile(program_.paths.delivered_file + " 파일도 없습니다.");
      case StagingResult::kRefused:
        Tell(program_, RefusalText(refusal), ui::Icon::kCritical, "약가파일 확인");
        End(report::kExitFailure);
      case StagingResult::kFailed:
        break;
    }
    throw FailedStep{failure};
  }

  // The staged file of a run that did not complete serves again; a file whose run completed (or
  // that cannot be read) does not, and the pharmacist is asked for a new download.
  void TakeUpStagedFile(bool server) {
    const config::Paths& paths = program_.paths;
    StagedFileCheck check = CheckStagedFile(
        *program_.store, program_.Host(paths.delivered_file), paths.delivered_file,
        program_.Host(server ? paths.pending_note_server : paths.pending_note_embedded));
    if (!check.usable) EndWithoutPriceFile(check.reason);
    program_.wait_window->SetText("완료되지 않은 갱신의 약가 화일을 다시 사용합니다: " +
                                  paths.delivered_file + " (고시적용일 " + check.notice_date + ")");
  }

  // The message of a missing delivered file, with the folder searched and what else was found.
  [[noreturn]] void EndWithoutPriceFile(const std::string& found) {
    Tell(program_,
         std::string(kNoPriceFile) + "\r\n" + program_.program_folder + "\\" +
             config::kDeliveredFileName + " 파일이 없습니다. " + found,
         ui::Icon::kCritical, "약가 갱신");
    End(report::kExitFailure);
  }

  // The settings file as the loader found it: a file made from the defaults is told (the run goes
  // on with what it read, as the loader leaves it); one that cannot be read as settings ends the
  // run before anything is touched.
  void TellSettingsFile(const config::SettingsLoad& load) {
    std::string path = program_.system_ini_path;
    for (std::size_t at; (at = path.find("\\\\")) != std::string::npos;) path.erase(at, 1);
    const std::string named = program_.drives.Describe(path);
    switch (load.file.state) {
      case config::SettingsFileCheck::State::kFile:
        return;
      case config::SettingsFileCheck::State::kMissing:
        Tell(program_,
             load.defaults_created ? "설정 파일이 없어 기본 설정을 만들었습니다: " + named +
                                         "\r\n데이타베이스 위치(MAIN_DATABASE)를 확인해 주십시요."
                                   : "설정 파일이 없고 기본 설정도 만들 수 없습니다: " + named +
                                         "\r\n폴더가 있는지, 쓸 수 있는지 확인해 주십시요.",
             ui::Icon::kInformation, "환경설정");
        return;
      case config::SettingsFileCheck::State::kUnusable:
        break;
    }
    Tell(program_,
         "설정 파일을 읽을 수 없습니다: " + named + "\r\n" + load.file.problem +
             "\r\n설정 파일을 바로잡은 뒤 다시 실행해 주십시요. 아무것도 바꾸지 않았습니다.",
         ui::Icon::kCritical, "환경설정");
    End(report::kExitFailure);
  }

  // Ends with `problem` as a message unless it is empty; nothing has been changed yet.
  void EndOnProblem(const std::string& problem) {
    if (problem.empty()) return;
    Tell(program_, problem, ui::Icon::kCritical, "약가 갱신");
    End(report::kExitFailure);
  }

  // Keeps the run's lock on the pharmacy's data, or ends: another run holds it, or it cannot be
  // made (which is told as what it is, not as another run).
  void HoldRunLock(database::RunLockAttempt attempt) {
    switch (attempt.state) {
      case database::RunLockAttempt::State::kHeld:
        program_.run_lock = std::move(attempt.lock);
        return;
      case database::RunLockAttempt::State::kBusy:
        Tell(program_, kAlreadyRunning, ui::Icon::kInformation, "실행오류");
        break;
      case database::RunLockAttempt::State::kFailed:
        Tell(program_, attempt.failure, ui::Icon::kCritical, "실행오류");
        break;
    }
    End(report::kExitFailure);
  }

  // A restore of a backup that a kill interrupted is finished (or its copies removed) before the
  // run reads the data, under the run's lock: the update never works on a half-swapped pair.
  void FinishInterruptedRestore() {
    const toolkit::EmbeddedFiles files{program_.drives.ToHost(program_.paths.main_database),
                                       program_.drives.ToHost(program_.paths.refer_database)};
    toolkit::RestoreRecovery recovery;
    const db::Status s = toolkit::RecoverInterruptedRestore(files, &recovery);
    if (!s.ok()) {
      Tell(program_,
           "중단되었던 백업 복원을 마치지 못했습니다.\r\n" + s.description() +
               "\r\ntx-store restore 로 복원을 다시 하여 주십시오.",
           ui::Icon::kCritical, "약가 갱신");
      End(report::kExitFailure);
    }
    if (recovery == toolkit::RestoreRecovery::kFinished) {
      Tell(program_, "중단되었던 백업 복원을 마쳤습니다. 복원한 자료로 약가를 갱신합니다.",
           ui::Icon::kInformation, "약가 갱신");
    }
  }

  // The views answer by themselves when --yes or --no was given.
  bool Ask(const std::string& text, const std::string& title) {
    return program_.ui->MessageBox(text, ui::Buttons::kYesNo, ui::Icon::kQuestion, title) ==
           ui::Answer::kYes;
  }

  void StopSuitePrograms() {
    for (const char* name : {"Corvix.EXE", "TX60.EXE"}) {
      uint32_t pid = platform::FindProcess(name);
      if (pid == 0) continue;
      platform::StopProcess(pid, 0);
      program_.clock->SleepMs(1000);
    }
  }

  void CheckTimeFormat() {
    platform::RegionalFormats formats = platform::ReadRegionalFormats(program_.drives);
    std::string time = platform::FormatDateTime(formats.time_format, program_.clock->Now());
    if (HasShape(time, 8, 3, ":")) return;
    Tell(program_, "시간 표시 형식이 틀립니다. HH:MM:SS 로 설정해주세요", ui::Icon::kInformation,
         "알림");
    platform::OpenRegionalSettings(program_.drives);
    End(report::kExitFailure);
  }

  void CheckDateFormat() {
    platform::RegionalFormats formats = platform::ReadRegionalFormats(program_.drives);
    std::string date = platform::FormatDateTime(formats.short_date, program_.clock->Now());
    if (!HasShape(date, 10, 5, "-")) platform::SetShortDateFormat(program_.drives, "yyyy-MM-dd");
  }

  // The update-file folder must not hold a doubled backslash.
  void CheckUpdateFileFolder() {
    std::string folder = config::CleanSetting(program_.settings.EDI_DATABASE);
    if (folder.find("\\\\") != std::string::npos) {
      Tell(program_,
           std::string("타르넥사 프로그램을 실행하여 다음과 같은 작업을 한후 다시 시도해주십시요") +
               "\r\n" + "기타관리 -> 환경설정 실행 -> 확인버튼을 눌러 주십시요",
           ui::Icon::kInformation, "다시 시작");
      End(report::kExitFailure);
    }
  }

  // The error handler of the sequence. The suite's shared support component, which takes the
  // record in server mode, is not available here: both modes write to the program's Error.LOG.
  // When the record cannot be kept, the box carries the failure's own description after its text,
  // so that the cause is never lost with the record.
  int Failed(const report::Failure& failure) {
    program_.wait_window.reset();
    if (!program_.errors->Log("ModMain:Main", failure)) {
      Tell(program_,
           "에러핸들오류로 인하여 프로그램을 종료합니다.[ModMain:Main]\r\n원인: " +
               failure.description + "\r\n오류 기록을 남길 수 없습니다: " +
               program_.drives.Describe(program_.program_folder + "\\Error.LOG"),
           ui::Icon::kCritical, "에러핸들오류");
    }
    return report::kExitFailure;
  }

  Program& program_;
};

}  // namespace

int Main(Program& program) {
  // Held for the whole run. Only a lock that another run holds ends here: a lock file that cannot
  // be made is no sign of another run, and the lock beside the data still keeps two runs apart.
  platform::SingleInstance instance(program.program_name);
  if (instance.another_instance()) {
    Tell(program, kAlreadyRunning, ui::Icon::kInformation, "실행오류");
    return report::kExitFailure;
  }
  try {
    return Sequence(program).Run();
  } catch (const report::ProgramEnd& end) {
    program.wait_window.reset();
    return end.status;
  }
}

}  // namespace startup
