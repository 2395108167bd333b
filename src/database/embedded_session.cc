#include "database/embedded_session.h"

#include <memory>

#include "db/sqlite_files.h"

namespace database {

EmbeddedWriteSession::EmbeddedWriteSession(const std::unique_ptr<database::TempDatabase>& temp,
                                           db::Database* main_db, const JournalModes& remembered,
                                           const std::function<bool(const JournalModes&)>& note)
    : temp_(temp), main_db_(main_db) {
  if (!temp_) return;
  db::Database& database = temp_->db();
  if (database.in_transaction()) return;
  std::vector<db::SqliteFile> files;
  if (!db::ListSqliteFiles(database, &files).ok()) return;
  std::vector<Switched> planned;
  JournalModes own;
  for (const db::SqliteFile& file : files) {
    const std::string& schema = file.schema;
    // main is the run's own temporary database, temp its temporary tables.
    if (schema == "main" || schema == "temp") continue;
    Switched s{schema, db::JournalMode(database, schema), db::SynchronousLevel(database, schema)};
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
    // Without the note a killed run could not be undone: the file keeps its mode.
    if (!s.already_in_log && (!noted || db::SetJournalMode(database, s.schema, "wal") != "wal")) {
      continue;
    }
    db::SetSynchronousLevel(database, s.schema, "normal");
    switched_.push_back(std::move(s));
  }
  StartCheckpoints(database);
}

void EmbeddedWriteSession::StartCheckpoints(db::Database& database) {
  std::vector<std::string> files;
  for (const Switched& s : switched_) {
    std::string file = db::SqliteFileOf(database, s.schema);
    if (!file.empty()) files.push_back(std::move(file));
  }
  if (files.empty()) return;
  autocheckpoint_ = db::AutoCheckpointPages(database);
  db::SetAutoCheckpointPages(database, "0");
  checkpointer_ = std::make_unique<db::LogCheckpointer>(files);
}

EmbeddedWriteSession::~EmbeddedWriteSession() {
  checkpointer_.reset();  // its connections would keep the files from changing their mode
  if (!temp_) return;
  db::Database& database = temp_->db();
  if (!autocheckpoint_.empty()) db::SetAutoCheckpointPages(database, autocheckpoint_);
  if (database.in_transaction()) return;  // the mode cannot change inside a transaction
  for (const Switched& s : switched_) {
    if (!s.synchronous.empty()) db::SetSynchronousLevel(database, s.schema, s.synchronous);
    if (db::SetJournalMode(database, s.schema, s.journal_mode) != s.journal_mode) {
      ReturnMainDatabase(s.schema, s.journal_mode);
    }
  }
}

void EmbeddedWriteSession::ReturnMainDatabase(const std::string& schema, const std::string& mode) {
  if (main_db_ == nullptr || main_db_->in_transaction()) return;
  // Only the main database has a second connection here; any other file that did not switch back
  // is held by another program and keeps the log mode.
  db::Database& database = temp_->db();
  const std::string file = db::SqliteFileOf(database, schema);
  if (file.empty() || file != db::SqliteFileOf(*main_db_, "main")) return;
  if (!db::DetachSqliteFile(database, schema).ok()) return;
  db::SetJournalMode(*main_db_, "", mode);
}

}  // namespace database
