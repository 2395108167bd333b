#include "startup/staged_file_reuse.h"

#include <memory>

#include "update/pending_sync.h"

namespace startup {

namespace {

// The notice date of the staged file, or a reason why it cannot be read.
bool ReadNoticeDate(database::Store& store, const std::string& host_path, std::string* date,
                    std::string* reason) {
  std::unique_ptr<database::DeliveredFile> file;
  db::Status status = store.OpenDelivered(host_path, &file);
  std::unique_ptr<db::Recordset> rows;
  if (status.ok()) status = file->db().Query("select * from " + file->Table("고시적용일"), &rows);
  if (!status.ok()) {
    *reason = "읽을 수 없습니다 (" + status.description() + ")";
    return false;
  }
  if (!rows->eof()) *date = rows->field("고시적용일").AsText();
  if (date->empty()) {
    *reason = "고시적용일이 없습니다";
    return false;
  }
  return true;
}

// True when 갱신정보 records a completed run of `notice_date`.
bool RunRecorded(database::Store& store, const std::string& notice_date, std::string* reason) {
  db::Database& db = store.db();
  std::unique_ptr<db::Recordset> rows;
  db::Status status = db.Query("SELECT COUNT(*) FROM " + store.Table("갱신정보") + " WHERE " +
                                   db.dialect().Quote("날짜") + " = ?",
                               {db::Value(notice_date)}, &rows);
  if (!status.ok()) {
    *reason = "갱신정보를 읽을 수 없습니다 (" + status.description() + ")";
    return true;
  }
  if (!rows->eof() && rows->field(0).AsInt() > 0) {
    *reason = "고시적용일 " + notice_date + " 의 약가 갱신이 이미 완료되었습니다";
    return true;
  }
  return false;
}

}  // namespace

StagedFileCheck CheckStagedFile(database::Store& store, const std::string& staged_host_path,
                                const std::string& staged_path,
                                const std::string& pending_note_host_path) {
  StagedFileCheck check;
  std::string reason;
  if (!ReadNoticeDate(store, staged_host_path, &check.notice_date, &reason)) {
    check.reason = staged_path + ": " + reason;
    return check;
  }
  // A killed run left its note: the file's run is unfinished whatever 갱신정보 holds (unless the
  // run was killed after writing its record).
  if (update::RunUnfinished(store, pending_note_host_path) ||
      !RunRecorded(store, check.notice_date, &reason)) {
    check.usable = true;
  } else {
    check.reason = staged_path + ": " + reason;
  }
  return check;
}

}  // namespace startup
