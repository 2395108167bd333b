#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace db {

// What a column holds, as far as copying it to another engine needs to know.
enum class ColumnKind { kText, kInteger, kReal, kDecimal, kDate, kBoolean, kBinary };

// One column of a table as the engine's catalog describes it.
struct CatalogColumn {
  std::string name;
  std::string type_name;  // as declared, without its size: "NVARCHAR", "character varying"
  int size = 0;           // declared length of a text, precision of a decimal; 0 when none
  int scale = 0;          // decimal places of a decimal
  bool nullable = true;
  ColumnKind kind = ColumnKind::kText;
};

// One index of a table: its key columns in key order.
struct CatalogIndex {
  std::string name;
  bool unique = false;
  bool primary = false;  // the primary key (SQLite: an index made by a PRIMARY KEY constraint)
  std::vector<std::string> columns;
};

// The tables, columns and indexes of a connection: SQLite's schema table and pragmas, the
// information schema (and the system catalog for indexes) on PostgreSQL and SQL Server.
// Names are matched exactly as stored.

// The user tables (not views, not the engine's own), in creation order on SQLite (the main
// database, then temporary tables), by name on servers (the connection's default schema).
Status ListTables(Database& database, std::vector<std::string>* tables);
// Whether `table` is one of ListTables().
Status HasTable(Database& database, const std::string& table, bool* found);
// The columns in table order. A missing table fails with Status::kTableNotFound.
Status ListColumns(Database& database, const std::string& table,
                   std::vector<CatalogColumn>* columns);
// The same for the table of schema `schema` on SQLite ("temp" holds the temporary and virtual
// tables; empty: the first table of the name); a server's connection has one schema here.
Status ListColumnsIn(Database& database, const std::string& schema, const std::string& table,
                     std::vector<CatalogColumn>* columns);
// The indexes, by name; indexes on expressions are left out (they cannot be copied by columns).
Status ListIndexes(Database& database, const std::string& table,
                   std::vector<CatalogIndex>* indexes);

// The kind of a declared type name (SQLite's affinity rules, widened by the server type names).
ColumnKind KindOfTypeName(const std::string& type_name);

}  // namespace db
