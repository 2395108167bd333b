#include "db/row_texts.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "db/column_lookup.h"
#include "db/column_values.h"

namespace db {

namespace {

// The kind of a column of the type `type` (as ColumnTypesQuery names it); false for a type whose
// text the driver would hand out otherwise than the row literal writes it (booleans, dates).
bool KindOfType(const std::string& type, FieldKind* kind) {
  if (type == "smallint" || type == "integer" || type == "bigint") {
    *kind = FieldKind::kInteger;
  } else if (type == "numeric" || type == "real" || type == "double precision") {
    *kind = FieldKind::kReal;
  } else if (type == "character varying" || type == "character" || type == "text") {
    *kind = FieldKind::kText;
  } else {
    return false;
  }
  return true;
}

bool ToValue(std::string_view field, FieldKind kind, Value* value) {
  const char* end = field.data() + field.size();
  if (kind == FieldKind::kInteger) {
    int64_t number = 0;
    const auto [at, error] = std::from_chars(field.data(), end, number);
    *value = Value(number);
    return error == std::errc() && at == end;
  }
  if (kind == FieldKind::kReal) {
    double number = 0;
    const auto [at, error] = std::from_chars(field.data(), end, number);
    *value = Value(number);
    return error == std::errc() && at == end;
  }
  value->AssignText(field.data(), field.size());
  return true;
}

// Moves `at` from the start of a field of `text` to the comma or parenthesis after it, and gives
// the field's contents in `field`: a view of `text`, or of `scratch` once quotes or escapes were
// taken out. False when the text ends inside the field.
bool NextField(std::string_view text, size_t* at, std::string* scratch, std::string_view* field) {
  const size_t start = *at;
  size_t i = start;
  while (i < text.size() && text[i] != ',' && text[i] != ')' && text[i] != '"' && text[i] != '\\')
    ++i;
  if (i < text.size() && (text[i] == ',' || text[i] == ')')) {  // nothing quoted: most fields
    *field = text.substr(start, i - start);
    *at = i;
    return true;
  }
  scratch->assign(text.substr(start, i - start));
  bool in_quotes = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_quotes && (c == ',' || c == ')')) break;
    if (c == '"' && in_quotes && i + 1 < text.size() && text[i + 1] == '"') {
      *scratch += text[++i];  // a doubled quote inside quotes
    } else if (c == '"') {
      in_quotes = !in_quotes;
    } else if (c == '\\' && i + 1 < text.size()) {
      *scratch += text[++i];
    } else {
      *scratch += c;
    }
  }
  *field = *scratch;
  *at = i;
  return !in_quotes && i < text.size();
}

// Splits the row texts of a query into the columns of its table.
class RowTextRecordset : public Recordset {
 public:
  RowTextRecordset(std::unique_ptr<Recordset> texts, std::string table,
                   std::vector<std::string> names, std::vector<FieldKind> kinds)
      : texts_(std::move(texts)),
        table_(std::move(table)),
        names_(std::move(names)),
        kinds_(std::move(kinds)),
        values_(names_.size()) {}

  Status Split() {
    if (texts_->eof()) {
      for (Value& value : values_) value = Value();
      return Status::Ok();
    }
    const std::string* text = texts_->field(0).if_text();
    if (text != nullptr && SplitRowText(*text, kinds_, &values_)) return Status::Ok();
    return Status::Error(0, table_ + ": the server sent a row in a form the program cannot read",
                         "RowTexts");
  }

  bool eof() const override { return texts_->eof(); }
  Status MoveNext() override {
    Status s = texts_->MoveNext();
    return s.ok() ? Split() : s;
  }
  int column_count() const override { return static_cast<int>(names_.size()); }
  const std::string& column_name(int index) const override { return names_.at(index); }
  int column_index(const std::string& name) const override { return FindColumn(names_, name); }
  const Value& field(int index) const override { return values_.at(index); }

 private:
  std::unique_ptr<Recordset> texts_;
  std::string table_;
  std::vector<std::string> names_;
  std::vector<FieldKind> kinds_;
  std::vector<Value> values_;
};

// The names and kinds of `columns` of `table` (every column, in order, when empty); no kinds when
// a column is not found or its type has none.
Status ColumnKinds(Database& database, const std::string& table,
                   const std::vector<std::string>& columns, std::vector<std::string>* names,
                   std::vector<FieldKind>* kinds) {
  std::vector<TypedColumn> all;
  Status s = ColumnTypes(database, table, &all);
  *names = columns;
  if (columns.empty()) {
    for (const TypedColumn& column : all) names->push_back(column.name);
  }
  for (const std::string& name : *names) {
    auto found = std::find_if(all.begin(), all.end(),
                              [&name](const TypedColumn& c) { return c.name == name; });
    FieldKind kind;
    if (found == all.end() || !KindOfType(found->type, &kind)) {
      kinds->clear();
      break;
    }
    kinds->push_back(kind);
  }
  return s;
}

}  // namespace

bool SplitRowText(std::string_view text, const std::vector<FieldKind>& kinds,
                  std::vector<Value>* values) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  values->resize(kinds.size());
  std::string scratch;
  size_t at = 1;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != ',')) return false;
    const size_t start = at;
    std::string_view field;
    if (!NextField(text, &at, &scratch, &field)) return false;
    if (at == start) {
      (*values)[i] = Value();
    } else if (!ToValue(field, kinds[i], &(*values)[i])) {
      return false;
    }
  }
  return at == text.size() - 1;
}

Status QueryTableRows(Database& database, const std::string& table,
                      const std::vector<std::string>& columns, const std::string& where,
                      const std::vector<Value>& params, std::unique_ptr<Recordset>* out) {
  const Dialect& dialect = database.dialect();
  const std::string tail = where.empty() ? "" : " " + where;
  const std::string list = QuotedList(dialect, columns);
  const std::string select = dialect.has_row_texts() ? dialect.RowTextsSelect(table, list) : "";
  std::vector<std::string> names;
  std::vector<FieldKind> kinds;
  Status s = dialect.has_row_texts() ? ColumnKinds(database, table, columns, &names, &kinds)
                                     : Status::Ok();
  if (!s.ok()) return s;
  if (kinds.empty()) {
    return database.Query("SELECT " + (list.empty() ? "*" : list) + " FROM " + table + tail, params,
                          out);
  }
  std::unique_ptr<Recordset> texts;
  s = database.Query(select + tail, params, &texts);
  if (!s.ok()) return s;
  auto rows = std::make_unique<RowTextRecordset>(std::move(texts), table, std::move(names),
                                                 std::move(kinds));
  s = rows->Split();
  if (s.ok()) *out = std::move(rows);
  return s;
}

}  // namespace db
