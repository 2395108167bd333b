/*
 * Methods of cls데이타베이스 that export source data: one table to a dBASE file in a folder, or a
 * period's rows into a new SQLite closing-period file, which the temporary database then attaches
 * and links to. The calls follow an order: DBOpen before Table내보내기, MDBOPEN before each
 * MDBTable내보내기, and TempCreate after the file is filled. Each export clears `done` first and sets
 * it only on success, and shows the failure message otherwise.
 */
#include "toolkit/database_exports.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "database/links.h"
#include "db/engines.h"
#include "db/sqlite_files.h"
#include "platform/files.h"
#include "report/failure.h"
#include "toolkit/data_copy.h"
#include "toolkit/dbf_export.h"
#include "toolkit/table_copy.h"

namespace toolkit {

namespace {

constexpr char kFailureText[] = "청구기초자료생성을 실패하였습니다.";
// The schema the closing-period file is attached under in the temporary database.
constexpr char kClosingSchema[] = "closing";

// Maps a link name in the temporary database to the table it reads in the closing-period file.
struct ClosingLink {
  const char* name;
  const char* source_table;
};

constexpr ClosingLink kClosingLinks[] = {
    {"마감거래전표", "거래전표"},   {"마감처방조제1", "처방조제1"},
    {"마감처방조제2", "처방조제2"}, {"마감직접조제", "직접조제"},
    {"마감처방목록", "처방목록"},   {"마감조제투약", "조제투약"},
    {"마감입출상품", "입출상품"},   {"마감재고변경이력", "재고변경이력"},
};

bool IsFolder(const std::string& host_path) {
  struct stat info;
  // An empty path, or one that stat cannot read, counts as no folder.
  return !host_path.empty() && stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The column a closing copy filters by; empty for the tables copied whole.
std::string PeriodColumn(const std::string& table) {
  // 환자 and 세대 are copied whole, 재고변경이력 is filtered by 날짜, and every other table by 전표일자.
  if (table == "환자" || table == "세대") return "";
  return table == "재고변경이력" ? "날짜" : "전표일자";
}

}  // namespace

db::Status cls데이타베이스::DBOpen() {
  // Only checks that the folder exists; dbase_open_ is the only thing set.
  if (!IsFolder(context_.drives.ToHost(dbase_folder))) {
    return db::Status::Error(db::Status::kFileNotFound,
                             "'" + dbase_folder + "' is not a valid path.", "dBASE");
  }
  dbase_open_ = true;
  return db::Status::Ok();
}

void cls데이타베이스::ShowFailure() {
  context_.ui.MessageBox(kFailureText, ui::Buttons::kOk, ui::Icon::kCritical, "에러");
}

void cls데이타베이스::Table내보내기(const std::string& table) {
  done = false;
  const std::string folder = context_.drives.ToHost(dbase_folder);
  db::Status status =
      dbase_open_
          ? ExportToDbf(context_.source, source_table, folder + "/" + table + ".dbf")
          : db::Status::Error(db::Status::kFileNotFound, "The dBASE folder is not open.", "dBASE");
  if (!status.ok()) {
    ShowFailure();
    return;
  }
  done = true;
}

bool cls데이타베이스::MDBOPEN() {
  // Both period bounds are needed, because MDBTable내보내기 binds them to its BETWEEN.
  if (period_start.empty() || period_end.empty()) return false;
  const std::string host = context_.drives.ToHost(access_path);
  // An existing file is never overwritten: the user is told, and nothing is opened.
  if (platform::FileExists(host)) {
    context_.ui.MessageBox(access_path + " 이 존재합니다.", ui::Buttons::kOk,
                           ui::Icon::kInformation, "");
    return false;
  }
  std::unique_ptr<db::Database> file;
  db::Status status = db::OpenSqlite(host, /*create=*/true, &file);
  // The engine makes the file at the first write; make it now, so it exists from here on.
  if (status.ok()) status = db::WriteSqliteFileHeader(*file);
  if (!status.ok()) return false;
  // closing_ is replaced only once the file has been made.
  closing_ = std::move(file);
  return true;
}

void cls데이타베이스::MDBTable내보내기(const std::string& table) {
  done = false;
  db::Status status = closing_
                          ? CreateTableLike(context_.source, table, *closing_, table)
                          : db::Status::Error(db::Status::kFileNotFound,
                                              "The closing-period file is not open.", "SQLite");
  if (status.ok()) {
    const std::string column = PeriodColumn(table);
    // For 재고변경이력 this gives the quoted 날짜 column followed by "BETWEEN ? AND ?", with period_start
    // and period_end bound in that order.
    const std::string where =
        column.empty() ? "" : context_.source.dialect().Quote(column) + " BETWEEN ? AND ?";
    std::vector<db::Value> params;
    if (!column.empty()) params = {db::Value(period_start), db::Value(period_end)};
    NoProgress quiet;
    status =
        CopyRows(context_.source, *closing_,
                 CopySpec{table, table, {}, where.empty() ? "" : "WHERE " + where, params}, quiet);
  }
  if (!status.ok()) {
    ShowFailure();
    context_.errors.Report("cls데이타베이스:MDBTable내보내기", report::Failure::FromStatus(status));
    return;
  }
  done = true;
}

db::Status cls데이타베이스::TempCreate() {
  if (!context_.temp) {
    return db::Status::Error(db::Status::kFileNotFound, "No temporary database.", "SQLite");
  }
  database::TempDatabase& temp = *context_.temp;
  temp.Detach(kClosingSchema);  // a link made before points at the file this one replaces
  // If the attach fails, the loop below breaks at once and this status is returned.
  db::Status status = temp.Attach(kClosingSchema, context_.drives.ToHost(access_path), false);
  for (const ClosingLink& link : kClosingLinks) {
    // The first failing link ends the loop, so the links after it are not made.
    if (!status.ok()) break;
    status =
        database::RecordLink(temp.db(), link.name, ";DATABASE=" + access_path, link.source_table);
    if (status.ok()) temp.AddLink(link.name, {kClosingSchema, link.source_table});
    // A link to a table the file lacks fails here, as it would when first read.
    if (status.ok()) status = temp.Verify(link.name);
  }
  return status;
}

}  // namespace toolkit
