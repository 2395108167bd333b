#include "toolkit/table_copy.h"

#include <memory>

#include "db/bulk_loader.h"
#include "db/catalog.h"
#include "db/ddl.h"

namespace toolkit {

db::Status CreateTableLike(db::Database& source, const std::string& table, db::Database& target,
                           const std::string& new_table) {
  std::vector<db::CatalogColumn> columns;
  db::Status status = db::ListColumns(source, table, &columns);
  if (!status.ok()) return status;
  std::string definitions;
  for (const db::CatalogColumn& column : columns) {
    definitions += (definitions.empty() ? "" : ", ") +
                   db::ColumnDefinitionSql(target.dialect(), source.dialect(), column);
  }
  return target.Execute("CREATE TABLE " + target.dialect().Quote(new_table) + " (" + definitions +
                        ")");
}

db::Status CopyIndexes(db::Database& source, const std::string& table, db::Database& target,
                       const std::string& new_table) {
  std::vector<db::CatalogIndex> indexes;
  db::Status status = db::ListIndexes(source, table, &indexes);
  for (const db::CatalogIndex& index : indexes) {
    if (!status.ok()) break;
    const std::string name = db::CopiedIndexName(target.dialect(), table, new_table, index.name);
    status = target.Execute(db::CreateIndexSql(target.dialect(), new_table, name, index));
  }
  return status;
}

namespace {

db::Status LoadRows(db::Recordset& rows, db::BulkLoader& loader) {
  std::vector<db::Value> row(static_cast<size_t>(rows.column_count()));
  db::Status status;
  while (status.ok() && !rows.eof()) {
    for (int i = 0; i < rows.column_count(); ++i) row[static_cast<size_t>(i)] = rows.field(i);
    status = loader.Add(row);
    if (status.ok()) status = rows.MoveNext();
  }
  return status.ok() ? loader.Flush() : status;
}

}  // namespace

db::Status CopyRows(db::Database& source, const std::string& table, const std::string& where,
                    const std::vector<db::Value>& params, db::Database& target,
                    const std::string& new_table, int64_t* rows) {
  std::vector<db::CatalogColumn> columns;
  db::Status status = db::ListColumns(source, table, &columns);
  if (!status.ok()) return status;
  std::vector<std::string> names;
  std::string select;
  for (const db::CatalogColumn& column : columns) {
    names.push_back(column.name);
    select += (select.empty() ? "" : ", ") + source.dialect().Quote(column.name);
  }
  std::unique_ptr<db::Recordset> cursor;
  status = source.Query("SELECT " + select + " FROM " + source.dialect().Quote(table) +
                            (where.empty() ? "" : " WHERE " + where),
                        params, &cursor);
  if (!status.ok()) return status;
  db::BulkLoader loader(target, target.dialect().Quote(new_table), names);
  status = target.Begin();
  if (!status.ok()) return status;
  status = LoadRows(*cursor, loader);
  if (!status.ok()) {
    target.Rollback();
    return status;
  }
  if (rows) *rows = loader.rows();
  return target.Commit();
}

}  // namespace toolkit
