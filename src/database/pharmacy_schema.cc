/*
 * Splits schema scripts into statements and runs them in one transaction, either to create the two
 * SQLite files of an embedded pharmacy or to create the tables on a server connection.
 */
#include "database/pharmacy_schema.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "database/schema_sql.h"
#include "db/engines.h"

namespace database {
namespace {

constexpr char kSource[] = "pharmacy store";

// The match is case-sensitive and must sit at the very start; only CREATE INDEX statements can be
// skipped.
bool IsOptional(const std::string& statement) { return statement.rfind("CREATE INDEX", 0) == 0; }

std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

db::Status OpenNewFile(const std::filesystem::path& path, const std::string& script,
                       const SchemaOptions& options, std::unique_ptr<db::Database>* out) {
  db::Status status = db::OpenSqlite(path.string(), true, out);
  if (status.ok()) status = RunSchema(**out, script, options);
  return status;
}

}  // namespace

std::vector<std::string> SplitStatements(const std::string& script) {
  std::vector<std::string> statements;
  std::istringstream lines(script);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    const std::string trimmed = Trim(line);
    // Only whole lines that start with "--" are dropped; a "--" after code stays inside the
    // statement.
    if (trimmed.empty() || trimmed.rfind("--", 0) == 0) continue;
    // The line is kept untrimmed, so indentation inside a statement is preserved.
    current += line + "\n";
    // A ';' splits only at the end of a line; one in the middle of a line stays in the statement.
    if (trimmed.back() == ';') {
      // Trimming before and after removing ';' turns "x ;" into "x".
      current = Trim(current);
      current.pop_back();  // the ";"
      statements.push_back(Trim(current));
      current.clear();
    }
  }
  // Text after the last ';' still becomes a final statement.
  if (!Trim(current).empty()) statements.push_back(Trim(current));
  return statements;
}

const char* SqliteMainSchema() { return schema_sql::kSqliteMain; }
const char* SqliteReferSchema() { return schema_sql::kSqliteRefer; }

const char* ServerSchema(const db::Dialect& dialect) {
  const std::string script = dialect.schema_script();
  if (script == "postgresql") return schema_sql::kPostgreSql;
  if (script == "sqlserver") return schema_sql::kSqlServer;
  return nullptr;
}

db::Status RunSchema(db::Database& database, const std::string& script,
                     const SchemaOptions& options) {
  // Everything runs in one transaction, so a failing statement leaves nothing created.
  db::Status status = database.Begin();
  if (!status.ok()) return status;
  for (const std::string& statement : SplitStatements(script)) {
    if (!options.optional_indexes && IsOptional(statement)) continue;
    status = database.Execute(statement);
    if (!status.ok()) {
      // The rollback's own status is ignored; the failing statement's status is returned.
      database.Rollback();
      return status;
    }
  }
  return database.Commit();
}

db::Status CreateEmbeddedPharmacy(const std::string& host_folder, const SchemaOptions& options,
                                  EmbeddedPharmacy* out) {
  namespace fs = std::filesystem;
  const fs::path folder(host_folder);
  const fs::path main_path = folder / "datMain.mdb";
  const fs::path refer_path = folder / "datRefer.mdb";
  std::error_code error;
  // Both files are checked before anything is created, so an existing file is never opened or
  // changed.
  for (const fs::path& path : {main_path, refer_path}) {
    if (fs::exists(path, error)) {
      return db::Status::Error(-1, path.string() + " exists already; not overwritten", kSource);
    }
  }
  fs::create_directories(folder, error);
  if (error) {
    return db::Status::Error(error.value(), host_folder + ": " + error.message(), kSource);
  }

  EmbeddedPharmacy pharmacy;
  db::Status status = OpenNewFile(main_path, SqliteMainSchema(), options, &pharmacy.main);
  if (status.ok()) status = OpenNewFile(refer_path, SqliteReferSchema(), options, &pharmacy.refer);
  if (!status.ok()) {
    // Assigning an empty pharmacy destroys both handles, which closes the files before they are
    // removed.
    pharmacy = EmbeddedPharmacy();  // close before removing
    // Errors are ignored here, so the status returned is the one from creating the files.
    fs::remove(main_path, error);
    fs::remove(refer_path, error);
    return status;
  }
  *out = std::move(pharmacy);
  return db::Status::Ok();
}

db::Status CreateServerPharmacy(db::Database& server, const SchemaOptions& options) {
  const char* script = ServerSchema(server.dialect());
  if (script == nullptr) {
    return db::Status::Error(-1, "no schema for a " + server.dialect().name() + " server", kSource);
  }
  return RunSchema(server, script, options);
}

}  // namespace database
