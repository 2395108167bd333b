#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "database/store.h"
#include "db/database.h"
#include "toolkit/backup.h"

namespace update {

// Where the update's own backups go and what they copy.
struct RunBackupPlan {
  std::string host_folder;  // the run backups' folder; empty: the run makes no backup
  // The embedded store's two files; empty for a server, whose affected tables are copied instead.
  toolkit::EmbeddedFiles files;
};

// How many run backups are kept; older ones are removed once a new one is complete.
inline constexpr int kRunBackupsKept = 3;

// The server tables a run writes, which its backup holds.
const std::vector<std::string>& ServerBackupTables();

// The suffix of a server run backup: an embedded store file "<stamp>.server.mdb" holding the
// server's affected tables.
inline constexpr const auto& kServerBackupSuffix = toolkit::kServerTablesExtension;

// Makes the backup of `plan` at `now`: for the embedded store a consistent copy of its two files
// (a folder <stamp>/), for a server its affected tables copied into a local file
// <stamp>.server.mdb. Nothing that looks complete is left when it fails. `made` receives the path.
db::Status MakeRunBackup(db::Database& store_db, const RunBackupPlan& plan, const std::tm& now,
                         std::string* made);

// Puts the tables of the server run backup `file_host_path` back on `server` in one transaction:
// each table emptied and refilled from the file; on a failure nothing changes.
db::Status RestoreServerRunBackup(const std::string& file_host_path, db::Database& server);

// The complete run backups of `host_folder` (names made from the date and time), oldest first.
std::vector<std::string> ListRunBackups(const std::string& host_folder);

// Removes all but the newest `keep` run backups of `host_folder`.
void RemoveOldRunBackups(const std::string& host_folder, int keep);

}  // namespace update
