/*
 * Guards a move to a server against text that would not fit. It checks every server text column
 * that has a positive size and also exists in the source table. One query per column asks the
 * source for any row whose value is longer than that size. The first such row ends the check with
 * an error naming the row and both lengths. Columns of other kinds or of unknown size are skipped.
 */
#include "toolkit/migration_fit.h"

#include <memory>
#include <vector>

#include "db/catalog.h"

namespace toolkit {

namespace {

constexpr char kSource[] = "tx-store";

bool HasColumn(const std::vector<db::CatalogColumn>& columns, const std::string& name) {
  for (const db::CatalogColumn& column : columns) {
    if (column.name == name) return true;
  }
  return false;
}

}  // namespace

db::Status CheckValuesFit(db::Database& source, const std::string& table, db::Database& server,
                          const std::string& target) {
  std::vector<db::CatalogColumn> server_columns, source_columns;
  db::Status s = db::ListColumns(server, target, &server_columns);
  if (s.ok()) s = db::ListColumns(source, table, &source_columns);
  if (!s.ok()) return s;
  const db::Dialect& d = source.dialect();
  const bool has_code = HasColumn(source_columns, "상품코드");
  // A row without a product code is named by its place in the stored order.
  const std::string row_key = has_code               ? d.Quote("상품코드")
                              : d.has_stored_order() ? d.StoredOrderKey(d.Quote(table))
                                                     : "NULL";
  for (const db::CatalogColumn& column : server_columns) {
    if (column.kind != db::ColumnKind::kText || column.size <= 0 ||
        !HasColumn(source_columns, column.name)) {
      continue;
    }
    std::unique_ptr<db::Recordset> rows;
    s = source.Query("SELECT " + row_key + ", length(" + d.Quote(column.name) + ") FROM " +
                         d.Quote(table) + " WHERE length(" + d.Quote(column.name) + ") > ?" +
                         d.LimitSuffix(1),
                     {column.size}, &rows);
    if (!s.ok()) return s;
    if (rows->eof()) continue;
    const std::string row =
        has_code ? "상품코드 " + rows->field(0).AsText() : "row " + rows->field(0).AsText();
    return db::Status::Error(-1,
                             "table " + table + ", " + row + ", column " + column.name + ": " +
                                 rows->field(1).AsText() +
                                 " characters, the server's column holds " +
                                 std::to_string(column.size) + "; nothing was copied",
                             kSource);
  }
  return db::Status::Ok();
}

}  // namespace toolkit
