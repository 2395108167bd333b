#include "database/embedded_session.h"

#include <memory>

namespace database {

namespace {

// The one value a PRAGMA answers, as text; empty when it fails.
std::string PragmaValue(db::Database& database, const std::string& sql) {
  std::unique_ptr<db::Recordset> rows;
  if (!database.Query(sql, &rows).ok() || rows->eof()) return "";
  return rows->field(0).AsText();
}

// The file behind an attached schema of `database`; empty when unknown.
std::string FileOf(db::Database& database, const std::string& schema) {
  std::unique_ptr<db::Recordset> list;
  if (!database.Query("PRAGMA database_list", &list).ok()) return "";
  for (; !list->eof(); list->MoveNext()) {
    if (list->field(1).AsText() == schema) return list->field(2).AsText();
  }
  return "";
}

}  // namespace

EmbeddedWriteSession::EmbeddedWriteSession(const std::unique_ptr<database::TempDatabase>& temp,
                                           db::Database* main_db, const JournalModes& remembered,
                                           const std::function<bool(const JournalModes&)>& note)
    : temp_(temp), main_db_(main_db) {
  if (!temp_) return;
  db::Database& database = temp_->db();
  if (database.in_transaction()) return;
  std::vector<std::string> schemas;
  {
    std::unique_ptr<db::Recordset> list;
    if (!database.Query("PRAGMA database_list", &list).ok()) return;
    for (; !list->eof(); list->MoveNext()) {
      const std::string name = list->field(1).AsText();
      // main is the run's own temporary database, temp its temporary tables.
      if (name != "main" && name != "temp") schemas.push_back(name);
    }
  }
  std::vector<Switched> planned;
  JournalModes own;
  for (const std::string& schema : schemas) {
    const std::string pragma = "PRAGMA " + database.dialect().Quote(schema) + ".";
    Switched s{schema, PragmaValue(database, pragma + "journal_mode"),
               PragmaValue(database, pragma + "synchronous")};
    auto noted = remembered.find(schema);
    if (s.journal_mode == "wal" && noted != remembered.end() && noted->second != "wal" &&
        !noted->second.empty()) {
      s.journal_mode = noted->second;
      s.already_in_log = true;
    } else if (s.journal_mode.empty() || s.journal_mode == "wal" || s.journal_mode == "memory" ||
               s.journal_mode == "off") {
      continue;  // the pharmacy's own choice, left alone
    }
    own[schema] = s.journal_mode;
    planned.push_back(std::move(s));
  }
  const bool noted = !own.empty() && note(own);
  for (Switched& s : planned) {
    const std::string pragma = "PRAGMA " + database.dialect().Quote(s.schema) + ".";
    // Without the note a killed run could not be undone: the file keeps its mode.
    if (!s.already_in_log &&
        (!noted || PragmaValue(database, pragma + "journal_mode = WAL") != "wal")) {
      continue;
    }
    database.Execute(pragma + "synchronous = NORMAL");
    switched_.push_back(std::move(s));
  }
  StartCheckpoints(database);
}

void EmbeddedWriteSession::StartCheckpoints(db::Database& database) {
  std::vector<std::string> files;
  for (const Switched& s : switched_) {
    std::string file = FileOf(database, s.schema);
    if (!file.empty()) files.push_back(std::move(file));
  }
  if (files.empty()) return;
  autocheckpoint_ = PragmaValue(database, "PRAGMA wal_autocheckpoint");
  database.Execute("PRAGMA wal_autocheckpoint = 0");
  checkpointer_ = std::make_unique<db::LogCheckpointer>(files);
}

EmbeddedWriteSession::~EmbeddedWriteSession() {
  checkpointer_.reset();  // its connections would keep the files from changing their mode
  if (!temp_) return;
  db::Database& database = temp_->db();
  if (!autocheckpoint_.empty()) database.Execute("PRAGMA wal_autocheckpoint = " + autocheckpoint_);
  if (database.in_transaction()) return;  // the mode cannot change inside a transaction
  for (const Switched& s : switched_) {
    const std::string pragma = "PRAGMA " + database.dialect().Quote(s.schema) + ".";
    if (!s.synchronous.empty()) database.Execute(pragma + "synchronous = " + s.synchronous);
    if (PragmaValue(database, pragma + "journal_mode = " + s.journal_mode) != s.journal_mode) {
      ReturnMainDatabase(s.schema, s.journal_mode);
    }
  }
}

void EmbeddedWriteSession::ReturnMainDatabase(const std::string& schema, const std::string& mode) {
  if (main_db_ == nullptr || main_db_->in_transaction()) return;
  // Only the main database has a second connection here; any other file that did not switch back
  // is held by another program and keeps the log mode.
  db::Database& database = temp_->db();
  const std::string file = FileOf(database, schema);
  if (file.empty() || file != FileOf(*main_db_, "main")) return;
  if (!database.Execute("DETACH DATABASE " + database.dialect().Quote(schema)).ok()) return;
  PragmaValue(*main_db_, "PRAGMA journal_mode = " + mode);
}

}  // namespace database
