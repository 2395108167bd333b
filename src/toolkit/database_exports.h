#pragma once

#include <memory>
#include <string>

#include "database/temp_database.h"
#include "db/database.h"
#include "platform/drive_map.h"
#include "report/error_reporter.h"
#include "ui/ui.h"

namespace toolkit {

// What the export helpers work on: the connection that holds the suite's tables (datMain.mdb, or
// the server), the temporary database for TempCreate (may be null when it is not used), the drive
// map for the Windows paths the fields hold, the views and the error reporter.
struct ExportContext {
  db::Database& source;
  database::TempDatabase* temp;
  const platform::DriveMap& drives;
  ui::Ui& ui;
  report::ErrorReporter& errors;
};

// Copies tables into dBASE III files or into a closing-period file (an embedded store file), and
// links the closing-period copies into the temporary database.
class cls데이타베이스 {
 public:
  explicit cls데이타베이스(ExportContext context) : context_(context) {}

  // Set by the caller before the operations are used. Paths are Windows paths.
  std::string source_table;  // the table Table내보내기 reads
  std::string dbase_folder;  // the folder that holds the dBASE III files
  std::string period_start;  // YYYYMMDD, the range MDBTable내보내기 copies
  std::string period_end;
  std::string access_path;  // the closing-period file MDBOPEN creates
  bool done = false;        // false while an export runs, true when it finished

  // Opens the dBASE folder: it must be an existing folder.
  db::Status DBOpen();
  void DBClose() { dbase_open_ = false; }
  // Writes source_table into "<dbase_folder>\<table>.dbf". A failure shows
  // "청구기초자료생성을 실패하였습니다." titled "에러"; done stays false.
  void Table내보내기(const std::string& table);

  // Creates the closing-period file: false when a period text is empty, or when the file exists
  // (after showing its path followed by " 이 존재합니다."). The embedded store's files carry no
  // password, so the Access password has no role here.
  bool MDBOPEN();
  void MDBClose() { closing_.reset(); }
  // Copies `table` into the closing-period file: 환자 and 세대 whole, 재고변경이력 the rows whose
  // 날짜 lies in the period, any other table those whose 전표일자 does. A failure shows the same
  // message as Table내보내기 and is reported under "cls데이타베이스:MDBTable내보내기".
  void MDBTable내보내기(const std::string& table);

  // Links the eight closing-period tables of access_path into the temporary database (replacing
  // links of those names) and records them in its link catalog.
  db::Status TempCreate();

 private:
  void ShowFailure();

  ExportContext context_;
  bool dbase_open_ = false;
  std::unique_ptr<db::Database> closing_;
};

}  // namespace toolkit
