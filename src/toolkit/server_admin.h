#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace toolkit {

// Server administration of Kvo_Ado. Each operation runs as statements on the connection in the
// form of its dialect (nothing is written to a shared folder, and no password goes on a command
// line). The texts the operations return:
inline constexpr char kDone[] = "성공";
inline constexpr char kFailed[] = "실패";
inline constexpr char kSingleModeFailed[] = "싱글모드 작업실패";
inline constexpr char kMultiModeFailed[] = "멀티모드 작업실패";
// Where the server has no such operation.
inline constexpr char kNotOnThisServer[] = "이 서버에서는 지원하지 않는 작업";

// How one administration statement went.
enum class AdminOutcome { kDone, kFailed, kNotOnThisServer };
AdminOutcome RunAdmin(db::Database& connection, db::AdminOperation op, const std::string& database,
                      const std::string& argument = "", db::Status* failure = nullptr);

// Attaches the database `name` from its data file `data_path` (a path on the server).
std::string DBSqlATTACH(db::Database& connection, const std::string& name,
                        const std::string& data_path);
// Detaches the database `name`.
std::string DBSqlDeTTACH(db::Database& connection, const std::string& name);
// Renames `current` to `new_name`: single-user mode, the rename, multi-user mode again (under the
// name the database has then, the new one after a rename that went through). A server without a
// single-user mode renames directly. A failed return to multi-user mode is told before a failed
// rename, as it leaves the database closed to the pharmacy's other counters.
std::string DBSqlDataReName(db::Database& connection, const std::string& current,
                            const std::string& new_name);
// Single-user mode on or off; false when it failed or the server has none (`not_on_server`).
bool DBSqlSingleMode(db::Database& connection, const std::string& name, bool on,
                     bool* not_on_server = nullptr);
// Gives free space back to the system, leaving `free_percent` percent free where the server takes
// such a value.
std::string DBSQL데이터축소(db::Database& connection, const std::string& name,
                            int free_percent = 10);
// The names of the server's databases (of the files attached, for the embedded store).
bool DBSQL_DBName(db::Database& connection, std::vector<std::string>* names,
                  std::string* result_text = nullptr);

}  // namespace toolkit
