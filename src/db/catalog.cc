#include "db/catalog.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "db/dialects.h"
#include "db/jet_errors.h"

namespace db {

namespace {

std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
  // which is undefined.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Only a database whose dialect is the very object SqliteDialect() returns counts as SQLite; an
// equal copy would not.
bool IsSqlite(const Database& database) { return &database.dialect() == &SqliteDialect(); }

// The schema unqualified names resolve to on a server.
std::string CurrentSchema(const Database& database) {
  // The text is spliced into the SQL as an expression, not bound, so it must stay a fixed function
  // call.
  return &database.dialect() == &SqlServerDialect() ? "SCHEMA_NAME()" : "current_schema()";
}

// Runs `sql` and hands each row to `row`.
template <typename RowFunction>
Status ForEachRow(Database& database, const std::string& sql, const std::vector<Value>& params,
                  RowFunction row) {
  std::unique_ptr<Recordset> rows;
  // The loop tests the status first, so `rows` is never read when Query fails; an empty result
  // calls `row` zero times and returns Ok.
  Status status = database.Query(sql, params, &rows);
  while (status.ok() && !rows->eof()) {
    row(*rows);
    status = rows->MoveNext();
  }
  return status;
}

// "NVARCHAR(10)" → type "NVARCHAR", size 10; "NUMERIC(19, 4)" → size 19, scale 4.
void SplitDeclaredType(const std::string& declared, CatalogColumn* column) {
  size_t open = declared.find('(');
  // Example "DECIMAL (10)": open is 8, name "DECIMAL " loses its trailing space, and atoi on "10)"
  // gives size 10. Without a parenthesis, size and scale keep their zero defaults.
  std::string name = declared.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  column->type_name = name;
  if (open == std::string::npos) return;
  column->size = std::atoi(declared.c_str() + open + 1);
  size_t comma = declared.find(',', open);
  // atoi skips the space after the comma: in "NUMERIC(19, 4)" it reads " 4)" as 4.
  if (comma != std::string::npos) column->scale = std::atoi(declared.c_str() + comma + 1);
}

Status SqliteTables(Database& database, std::vector<std::string>* tables) {
  // The underscore is escaped because LIKE's `_` matches any one character; unescaped, it would
  // also hide a user table such as "sqliteXtab".
  const std::string user_tables =
      " WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
  return ForEachRow(database,
                    "SELECT name FROM main.sqlite_schema" + user_tables +
                        " UNION ALL SELECT name FROM temp.sqlite_schema" + user_tables,
                    {}, [tables](Recordset& row) { tables->push_back(row.field(0).AsText()); });
}

Status ServerTables(Database& database, std::vector<std::string>* tables) {
  // table_type 'BASE TABLE' leaves views out; only the connection's current schema is listed.
  return ForEachRow(database,
                    "SELECT table_name FROM information_schema.tables WHERE table_type = 'BASE "
                    "TABLE' AND table_schema = " +
                        CurrentSchema(database) + " ORDER BY table_name",
                    {}, [tables](Recordset& row) { tables->push_back(row.field(0).AsText()); });
}

// `schema` empty: the first table of the name in the search order (temp, main, attached).
Status SqliteColumns(Database& database, const std::string& schema, const std::string& table,
                     std::vector<CatalogColumn>* columns) {
  std::vector<Value> params = {table};
  if (!schema.empty()) params.emplace_back(schema);
  return ForEachRow(database,
                    std::string("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?") +
                        (schema.empty() ? ")" : ", ?)"),
                    params, [columns](Recordset& row) {
                      CatalogColumn column;
                      column.name = row.field(0).AsText();
                      SplitDeclaredType(row.field(1).AsText(), &column);
                      // SQLite's notnull is 1 for NOT NULL, so 0 means nullable.
                      column.nullable = row.field(2).AsInt() == 0;
                      column.kind = KindOfTypeName(column.type_name);
                      columns->push_back(std::move(column));
                    });
}

Status ServerColumns(Database& database, const std::string& table,
                     std::vector<CatalogColumn>* columns) {
  // Ordering by ordinal_position keeps the columns in table order. The table name is bound, while
  // the schema is the spliced expression.
  return ForEachRow(
      database,
      "SELECT column_name, data_type, character_maximum_length, numeric_precision, "
      "numeric_scale, is_nullable FROM information_schema.columns WHERE table_schema = " +
          CurrentSchema(database) + " AND table_name = ? ORDER BY ordinal_position",
      {table}, [columns](Recordset& row) {
        CatalogColumn column;
        column.name = row.field(0).AsText();
        column.type_name = row.field(1).AsText();
        column.kind = KindOfTypeName(column.type_name);
        if (column.kind == ColumnKind::kText) {
          // The clamp turns an unbounded text into size 0, the "none" of CatalogColumn.
          column.size = std::max<int>(0, static_cast<int>(row.field(2).AsInt()));  // MAX is -1
        } else if (column.kind == ColumnKind::kDecimal && !Has(Upper(column.type_name), "MONEY")) {
          column.size = static_cast<int>(row.field(3).AsInt());
          column.scale = static_cast<int>(row.field(4).AsInt());
        }
        // information_schema gives 'YES' or 'NO'; anything but NO counts as nullable.
        column.nullable = Upper(row.field(5).AsText()) != "NO";
        columns->push_back(std::move(column));
      });
}

// Adds the key column of one catalog row to the index it belongs to (rows come by index, in key
// order). A key that is an expression has no column name: its index is marked with an empty
// column and dropped by ListIndexes.
void AddKeyColumn(std::vector<CatalogIndex>* indexes, const std::string& name, bool unique,
                  bool primary, const Value& column) {
  // A new index starts whenever the name differs from the last one pushed. This relies on the rows
  // being ordered by index name; interleaved rows would split one index into two entries of the
  // same name.
  if (indexes->empty() || indexes->back().name != name) {
    indexes->push_back({name, unique, primary, {}});
  }
  // A NULL key name is meant to arrive here as empty text, the mark that ListIndexes filters on.
  indexes->back().columns.push_back(column.AsText());
}

Status SqliteIndexes(Database& database, const std::string& table,
                     std::vector<CatalogIndex>* indexes) {
  // origin 'pk' flags the index SQLite made for a PRIMARY KEY; ordering by name, then seqno, gives
  // AddKeyColumn its grouping and key order.
  return ForEachRow(database,
                    "SELECT l.name, l.\"unique\", l.origin = 'pk', i.name FROM "
                    "pragma_index_list(?) AS l, pragma_index_info(l.name) AS i "
                    "ORDER BY l.name, i.seqno",
                    {table}, [indexes](Recordset& row) {
                      AddKeyColumn(indexes, row.field(0).AsText(), row.field(1).AsInt() != 0,
                                   row.field(2).AsInt() != 0, row.field(3));
                    });
}

Status PostgresIndexes(Database& database, const std::string& table,
                       std::vector<CatalogIndex>* indexes) {
  // unnest WITH ORDINALITY walks indkey in key order. An attnum of 0 is an expression key, and the
  // `k.attnum > 0` join condition leaves its attname NULL. The CASE expressions turn booleans into
  // 1 and 0 so that AsInt reads every engine alike.
  return ForEachRow(
      database,
      "SELECT i.relname, CASE WHEN x.indisunique THEN 1 ELSE 0 END, "
      "CASE WHEN x.indisprimary THEN 1 ELSE 0 END, a.attname "
      "FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid "
      "JOIN pg_class i ON i.oid = x.indexrelid "
      "JOIN pg_namespace n ON n.oid = t.relnamespace "
      "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord) "
      "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum AND k.attnum > 0 "
      "WHERE t.relname = ? AND n.nspname = current_schema() ORDER BY i.relname, k.ord",
      {table}, [indexes](Recordset& row) {
        AddKeyColumn(indexes, row.field(0).AsText(), row.field(1).AsInt() != 0,
                     row.field(2).AsInt() != 0, row.field(3));
      });
}

Status SqlServerIndexes(Database& database, const std::string& table,
                        std::vector<CatalogIndex>* indexes) {
  // QUOTENAME around the bound name and the current schema builds a qualified name that OBJECT_ID
  // resolves even for names holding dots or brackets; included columns are not key columns.
  return ForEachRow(
      database,
      "SELECT i.name, CAST(i.is_unique AS INT), CAST(i.is_primary_key AS INT), c.name "
      "FROM sys.indexes i JOIN sys.index_columns ic ON ic.object_id = i.object_id AND "
      "ic.index_id = i.index_id JOIN sys.columns c ON c.object_id = ic.object_id AND "
      "c.column_id = ic.column_id WHERE i.object_id = OBJECT_ID(QUOTENAME(SCHEMA_NAME()) + '.' + "
      "QUOTENAME(?)) AND ic.is_included_column = 0 ORDER BY i.name, ic.key_ordinal",
      {table}, [indexes](Recordset& row) {
        AddKeyColumn(indexes, row.field(0).AsText(), row.field(1).AsInt() != 0,
                     row.field(2).AsInt() != 0, row.field(3));
      });
}

}  // namespace

ColumnKind KindOfTypeName(const std::string& type_name) {
  // The order of the tests decides overlaps, as in SQLite's affinity rules: "FLOATING POINT"
  // contains INT and so is an integer, "BIGINT" too, "DOUBLE PRECISION" is real, "SMALLMONEY"
  // decimal, "TIMESTAMP" a date.
  const std::string t = Upper(type_name);
  if (Has(t, "BOOL") || t == "BIT" || t == "YESNO") return ColumnKind::kBoolean;
  if (Has(t, "INT") || t == "LONG" || t == "COUNTER") return ColumnKind::kInteger;
  if (Has(t, "CHAR") || Has(t, "CLOB") || Has(t, "TEXT") || t == "MEMO") return ColumnKind::kText;
  if (Has(t, "BLOB") || Has(t, "BINARY") || t == "BYTEA" || t == "IMAGE") {
    return ColumnKind::kBinary;
  }
  if (Has(t, "REAL") || Has(t, "FLOA") || Has(t, "DOUB")) return ColumnKind::kReal;
  if (Has(t, "DEC") || Has(t, "NUMERIC") || Has(t, "MONEY") || t == "CURRENCY") {
    return ColumnKind::kDecimal;
  }
  if (Has(t, "DATE") || Has(t, "TIME")) return ColumnKind::kDate;
  // No declared type is binary, as SQLite gives it BLOB affinity; any other unknown name is text.
  return t.empty() ? ColumnKind::kBinary : ColumnKind::kText;
}

Status ListTables(Database& database, std::vector<std::string>* tables) {
  // Cleared first so that a second call does not append to earlier results.
  tables->clear();
  return IsSqlite(database) ? SqliteTables(database, tables) : ServerTables(database, tables);
}

Status HasTable(Database& database, const std::string& table, bool* found) {
  std::vector<std::string> tables;
  Status status = ListTables(database, &tables);
  *found = status.ok() && std::find(tables.begin(), tables.end(), table) != tables.end();
  return status;
}

Status ListColumns(Database& database, const std::string& table,
                   std::vector<CatalogColumn>* columns) {
  columns->clear();
  return ListColumnsIn(database, "", table, columns);
}

Status ListColumnsIn(Database& database, const std::string& schema, const std::string& table,
                     std::vector<CatalogColumn>* columns) {
  columns->clear();
  // `schema` only matters on SQLite; servers always use their current schema.
  Status status = IsSqlite(database) ? SqliteColumns(database, schema, table, columns)
                                     : ServerColumns(database, table, columns);
  // Both catalogs return no rows for an unknown name, so an empty list is reported as a missing
  // table.
  if (status.ok() && columns->empty()) {
    return TableNotFoundError(table, database.dialect().name());
  }
  return status;
}

Status ListIndexes(Database& database, const std::string& table,
                   std::vector<CatalogIndex>* indexes) {
  indexes->clear();
  Status status;
  if (IsSqlite(database)) {
    status = SqliteIndexes(database, table, indexes);
  } else if (&database.dialect() == &PostgresDialect()) {
    status = PostgresIndexes(database, table, indexes);
  } else {
    status = SqlServerIndexes(database, table, indexes);
  }
  // Applied even after a failed query, to whatever rows arrived; one unnamed key drops the whole
  // index.
  std::erase_if(*indexes, [](const CatalogIndex& index) {
    return std::find(index.columns.begin(), index.columns.end(), "") != index.columns.end();
  });
  return status;
}

}  // namespace db
