/*
 * Loads every .dbf file of a host folder into memory so the folder can be opened as a read-only
 * db::Database. OpenDbaseFolder checks that the path is a directory, and ReadTable turns each file
 * into one SnapshotTable: column names and SQL type names come from the field descriptors, then
 * the rows, skipping records marked deleted. The first failure ends the open, and its status is
 * returned.
 */
#include <sys/stat.h>

#include "db/dbf_file.h"
#include "db/jet_errors.h"
#include "platform/files.h"
#include "toolkit/snapshot.h"

namespace toolkit {

namespace {

// Numeric fields with decimals map to REAL and whole ones to INTEGER; logical fields map to
// INTEGER; dates stay 8-character text; character fields become TEXT of the field width, e.g.
// width 30 gives "TEXT(30)".
std::string TypeOf(const db::DbfField& field) {
  switch (field.type) {
    case db::DbfField::kNumeric:
      return field.decimals > 0 ? "REAL" : "INTEGER";
    case db::DbfField::kLogical:
      return "INTEGER";
    case db::DbfField::kDate:
      return "TEXT(8)";
    case db::DbfField::kCharacter:
      break;
  }
  return "TEXT(" + std::to_string(field.width) + ")";
}

db::Status ReadTable(const std::string& path, const std::string& name, SnapshotTable* table) {
  std::unique_ptr<db::DbfFile> file;
  db::Status status = db::DbfFile::Open(path, db::DbfFile::Mode::kReadOnly, &file);
  if (!status.ok()) return status;
  table->name = name;
  for (const db::DbfField& field : file->fields()) {
    table->columns.push_back(field.name);
    table->types.push_back(TypeOf(field));
  }
  // Checking status in the loop condition stops at the first failed read, and that status is
  // returned.
  for (int record = 0; status.ok() && record < file->record_count(); ++record) {
    std::vector<db::Value> values;
    bool deleted = false;
    status = file->Read(record, &values, &deleted);
    if (status.ok() && !deleted) table->rows.push_back(std::move(values));
  }
  return status;
}

}  // namespace

db::Status OpenDbaseFolder(const std::string& host_folder, std::unique_ptr<db::Database>* out) {
  // Cleared first, so every failure path leaves *out null.
  out->reset();
  struct stat info;
  if (stat(host_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return db::FileNotFoundError(host_folder, "dBASE");
  }
  std::vector<SnapshotTable> tables;
  for (const std::string& file : platform::ListFiles(host_folder, "*.dbf")) {
    tables.emplace_back();
    db::Status status =
        ReadTable(host_folder + "/" + file, file.substr(0, file.size() - 4), &tables.back());
    if (!status.ok()) return status;
  }
  return BuildSnapshot(host_folder, tables, out);
}

}  // namespace toolkit
