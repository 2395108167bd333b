#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"
#include "toolkit/progress.h"

namespace toolkit {

// Which rows of which table go where.
struct CopySpec {
  std::string source_table;          // table name on the source, unquoted
  std::string target_table;          // table name on the target, unquoted
  std::vector<std::string> columns;  // columns copied (same names on both sides); empty: all
  // The caller's own SQL after "FROM <table>" on the source, e.g. "WHERE 전표일자 BETWEEN ? AND ?";
  // its values go in `where_values`, bound to its "?" in order, never into the text.
  std::string where;
  std::vector<db::Value> where_values;
};

// Streams the rows of `copy` from `source` into `target` through the bulk loader. The copy is one
// transaction of the target (joined when the caller has one open), so it adds every row or none,
// as the single INSERT ... SELECT it stands for. `copied` receives the rows added.
db::Status CopyRows(db::Database& source, db::Database& target, const CopySpec& copy,
                    Progress& progress, int64_t* copied = nullptr);

// DBDataCopy_MDBTOMDB and DBDataCopy_MDBTOSQL: the rows of `old_table` in the file at
// `old_host_path` (an embedded store file, or an Access file read-only) into `new_table` on
// `target`. Embedded store files carry no password and Access files are read without one, so the
// password the callers pass has no role. `columns` is the column list ("a, b" or empty for all);
// a failure's message goes into `error_text` when given.
bool DBDataCopy_MDBTOMDB(db::Database& target, const std::string& old_table,
                         const std::string& new_table, const std::string& password,
                         const std::string& old_host_path, const std::string& columns = "",
                         const std::string& where = "", std::string* error_text = nullptr,
                         const std::vector<db::Value>& where_values = {});
bool DBDataCopy_MDBTOSQL(db::Database& target, const std::string& old_table,
                         const std::string& new_table, const std::string& access_host_path,
                         const std::string& password, const std::string& columns = "",
                         const std::string& where = "", std::string* error_text = nullptr,
                         const std::vector<db::Value>& where_values = {});

// DBDataCopy_SQLTOSQL: the rows of `old_table` in `database` on the server `server` (a host, or
// "host,port"), reached through the ODBC driver `driver` (empty: FreeTDS, as the main connection),
// into `new_table` on `target`.
bool DBDataCopy_SQLTOSQL(db::Database& target, const std::string& server,
                         const std::string& database, const std::string& user,
                         const std::string& password, const std::string& old_table,
                         const std::string& new_table, const std::string& columns = "",
                         const std::string& where = "", std::string* error_text = nullptr,
                         const std::string& driver = "",
                         const std::vector<db::Value>& where_values = {});

// The names of a column list "a, b ,c" (blanks around the names dropped; brackets removed).
std::vector<std::string> SplitColumnList(const std::string& columns);

}  // namespace toolkit
