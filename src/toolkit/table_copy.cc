/*
 * Copies a table's shape between two connections, which may use different engines. The source
 * catalog's column and index lists are turned into CREATE statements in the target's dialect. The
 * indexes are built on new_table, so CreateTableLike has to have created it first.
 */
#include "toolkit/table_copy.h"

#include <memory>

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
  // A failed index listing skips the loop and is returned as it is. The first failed CREATE INDEX
  // stops the rest, and the indexes made before it stay.
  for (const db::CatalogIndex& index : indexes) {
    if (!status.ok()) break;
    const std::string name = db::CopiedIndexName(target.dialect(), table, new_table, index.name);
    status = target.Execute(db::CreateIndexSql(target.dialect(), new_table, name, index));
  }
  return status;
}

}  // namespace toolkit
