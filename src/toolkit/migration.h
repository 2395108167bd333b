#pragma once

#include <string>
#include <vector>

#include "db/database.h"
#include "toolkit/backup.h"
#include "toolkit/progress.h"
#include "toolkit/table_checksum.h"

namespace toolkit {

// One table moved, with the counts and checksums compared.
struct MovedTable {
  std::string source;  // the embedded store's name
  std::string target;  // the server's name
  TableSum source_sum, target_sum;
};

// The server's name of an embedded store table: the price master is stored as DBF심평원약가 in
// datRefer.mdb and as DBF심평원약 on a server; every other table keeps its name.
std::string ServerTableName(const std::string& embedded_name);

// Moves the embedded pharmacy `files` onto `server`: creates the pharmacy tables from the schema
// when the server has none (tables that exist must all be empty), copies every table of both
// files, then compares each table's row count and checksum on both sides. All of it is one
// transaction of the server, committed only when every table compares equal, so a failure, a stop
// or a killed process leaves the server as it was. The files are read in one read transaction,
// as they stood at one moment. `moved` receives the tables compared, also on a mismatch.
db::Status MoveToServer(const EmbeddedFiles& files, db::Database& server, Progress& progress,
                        std::vector<MovedTable>* moved);

}  // namespace toolkit
