#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"

namespace database {

// The two files of an embedded pharmacy, opened read-write.
struct EmbeddedPharmacy {
  std::unique_ptr<db::Database> main;  // datMain.mdb: 사용약품, 갱신정보 and the other tables
  std::unique_ptr<db::Database> refer;  // datRefer.mdb: DBF심평원약가 (the price master) and 상품
};

struct SchemaOptions {
  // Indexes that only speed things up (the update never relies on them).
  bool optional_indexes = true;
};

// The statements of a schema script: split at ";" that ends a line, "--" comment lines dropped.
std::vector<std::string> SplitStatements(const std::string& script);

// The embedded SQL for each store.
const char* SqliteMainSchema();
const char* SqliteReferSchema();
// The script for a server's dialect; null when schema/ has none for its engine.
const char* ServerSchema(const db::Dialect& dialect);

// Runs a schema script in one transaction; nothing is created when a statement fails.
db::Status RunSchema(db::Database& database, const std::string& script,
                     const SchemaOptions& options);

// Creates datMain.mdb and datRefer.mdb in `host_folder` (made when missing). Fails without touching
// anything when either file exists already; a failure half-way removes the files it created.
db::Status CreateEmbeddedPharmacy(const std::string& host_folder, const SchemaOptions& options,
                                  EmbeddedPharmacy* out);

// Creates the server tables on an open connection, choosing the script by its dialect.
db::Status CreateServerPharmacy(db::Database& server, const SchemaOptions& options);

}  // namespace database
