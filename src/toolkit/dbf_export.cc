/*
 * Exports one table to a new dBASE III file. ExportToDbf lists the columns, and ReadAll loads
 * every row into memory. For each column, FieldName picks a unique name, LongestText measures the
 * values and FieldFor picks the type and width. WriteAll then creates the file and appends the
 * rows. Names and widths are counted in CP949 bytes. Every row is read before the file is created,
 * so a read failure leaves no file behind.
 */
#include "toolkit/dbf_export.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "db/catalog.h"
#include "db/dbf_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace toolkit {

namespace {

constexpr int kMaxCharacterWidth = 254;
constexpr size_t kMaxNameBytes = 10;

// When the text cannot be converted to CP949, its UTF-8 byte length is used instead.
size_t Cp949Size(const std::string& text) {
  auto cp949 = platform::Utf8ToCp949(text);
  return cp949 ? cp949->size() : text.size();
}

// The longest prefix of `name` that fits `bytes` CP949 bytes, whole characters only.
std::string CutName(const std::string& name, size_t bytes) {
  // Each step re-measures the whole prefix. For example, Hangul takes two CP949 bytes a character,
  // so 10 bytes hold five syllables.
  std::string cut;
  for (const std::string& character : platform::Utf8Characters(name)) {
    if (Cp949Size(cut + character) > bytes) break;
    cut += character;
  }
  return cut;
}

// A field name dBASE takes, not yet in `used`.
std::string FieldName(const std::string& column, std::set<std::string>* used) {
  std::string name = CutName(column, kMaxNameBytes);
  // Names are compared after ASCII lowercasing, so "Name" and "NAME" collide. Each retry cuts the
  // name shorter to leave room for the suffix. For example, a second "처방일자코드" first cuts to
  // "처방일자코", which collides; the retry cuts to 9 bytes, giving "처방일자" plus "1".
  for (int n = 1; used->count(platform::AsciiLower(name)) != 0; ++n) {
    const std::string suffix = std::to_string(n);
    name = CutName(column, kMaxNameBytes - suffix.size()) + suffix;
  }
  used->insert(platform::AsciiLower(name));
  return name;
}

int LongestText(const std::vector<std::vector<db::Value>>& rows, size_t column) {
  size_t longest = 0;
  for (const auto& row : rows) {
    // Null values are skipped. Each other value counts by the CP949 byte size of its text form.
    if (!row[column].is_null()) longest = std::max(longest, Cp949Size(row[column].AsText()));
  }
  return static_cast<int>(longest);
}

db::DbfField FieldFor(const db::CatalogColumn& column, const std::string& name, int longest) {
  switch (column.kind) {
    case db::ColumnKind::kInteger:
      // At least 11 digits; a longer value's text widens it, e.g. a 14-digit value gives width 14.
      return db::DbfField::Numeric(name, std::max(11, longest));
    case db::ColumnKind::kReal:
      return db::DbfField::Numeric(name, 20, 5);
    case db::ColumnKind::kDecimal:
      // Two extra places for sign and point, capped at 20; e.g. size 10 scale 2 gives width 12
      // with 2 decimals. With no declared size, the width is 20 with 4 decimals.
      return column.size > 0
                 ? db::DbfField::Numeric(name, std::min(column.size + 2, 20), column.scale)
                 : db::DbfField::Numeric(name, 20, 4);
    case db::ColumnKind::kDate:
      return db::DbfField::Date(name);
    case db::ColumnKind::kBoolean:
      return db::DbfField::Logical(name);
    case db::ColumnKind::kText:
    case db::ColumnKind::kBinary:
      break;
  }
  // The wider of the declared size and the longest value, kept within 1 to 254; e.g. declared 50
  // with a 300-byte value gives 254.
  return db::DbfField::Character(name,
                                 std::clamp(std::max(column.size, longest), 1, kMaxCharacterWidth));
}

db::Status ReadAll(db::Database& source, const std::string& table,
                   const std::vector<db::CatalogColumn>& columns,
                   std::vector<std::vector<db::Value>>* rows) {
  std::string select;
  for (const db::CatalogColumn& column : columns) {
    // Columns are selected in catalog order, so row[i] always pairs with columns[i] and with the
    // field built for it.
    select += (select.empty() ? "" : ", ") + source.dialect().Quote(column.name);
  }
  std::unique_ptr<db::Recordset> cursor;
  db::Status status =
      source.Query("SELECT " + select + " FROM " + source.dialect().Quote(table), &cursor);
  while (status.ok() && !cursor->eof()) {
    std::vector<db::Value> row;
    for (int i = 0; i < cursor->column_count(); ++i) row.push_back(cursor->field(i));
    // A date keeps its day: the time of a date-and-time text does not fit a dBASE date.
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].kind == db::ColumnKind::kDate && row[i].is_text()) {
        // Only the first 10 characters (YYYY-MM-DD) are kept, so the time part of a date-and-time
        // text is dropped.
        row[i] = db::Value(row[i].AsText().substr(0, 10));
      }
    }
    rows->push_back(std::move(row));
    status = cursor->MoveNext();
  }
  return status;
}

db::Status WriteAll(const std::string& dbf_path, const std::vector<db::DbfField>& fields,
                    const std::vector<std::vector<db::Value>>& rows) {
  std::unique_ptr<db::DbfFile> file;
  db::Status status = db::DbfFile::Create(dbf_path, fields, &file);
  // Appending stops at the first failure, and Flush runs only after every row went in.
  for (size_t i = 0; status.ok() && i < rows.size(); ++i) status = file->Append(rows[i]);
  if (status.ok()) status = file->Flush();
  // Closing the file before the remove lets the partial file be deleted.
  file.reset();
  if (!status.ok()) std::remove(dbf_path.c_str());
  return status;
}

}  // namespace

db::Status ExportToDbf(db::Database& source, const std::string& table,
                       const std::string& dbf_path) {
  // Checked before anything is read, so an existing file is left untouched.
  if (platform::FileExists(dbf_path)) {
    return db::Status::Error(kTableExists, "Table '" + dbf_path + "' already exists.", "dBASE");
  }
  std::vector<db::CatalogColumn> columns;
  db::Status status = db::ListColumns(source, table, &columns);
  std::vector<std::vector<db::Value>> rows;
  if (status.ok()) status = ReadAll(source, table, columns, &rows);
  if (!status.ok()) return status;
  std::vector<db::DbfField> fields;
  std::set<std::string> used;
  for (size_t i = 0; i < columns.size(); ++i) {
    // Integers are measured too, because their text length can widen the 11-digit minimum.
    const bool text = columns[i].kind == db::ColumnKind::kText ||
                      columns[i].kind == db::ColumnKind::kBinary ||
                      columns[i].kind == db::ColumnKind::kInteger;
    fields.push_back(
        FieldFor(columns[i], FieldName(columns[i].name, &used), text ? LongestText(rows, i) : 0));
  }
  return WriteAll(dbf_path, fields, rows);
}

}  // namespace toolkit
