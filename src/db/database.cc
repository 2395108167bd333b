/*
 * Implements the engine-independent parts of the database layer. These are a by-name field lookup
 * on cursors, the default identifier quoting and latest-row query of Dialect, a column search by
 * name, and a reader of a table's column types through the dialect's own query.
 */
#include "db/database.h"

#include "db/column_lookup.h"

namespace db {

// The NULL is a function-local static, so the returned reference stays valid after the call when
// the name is missing.
const Value& Recordset::field(const std::string& name) const {
  static const Value kNull;
  int index = column_index(name);
  return index < 0 ? kNull : field(index);
}

// Doubles each embedded quote, so a"b becomes "a""b".
std::string Dialect::Quote(const std::string& identifier) const {
  std::string quoted = "\"";
  for (char c : identifier) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// An exact match anywhere wins over an ASCII case-insensitive one. With {"id", "ID"} and "ID" the
// result is 1; with {"Name"} and "name" the second pass returns 0.
int FindColumn(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& candidate = names[i];
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k) same = lower(candidate[k]) == lower(name[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

std::string Dialect::LatestPerKey(const std::string& work, const std::string& key,
                                  const std::string& order) const {
  // Keeps a row whose order equals the maximum among the rows of its key, so rows tying on that
  // maximum all come back.
  return "(SELECT * FROM " + work + " AS l WHERE l." + order + " = (SELECT MAX(m." + order +
         ") FROM " + work + " AS m WHERE m." + key + " = l." + key + "))";
}

Status ColumnTypes(Database& database, const std::string& table, std::vector<TypedColumn>* out) {
  out->clear();
  const Dialect& dialect = database.dialect();
  if (!dialect.takes_column_arrays() && !dialect.has_row_texts()) {
    return Status::Error(0, "no query of column types on " + dialect.name(), dialect.name());
  }
  std::unique_ptr<Recordset> rs;
  Status s = database.Query(dialect.ColumnTypesQuery(), {Value(table)}, &rs);
  // Stops at the first failing Query or MoveNext and returns that status; rs is only touched while
  // s is ok.
  for (; s.ok() && !rs->eof(); s = rs->MoveNext()) {
    out->push_back({rs->field(0).AsText(), rs->field(1).AsText()});
  }
  return s;
}

}  // namespace db
