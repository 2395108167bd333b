#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "db/database.h"
#include "toolkit/progress.h"

namespace toolkit {

// The two files of an embedded pharmacy (host paths).
struct EmbeddedFiles {
  std::string main;   // datMain.mdb
  std::string refer;  // datRefer.mdb
};

// Where a backup goes and when it is taken. A backup is named from the date and time
// ("YYYYMMDDHHMMSS", with "-2", "-3" ... when a backup of that second exists already).
struct BackupRequest {
  std::string host_folder;    // the backup folder on this machine; made when missing
  std::string server_folder;  // the same folder as a server that writes its own backups sees it
  std::tm now{};
};

// What one backup holds, as ListBackups finds it.
struct BackupEntry {
  std::string name;       // the date-and-time name
  std::string host_path;  // the backup's folder (embedded store) or file (server)
  bool embedded = false;
};

// The backup name of a moment: "YYYYMMDDHHMMSS".
std::string BackupStamp(const std::tm& now);

// DBGoBackUp for the embedded store: a consistent copy of both files, taken while the store may be
// in use, into the folder <backup folder>/<stamp>/ (datMain.mdb and datRefer.mdb). The copy is
// written under "<stamp>.partial" and renamed when complete, so a stopped or killed backup never
// leaves a folder that looks like a backup. `made` receives the backup's host path.
db::Status DBGoBackUp(const EmbeddedFiles& files, const BackupRequest& request, Progress& progress,
                      std::string* made);

// DBGoBackUp for a server, through the connection's dialect: a server that writes its own backups
// (SQL Server) writes <server folder>\<stamp>.bak; otherwise the engine's dump program
// (PostgreSQL's pg_dump, the password in its environment) writes <backup folder>/<stamp>.dump,
// first under
// "<stamp>.dump.partial". A server with neither fails.
db::Status DBGoBackUp(db::Database& server, const db::DumpLogin& login,
                      const BackupRequest& request, Progress& progress, std::string* made);

// The complete backups in `host_folder`, oldest first; unfinished ones are skipped.
std::vector<BackupEntry> ListBackups(const std::string& host_folder);

// The file names of an embedded backup folder.
inline constexpr char kMainFile[] = "datMain.mdb";
inline constexpr char kReferFile[] = "datRefer.mdb";
inline constexpr char kPartialSuffix[] = ".partial";

}  // namespace toolkit
