// The schema half of Kvo_Ado: tables and columns through the catalog and the DDL forms of src/db.
#include <algorithm>
#include <cstdlib>

#include "db/jet_errors.h"
#include "toolkit/kvo_ado.h"
#include "toolkit/table_copy.h"

namespace toolkit {

namespace {

// A missing connection is reported with the file-not-found number, the same as a missing file.
db::Status NotConnected() {
  return db::Status::Error(db::Status::kFileNotFound, "No connection is open.", "Kvo_Ado");
}

// Names are joined with a bare comma; an empty list gives "" and a single name gives just that
// name.
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  // The whole text must parse as a number, and any x, X, n or N rejects it, which excludes forms
  // such as "0x10", "nan" or "inf". "12.5" and "1e3" pass, while "12 " fails on the trailing
  // space.
  return end && *end == '\0' && text.find_first_of("xXnN") == std::string::npos;
}

// Each single quote is doubled, so O'Neil becomes 'O''Neil'.
std::string TextLiteral(const std::string& value) {
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Checked in this order, so a missing connection is reported before read-only.
db::Status Kvo_Ado::Writable() {
  if (!current_) return NotConnected();
  if (read_only_) {
    return db::Status::Error(kReadOnly, "Cannot update. Database or object is read-only.",
                             "Kvo_Ado");
  }
  return db::Status::Ok();
}

db::Status Kvo_Ado::ListTables(std::vector<std::string>* tables) {
  // Cleared first, so a failure or a missing connection leaves the list empty.
  tables->clear();
  return current_ ? db::ListTables(*current_, tables) : NotConnected();
}

db::Status Kvo_Ado::ListColumns(const std::string& table, std::vector<db::CatalogColumn>* columns) {
  columns->clear();
  return current_ ? db::ListColumns(*current_, table, columns) : NotConnected();
}

// The listing's status is discarded, so with no connection or on failure this returns "" and a
// count of 0.
std::string Kvo_Ado::TableNameGet(int* count) {
  std::vector<std::string> tables;
  ListTables(&tables);
  if (count) *count = static_cast<int>(tables.size());
  return Joined(tables);
}

bool Kvo_Ado::TableFind(const std::string& table) {
  std::vector<std::string> tables;
  ListTables(&tables);
  // An exact, case-sensitive comparison against the listed names.
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

std::string Kvo_Ado::FieldNameGet(const std::string& table, int* count) {
  std::vector<db::CatalogColumn> columns;
  if (count) *count = 0;
  // "ERR" marks a failed listing, so it can be told apart from "" for a table with no columns; the
  // count stays 0.
  if (!ListColumns(table, &columns).ok()) return "ERR";
  std::vector<std::string> names;
  for (const db::CatalogColumn& column : columns) names.push_back(column.name);
  if (count) *count = static_cast<int>(names.size());
  return Joined(names);
}

db::Status Kvo_Ado::FindColumn(const std::string& table, const std::string& field,
                               db::CatalogColumn* column) {
  std::vector<db::CatalogColumn> columns;
  db::Status status = ListColumns(table, &columns);
  if (!status.ok()) return status;
  // The first column whose name matches exactly, case included, is returned.
  for (const db::CatalogColumn& candidate : columns) {
    if (candidate.name == field) {
      *column = candidate;
      return db::Status::Ok();
    }
  }
  return db::Status::Error(db::Status::kItemNotFound, "Item not found in this collection.",
                           "Kvo_Ado");
}

bool Kvo_Ado::FieldFind(const std::string& table, const std::string& field) {
  db::CatalogColumn column;
  return FindColumn(table, field, &column).ok();
}

db::Value Kvo_Ado::FieldInfo(const std::string& table, const std::string& field,
                             FieldInfoKind kind) {
  db::CatalogColumn column;
  if (!FindColumn(table, field, &column).ok()) return db::Value();
  switch (kind) {
    case FieldInfoKind::kTypeName:
      return db::Value(column.type_name);
    case FieldInfoKind::kPrecision:
      return db::Value(column.size);
    case FieldInfoKind::kIsNullable:
      return db::Value(column.nullable ? "YES" : "NO");
    case FieldInfoKind::kTableQualifier:
      // kTableQualifier, and any value outside the listed cases, yields the qualifier recorded at
      // open: the path for file sources and the database name for a server.
      break;
  }
  return db::Value(qualifier_);
}

std::string Kvo_Ado::FieldTypeName(int field_type) const {
  return db::FieldTypeName(field_type, type_names_);
}

// New tables get exactly one column here. Every failure, whether not writable, an unknown field
// type giving empty SQL, or a failed statement, shows only as false.
bool Kvo_Ado::TableAdd(const std::string& table, const std::string& field, int field_type,
                       int size) {
  if (!Writable().ok()) return false;
  const std::string type = db::FieldTypeSql(current_->dialect(), field_type, size);
  if (type.empty()) return false;
  const db::Dialect& d = current_->dialect();
  return current_
      ->Execute("CREATE TABLE " + d.Quote(table) + " (" + d.Quote(field) + " " + type + ")")
      .ok();
}

db::Status Kvo_Ado::TableDelete(const std::string& table) {
  db::Status status = Writable();
  if (!status.ok()) return status;
  return current_->Execute("DROP TABLE " + current_->dialect().Quote(table));
}

// Reads only from current_, so it works while the current database is read-only. The index copy
// runs only after the table was created.
db::Status Kvo_Ado::TableCopy(db::Database& target, const std::string& old_table,
                              const std::string& new_table) {
  if (!current_) return NotConnected();
  db::Status status = CreateTableLike(*current_, old_table, target, new_table);
  if (status.ok()) status = CopyIndexes(*current_, old_table, target, new_table);
  return status;
}

bool Kvo_Ado::FieldAdd(const std::string& table, const std::string& field, int field_type,
                       int size) {
  if (!Writable().ok()) return false;
  const std::string type = db::FieldTypeSql(current_->dialect(), field_type, size);
  if (type.empty()) return false;
  const db::Dialect& d = current_->dialect();
  return current_->Execute("ALTER TABLE " + d.Quote(table) + " ADD " + d.Quote(field) + " " + type)
      .ok();
}

// Changes a column's type by rebuilding it in one transaction. For example, field Price becomes a
// new column Price_X of the new type, filled with each row's Price cast to that type. Price is
// then dropped and Price_X renamed to Price. Any failing step rolls back and returns its status.
db::Status Kvo_Ado::FieldTypeChange(const std::string& table, const std::string& field,
                                    int field_type, int size) {
  db::Status status = Writable();
  if (!status.ok()) return status;
  db::Database& db = *current_;
  const db::Dialect& d = db.dialect();
  const std::string type = db::FieldTypeSql(d, field_type, size);
  if (type.empty()) {
    return db::Status::Error(kUnknownFieldType,
                             "Unknown field type " + std::to_string(field_type) + ".", "Kvo_Ado");
  }
  // A table that already has a column with this name makes the first step fail.
  const std::string work = field + "_X";
  status = db.Begin();
  if (!status.ok()) return status;
  const std::string t = d.Quote(table);
  // The order matters: the old column must be copied before it is dropped, and the rename can take
  // the old name only once it is free.
  for (const std::string& sql :
       {"ALTER TABLE " + t + " ADD " + d.Quote(work) + " " + type,
        "UPDATE " + t + " SET " + d.Quote(work) + " = " + db::CastSql(d.Quote(field), type),
        "ALTER TABLE " + t + " DROP COLUMN " + d.Quote(field),
        db::RenameColumnSql(d, table, work, field)}) {
    status = db.Execute(sql);
    if (!status.ok()) {
      db.Rollback();
      return status;
    }
  }
  return db.Commit();
}

// Builds the SQL form of `value` for use against the column. For an integer column, "42" stays 42
// while "42a" becomes '42a'. For a text column, or a table or field that cannot be found, every
// value is quoted.
std::string Kvo_Ado::FieldTypeGetSql(const std::string& table, const std::string& field,
                                     const std::string& value) {
  db::CatalogColumn column;
  const bool numeric_column =
      FindColumn(table, field, &column).ok() &&
      (column.kind == db::ColumnKind::kInteger || column.kind == db::ColumnKind::kReal ||
       column.kind == db::ColumnKind::kDecimal || column.kind == db::ColumnKind::kBoolean);
  return numeric_column && IsNumber(value) ? value : TextLiteral(value);
}

// Like TableDelete, returns the status, so the caller sees why a drop failed.
db::Status Kvo_Ado::FieldDelete(const std::string& table, const std::string& field) {
  db::Status status = Writable();
  if (!status.ok()) return status;
  const db::Dialect& d = current_->dialect();
  return current_->Execute("ALTER TABLE " + d.Quote(table) + " DROP COLUMN " + d.Quote(field));
}

}  // namespace toolkit
