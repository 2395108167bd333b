/*
 * Runs database administration through the connection's dialect. RunAdmin asks whether the dialect
 * supports the operation, has it build the statement with bound parameters, and executes it. The
 * result is done, failed or not on this server. The string-returning commands map that outcome to
 * its text constant. Rename wraps the change in single-user mode, and the name listing runs a
 * query instead of executing a statement.
 */
#include "toolkit/server_admin.h"

#include <memory>

namespace toolkit {

namespace {

std::string Text(AdminOutcome outcome) {
  switch (outcome) {
    case AdminOutcome::kDone:
      return kDone;
    case AdminOutcome::kFailed:
      return kFailed;
    case AdminOutcome::kNotOnThisServer:
      return kNotOnThisServer;
  }
  // Reached only by a value outside the enumeration.
  return kFailed;
}

}  // namespace

AdminOutcome RunAdmin(db::Database& connection, db::AdminOperation op, const std::string& database,
                      const std::string& argument, db::Status* failure) {
  if (!connection.dialect().administers(op)) return AdminOutcome::kNotOnThisServer;
  const db::BoundSql statement = connection.dialect().AdminStatement(op, database, argument);
  const db::Status status = connection.Execute(statement.sql, statement.params);
  // Written only when the statement ran; an unsupported operation leaves *failure as it was.
  if (failure != nullptr) *failure = status;
  return status.ok() ? AdminOutcome::kDone : AdminOutcome::kFailed;
}

std::string DBSqlATTACH(db::Database& connection, const std::string& name,
                        const std::string& data_path) {
  return Text(RunAdmin(connection, db::AdminOperation::kAttach, name, data_path));
}

std::string DBSqlDeTTACH(db::Database& connection, const std::string& name) {
  return Text(RunAdmin(connection, db::AdminOperation::kDetach, name));
}

bool DBSqlSingleMode(db::Database& connection, const std::string& name, bool on,
                     bool* not_on_server) {
  const AdminOutcome outcome = RunAdmin(
      connection, on ? db::AdminOperation::kSingleUser : db::AdminOperation::kMultiUser, name);
  if (not_on_server != nullptr) *not_on_server = outcome == AdminOutcome::kNotOnThisServer;
  return outcome == AdminOutcome::kDone;
}

// Single-user mode is taken first, and a server without that operation renames without it.
// Afterwards, multi-user mode is set on whichever name the database now has: "B" after renaming
// "A" to "B", or "A" if the rename failed. A failed restore reports kMultiModeFailed instead of
// the rename's outcome.
std::string DBSqlDataReName(db::Database& connection, const std::string& current,
                            const std::string& new_name) {
  bool no_single_mode = false;
  const bool single = DBSqlSingleMode(connection, current, true, &no_single_mode);
  if (!single && !no_single_mode) return kSingleModeFailed;
  const AdminOutcome renamed = RunAdmin(connection, db::AdminOperation::kRename, current, new_name);
  if (single) {
    const std::string now_named = renamed == AdminOutcome::kDone ? new_name : current;
    if (!DBSqlSingleMode(connection, now_named, false)) return kMultiModeFailed;
  }
  return Text(renamed);
}

std::string DBSQL데이터축소(db::Database& connection, const std::string& name, int free_percent) {
  // The percentage is passed as decimal text, for example 10 as "10".
  return Text(
      RunAdmin(connection, db::AdminOperation::kShrink, name, std::to_string(free_percent)));
}

bool DBSQL_DBName(db::Database& connection, std::vector<std::string>* names,
                  std::string* result_text) {
  if (!connection.dialect().administers(db::AdminOperation::kList)) return false;
  const db::BoundSql statement =
      connection.dialect().AdminStatement(db::AdminOperation::kList, "", "");
  std::unique_ptr<db::Recordset> rows;
  if (!connection.Query(statement.sql, statement.params, &rows).ok()) return false;
  // The list is cleared only after the query succeeded, so a false return leaves `names`
  // untouched. The first column of each row is the name.
  names->clear();
  for (; !rows->eof(); rows->MoveNext()) names->push_back(rows->field(0).AsText());
  if (result_text != nullptr) {
    result_text->clear();
    for (const std::string& name : *names) *result_text += (result_text->empty() ? "" : ",") + name;
  }
  return true;
}

}  // namespace toolkit
