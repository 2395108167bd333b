#pragma once

#include <string>

#include "config/settings.h"

namespace config {

// Removes every NUL character from a fixed-width setting, stores the result back into it and
// returns a trimmed copy (blanks, tabs and line ends at either end removed). The one way a setting
// is cleaned before use.
std::string CleanSetting(std::string& setting);

// Everything before the last backslash of a Windows path; "" when it has none.
std::string FolderOf(const std::string& windows_path);

// Every path the program derives from the settings, in Windows form, made once. The host form of
// each comes from the drive map.
struct Paths {
  std::string program_folder;  // the executable's folder, e.g. C:\Tarnexa\SUBPRG
  std::string error_log;       // program folder + "\Error.LOG"
  std::string report_folder;   // program folder + "\Report"
  // The run's change reports: beside the update-file folder, "<its parent>\약가변동".
  std::string change_report_folder;
  std::string main_database;    // MAIN_DATABASE, cleaned
  std::string database_folder;  // folder of the main database
  std::string refer_database;   // database folder + "\datRefer.mdb"
  std::string comp_database;    // database folder + "\datComp.mdb"
  std::string temp_database;    // database folder + "\datTemp.mdb"
  std::string edi_database;     // database folder + "\datEDI.MDB"
  std::string backup_folder;    // BACKUP_DATABASE, cleaned, without a trailing backslash
  // The backups the update makes before it writes, kept apart from the staff's own: a subfolder
  // "약가갱신전" of the backup folder, or beside the change reports when no backup folder is set.
  std::string run_backup_folder;
  // The update-file folder: EDI_DATABASE, cleaned, without its trailing backslash (a value written
  // without one names the folder all the same).
  std::string update_folder;
  std::string delivered_file;  // update-file folder + "\심평원약.MDB"
  std::string claims_dbf;      // update-file folder + "\심평원약.dbf", the claims dBASE file
  // The note of an update that has not finished synchronising: beside the databases in the
  // embedded store, in the update-file folder on a server (which has no database folder).
  std::string pending_note_embedded;
  std::string pending_note_server;
  // The content digests of the delivered files whose runs completed, beside the pending note.
  std::string applied_files_embedded;
  std::string applied_files_server;

  // The paths of `settings` (whose path fields are cleaned in place, as every reader does).
  static Paths From(Settings& settings, const std::string& program_folder);
};

// The name of the delivered price file, as the pharmacy receives it.
inline constexpr char kDeliveredFileName[] = "심평원약.MDB";

}  // namespace config
