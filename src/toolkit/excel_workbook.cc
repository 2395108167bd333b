// Excel workbooks through libfreexl, which reads the BIFF formats of Excel 97–2003 read-only.
#include <freexl.h>

#include <set>

#include "db/jet_errors.h"
#include "platform/files.h"
#include "toolkit/snapshot.h"

namespace toolkit {

namespace {

constexpr char kSource[] = "Excel";

// Owns the libfreexl handle and closes it in the destructor, so the workbook is released on every
// return path of OpenExcelWorkbook.
class Workbook {
 public:
  ~Workbook() {
    if (handle_) freexl_close(handle_);
  }
  int Open(const std::string& path) { return freexl_open(path.c_str(), &handle_); }
  const void* handle() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

// Integer and double cells stay numbers. Text, shared-string, date, datetime and time cells come
// back as their text. Any other cell type, such as an empty cell, becomes null.
db::Value CellValue(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return db::Value(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return db::Value(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return db::Value(std::string(cell.value.text_value ? cell.value.text_value : ""));
    default:
      return db::Value();
  }
}

// INTEGER when every value is a whole number, REAL when every value is a number, else TEXT (and
// the numbers of a TEXT column become their text).
std::string SettleColumnType(std::vector<std::vector<db::Value>>* rows, size_t column) {
  // Nulls change neither flag, so an all-empty column settles as INTEGER. For example, values 1
  // and 2.5 give REAL, while 1 and "a" give TEXT and rewrite the 1 as its text.
  bool whole = true, numeric = true;
  for (const auto& row : *rows) {
    const db::Value& value = row[column];
    if (value.is_text()) numeric = whole = false;
    if (value.is_double()) whole = false;
  }
  if (!numeric) {
    for (auto& row : *rows) {
      if (!row[column].is_null() && !row[column].is_text()) {
        row[column] = db::Value(row[column].AsText());
      }
    }
  }
  return whole && numeric ? "INTEGER" : numeric ? "REAL" : "TEXT";
}

int ReadSheet(const void* handle, unsigned short index, SnapshotTable* table) {
  const char* name = nullptr;
  int rc = freexl_get_worksheet_name(handle, index, &name);
  if (rc == FREEXL_OK) rc = freexl_select_active_worksheet(handle, index);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(handle, &rows, &columns);
  if (rc != FREEXL_OK) return rc;
  // A sheet without a name is named by its position, e.g. index 0 gives "Sheet1".
  table->name = name ? name : "Sheet" + std::to_string(index + 1);
  std::set<std::string> used;
  for (unsigned short c = 0; c < columns; ++c) {
    FreeXL_CellValue cell;
    std::string header;
    if (rows > 0 && freexl_get_cell_value(handle, 0, c, &cell) == FREEXL_OK) {
      header = CellValue(cell).AsText();
    }
    // The first row holds the headers. An empty or repeated header is replaced by F and the column
    // number, e.g. a third column repeating "이름" becomes "F3".
    if (header.empty() || used.count(header)) header = "F" + std::to_string(c + 1);
    used.insert(header);
    table->columns.push_back(header);
  }
  // Data starts at row 1, below the headers. A failed cell read ends the sheet with libfreexl's
  // code.
  for (unsigned int r = 1; r < rows; ++r) {
    std::vector<db::Value> row;
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      rc = freexl_get_cell_value(handle, r, c, &cell);
      if (rc != FREEXL_OK) return rc;
      row.push_back(CellValue(cell));
    }
    table->rows.push_back(std::move(row));
  }
  // Types are settled only after all rows are read, because SettleColumnType may rewrite a
  // column's values as text.
  for (size_t c = 0; c < table->columns.size(); ++c) {
    table->types.push_back(SettleColumnType(&table->rows, c));
  }
  return FREEXL_OK;
}

}  // namespace

db::Status OpenExcelWorkbook(const std::string& host_path, std::unique_ptr<db::Database>* out) {
  out->reset();
  if (!platform::FileExists(host_path)) return db::FileNotFoundError(host_path, kSource);
  Workbook book;
  // A file that exists but that libfreexl cannot open is reported as not a database, not as
  // missing.
  if (book.Open(host_path) != FREEXL_OK) return db::NotADatabaseError(host_path, kSource);
  unsigned int sheets = 0;
  int rc = freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &sheets);
  // When the sheet count cannot be read, no tables are allocated and the error path below reports
  // the code.
  std::vector<SnapshotTable> tables(rc == FREEXL_OK ? sheets : 0);
  for (unsigned short i = 0; rc == FREEXL_OK && i < sheets; ++i) {
    rc = ReadSheet(book.handle(), i, &tables[i]);
  }
  if (rc != FREEXL_OK) {
    // Any libfreexl failure is reported with its numeric code in the message, and no snapshot is
    // built.
    return db::Status::Error(
        db::Status::kNotADatabase,
        "Cannot read workbook '" + host_path + "' (FreeXL error " + std::to_string(rc) + ").",
        kSource);
  }
  return BuildSnapshot(host_path, tables, out);
}

}  // namespace toolkit
