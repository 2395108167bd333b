#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace db {

// The settings and checks of the SQLite files behind a connection made by OpenSqlite: their
// journal mode and synchronous level, the connection's automatic checkpoints, the files attached
// to it, the integrity check. The embedded store changes these for the length of a run and puts
// them back; on another engine every call fails (or reads nothing).
//
// `schema` names one attached database ("main", "temp" or an ATTACH name). A setting's value is
// checked against the names the engine knows before it goes into a statement: a value that came
// from a file (a resume note) can never make the statement do anything else.

// One database of the connection: its schema name and the host path of its file (empty for an
// in-memory or temporary one).
struct SqliteFile {
  std::string schema;
  std::string path;
};

// The databases of the connection in their order: main, temp, then every attached file.
Status ListSqliteFiles(Database& database, std::vector<SqliteFile>* files);
// The host path of the file behind `schema`; empty when unknown.
std::string SqliteFileOf(Database& database, const std::string& schema);

// The journal mode of `schema`'s file in lower case ("delete", "wal", …); empty when unreadable.
std::string JournalMode(Database& database, const std::string& schema);
// Asks `schema`'s file (empty: every file of the connection) to take journal mode `mode` (delete,
// truncate, persist, memory, wal or off, in any case) and returns the mode it has afterwards: the
// engine keeps the old one while another connection holds the file. Empty when `mode` is no
// journal mode or the statement fails.
std::string SetJournalMode(Database& database, const std::string& schema, const std::string& mode);

// The synchronous level of `schema`'s file as the engine states it (a number 0–3); empty when
// unreadable.
std::string SynchronousLevel(Database& database, const std::string& schema);
// Sets it: a number 0–3 or off, normal, full or extra (any case); any other value is refused.
Status SetSynchronousLevel(Database& database, const std::string& schema, const std::string& level);

// The connection's automatic checkpoint of a write-ahead log, in pages (0: none); empty when
// unreadable.
std::string AutoCheckpointPages(Database& database);
// Sets it to `pages`, a whole number of pages; any other value is refused.
Status SetAutoCheckpointPages(Database& database, const std::string& pages);

// The tables of `schema`'s file by name, leaving out the engine's own (sqlite_…). Reading them
// inside a transaction also starts its read of that file.
Status ListSqliteTables(Database& database, const std::string& schema,
                        std::vector<std::string>* tables);

// Writes the header of the connection's main file, so a file that OpenSqlite only named exists on
// disk from here on (the engine makes it at the first write).
Status WriteSqliteFileHeader(Database& database);

// Refuses every write on the connection from here on: a snapshot stays what it was loaded as.
Status MakeSqliteReadOnly(Database& database);

// Detaches the file attached as `schema`.
Status DetachSqliteFile(Database& database, const std::string& schema);

// Checks every page and index of the connection's main file: Ok when sound, else a damaged status
// (the engine's number for a malformed image) whose description carries the first finding.
Status CheckSqliteIntegrity(Database& database);

// Rebuilds every index of the main file and rewrites the file from its tables, which leaves out
// pages that no table or index reaches.
Status RebuildSqliteFile(Database& database);

}  // namespace db
