#pragma once

#include <ctime>
#include <functional>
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
  enum class Kind {
    kEmbedded,      // a folder with the embedded store's two files
    kDump,          // a server's dump (<name>.dump)
    kServerTables,  // a server's tables in a local file (<name>.server.mdb), taken before a
                    // server restore or an update wrote them
  };
  std::string name;       // the date-and-time name
  std::string host_path;  // the backup's folder (embedded store) or file (server)
  Kind kind = Kind::kEmbedded;
  bool embedded = false;  // kind == kEmbedded
};

// True when `name` is a backup's name: "YYYYMMDDHHMMSS" or "YYYYMMDDHHMMSS-N". Anything else (a
// separator, "..", a drive, a suffix such as ".partial") names no backup, so a name is confined
// to the backup folder before anything is opened.
bool IsBackupName(const std::string& name);

// The backup name of a moment: "YYYYMMDDHHMMSS".
std::string BackupStamp(const std::tm& now);

// DBGoBackUp for the embedded store: a consistent copy of both files, taken while the store may be
// in use, into the folder <backup folder>/<stamp>/ (datMain.mdb, datRefer.mdb and the manifest,
// written last, with their sizes, checksums and tables). The copy is written under
// "<stamp>.partial" and renamed when complete, so a stopped or killed backup never leaves a folder
// that looks like a backup. `made` receives the backup's host path.
db::Status DBGoBackUp(const EmbeddedFiles& files, const BackupRequest& request, Progress& progress,
                      std::string* made);

// DBGoBackUp for a server, through the connection's dialect: a server that writes its own backups
// (SQL Server) writes <server folder>\<stamp>.bak; otherwise the engine's dump program
// (PostgreSQL's pg_dump, the password in its environment) writes <backup folder>/<stamp>.dump,
// first under "<stamp>.dump.partial", and its manifest <stamp>.dump.manifest last. A server with
// neither fails.
db::Status DBGoBackUp(db::Database& server, const db::DumpLogin& login,
                      const BackupRequest& request, Progress& progress, std::string* made);

// The complete backups in `host_folder`, oldest first: those whose manifest is there and whose
// files have the sizes it names. Unfinished backups that no running backup writes are removed
// first.
std::vector<BackupEntry> ListBackups(const std::string& host_folder);

// Removes the unfinished backups ("<name>.partial") of `host_folder` that no running backup
// writes (each writer holds a lock on "<name>.partial.lock" while it writes).
void RemoveUnfinishedBackups(const std::string& host_folder);

// Writes a single-file backup <folder>/<name><extension> (the name free for the moment `now`):
// `write` fills the file at the path it is given (the partial name, under the writer's lock); the
// file is then synced, renamed, and its manifest (size, checksum and, for a SQLite file, its
// tables) written last beside it. Nothing that looks complete is left when any step fails.
// `made` receives the backup's path.
db::Status WriteFileBackup(const std::string& folder, const std::tm& now,
                           const std::string& extension, bool sqlite,
                           const std::function<db::Status(const std::string& partial)>& write,
                           std::string* made);

// A free name of the moment in `folder` for a backup whose path is the name plus `extension`:
// one no backup (complete or not) uses yet.
std::string FreeBackupName(const std::string& folder, const std::tm& now,
                           const std::string& extension);

// The file names of an embedded backup folder.
inline constexpr char kMainFile[] = "datMain.mdb";
inline constexpr char kReferFile[] = "datRefer.mdb";
inline constexpr char kPartialSuffix[] = ".partial";
inline constexpr char kLockSuffix[] = ".lock";
inline constexpr char kDumpExtension[] = ".dump";
inline constexpr char kServerTablesExtension[] = ".server.mdb";

}  // namespace toolkit
