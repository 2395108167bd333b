#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"

struct sqlite3;

namespace db {

// Opens (or creates, when `create` is true) a SQLite database file. A file that is not a SQLite
// database fails with Status::kNotADatabase when first touched; Open() checks it at once.
Status OpenSqlite(const std::string& host_path, bool create, std::unique_ptr<Database>* out);
// The same with the first touch waiting at most `lock_wait_ms` for a lock another connection holds
// (a busy status after that); later calls wait as after OpenSqlite().
Status OpenSqlite(const std::string& host_path, bool create, int lock_wait_ms,
                  std::unique_ptr<Database>* out);

// A second connection to the files the SQLite connection `source` has attached, under the same
// schema names, and to the Access tables it has mounted (sharing their file's image in memory), so
// that the same qualified table names read the same tables; its own main database is empty, in
// memory. Made to read on another thread while `source` writes: it holds no transaction open
// between its statements.
Status OpenSqliteAlongside(Database& source, std::unique_ptr<Database>* out);
// The type each result column of the query `sql` is declared with, where the column is a table's
// column as it stands (empty for an expression). SQLite only: other engines fail.
Status DeclaredTypes(Database& database, const std::string& sql, std::vector<std::string>* out);
// The raw handle of a SQLite Database made by OpenSqlite (for ATTACH and virtual tables); null for
// other engines.
sqlite3* SqliteHandle(Database& database);

// Connects through unixODBC with a full connection string. The dialect follows SQL_DBMS_NAME.
Status OpenOdbc(const std::string& connection_string, std::unique_ptr<Database>* out);

// Registers the read-only virtual-table module "mdb" on a SQLite connection:
//   CREATE VIRTUAL TABLE temp.x USING mdb('<host path>', '<table name>')
// reads an Access table (Jet 3 text as CP949, Jet 4 as UCS-2) live through libmdb. Columns keep the
// Access names and types: TEXT/MEMO as text, BYTE/INT/LONG as integer, CURRENCY/SINGLE/DOUBLE as
// real, DATETIME as "YYYY-MM-DD HH:MM:SS" text, NULL as NULL; BINARY and OLE columns are declared
// BLOB and read as NULL (they have no text form). A file that is not an Access database
// fails with Status::kNotADatabase, a missing table with Status::kTableNotFound.
Status RegisterMdbModule(Database& sqlite_database);

// What kind of database a delivered file is, by its header.
enum class FileKind { kMissing, kAccess, kSqlite, kUnknown };
FileKind DetectFileKind(const std::string& host_path);

// Opens a delivered price file read-only as a database of its own: an in-memory SQLite database in
// which every table of the file can be queried under its own name (through "mdb" virtual tables for
// an Access file; through ATTACH ... mode=ro for a SQLite file). Fails with Status::kNotADatabase
// for anything else (missing file gives its own error number 3024, "file not found").
Status OpenDeliveredFile(const std::string& host_path, std::unique_ptr<Database>* out);

// Fails with Status::kNotADatabase, naming the table, when `table` of the SQLite schema `schema` is
// a view or a virtual table: reading it would run the query or the module of whoever made the file
// (a recursive view never ends). An ordinary table passes, and so does a name that is not there
// (reading it then fails as a missing table). The delivered file's tables are checked so before a
// run reads them; its triggers never run, as nothing writes to the file.
Status RequireOrdinaryTable(Database& sqlite_database, const std::string& schema,
                            const std::string& table);

}  // namespace db
