#include "db/sqlite_files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace db {

namespace {

constexpr char kSource[] = "SQLite";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool OneOf(const std::string& value, std::initializer_list<const char*> names) {
  const std::string lower = Lower(value);
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return lower == name; });
}

bool IsWholeNumber(const std::string& text) {
  // At most nine digits, so 999999999 is the largest page count accepted and it stays within a
  // 32-bit int.
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Status Refused(const std::string& what, const std::string& value) {
  return Status::Error(SQLITE_MISUSE, "not a " + what + ": " + value, kSource);
}

// "PRAGMA <schema>.<name>", or the unqualified pragma for an empty schema.
std::string Pragma(const Database& database, const std::string& schema, const std::string& name) {
  return "PRAGMA " + (schema.empty() ? "" : database.dialect().Quote(schema) + ".") + name;
}

// The one value a pragma answers, as text; empty when it fails or answers nothing.
std::string ValueOf(Database& database, const std::string& sql) {
  std::unique_ptr<Recordset> rows;
  if (!database.Query(sql, &rows).ok() || rows->eof()) return "";
  return rows->field(0).AsText();
}

}  // namespace

Status ListSqliteFiles(Database& database, std::vector<SqliteFile>* files) {
  files->clear();
  std::unique_ptr<Recordset> list;
  Status status = database.Query("PRAGMA database_list", &list);
  for (; status.ok() && !list->eof(); status = list->MoveNext()) {
    files->push_back({list->field(1).AsText(), list->field(2).AsText()});
  }
  return status;
}

std::string SqliteFileOf(Database& database, const std::string& schema) {
  std::vector<SqliteFile> files;
  if (!ListSqliteFiles(database, &files).ok()) return "";
  for (const SqliteFile& file : files) {
    // Returns empty both when the schema is not attached and when the listing fails.
    if (file.schema == schema) return file.path;
  }
  return "";
}

std::string JournalMode(Database& database, const std::string& schema) {
  return Lower(ValueOf(database, Pragma(database, schema, "journal_mode")));
}

std::string SetJournalMode(Database& database, const std::string& schema, const std::string& mode) {
  if (!OneOf(mode, {"delete", "truncate", "persist", "memory", "wal", "off"})) return "";
  return Lower(ValueOf(database, Pragma(database, schema, "journal_mode = " + Lower(mode))));
}

std::string SynchronousLevel(Database& database, const std::string& schema) {
  return ValueOf(database, Pragma(database, schema, "synchronous"));
}

Status SetSynchronousLevel(Database& database, const std::string& schema,
                           const std::string& level) {
  // Accepts the numbers 0 to 3 or the names, in any case, and sends the lowercased form.
  if (!OneOf(level, {"0", "1", "2", "3", "off", "normal", "full", "extra"})) {
    return Refused("synchronous level", level);
  }
  return database.Execute(Pragma(database, schema, "synchronous = " + Lower(level)));
}

std::string AutoCheckpointPages(Database& database) {
  // A setting of the connection, not of one schema, so there is no schema argument.
  return ValueOf(database, "PRAGMA wal_autocheckpoint");
}

Status SetAutoCheckpointPages(Database& database, const std::string& pages) {
  if (!IsWholeNumber(pages)) return Refused("page count", pages);
  return database.Execute("PRAGMA wal_autocheckpoint = " + pages);
}

Status ListSqliteTables(Database& database, const std::string& schema,
                        std::vector<std::string>* tables) {
  tables->clear();
  std::unique_ptr<Recordset> rows;
  Status status = database.Query(
      "SELECT name FROM " + database.dialect().Quote(schema) +
          ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
          "ORDER BY name",
      &rows);
  for (; status.ok() && !rows->eof(); status = rows->MoveNext()) {
    tables->push_back(rows->field(0).AsText());
  }
  return status;
}

Status WriteSqliteFileHeader(Database& database) {
  return database.Execute("PRAGMA user_version = 1");
}

Status MakeSqliteReadOnly(Database& database) { return database.Execute("PRAGMA query_only = 1"); }

Status DetachSqliteFile(Database& database, const std::string& schema) {
  return database.Execute("DETACH DATABASE " + database.dialect().Quote(schema));
}

Status CheckSqliteIntegrity(Database& database) {
  std::unique_ptr<Recordset> rows;
  Status status = database.Query("PRAGMA integrity_check", &rows);
  if (!status.ok()) return status;
  // An empty answer counts as damage too; only a first row that reads exactly ok passes.
  const std::string verdict = rows->eof() ? std::string() : rows->field(0).AsText();
  if (verdict == "ok") return Status::Ok();
  return Status::Damaged(SQLITE_CORRUPT, "database disk image is malformed: " + verdict, kSource);
}

Status RebuildSqliteFile(Database& database) {
  Status status = database.Execute("REINDEX");
  // VACUUM runs only after REINDEX succeeded; the first failure is returned.
  return status.ok() ? database.Execute("VACUUM") : status;
}

}  // namespace db
