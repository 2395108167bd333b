#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"

namespace toolkit {

// Data of a read-only source (a workbook, a folder of dBASE files) as an in-memory SQLite
// database: one table per sheet or file, columns of the declared types below, then made query-only
// so that no statement can change it.
struct SnapshotTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> types;  // SQLite declared types: "INTEGER", "REAL", "TEXT(10)", …
  std::vector<std::vector<db::Value>> rows;
};

db::Status BuildSnapshot(const std::string& name, const std::vector<SnapshotTable>& tables,
                         std::unique_ptr<db::Database>* out);

// Opens an Excel 97–2003 workbook (.xls) read-only: each worksheet a table under its own name,
// its first row the column names (an empty one becomes F1, F2, … by position), the rest the rows.
// A column of whole numbers only is INTEGER, of numbers REAL, anything else TEXT (dates as
// "YYYY-MM-DD" text). A file that is not a workbook fails with Status::kNotADatabase.
db::Status OpenExcelWorkbook(const std::string& host_path, std::unique_ptr<db::Database>* out);

// Opens a folder of dBASE files read-only: each .dbf file a table named after the file without
// its extension, its fields the columns (character as TEXT(width), numeric as INTEGER or REAL,
// date as TEXT YYYYMMDD, logical as INTEGER). A missing folder fails with Status::kFileNotFound.
db::Status OpenDbaseFolder(const std::string& host_folder, std::unique_ptr<db::Database>* out);

}  // namespace toolkit
