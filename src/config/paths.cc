/*
 * Derives every file and folder the update uses from three settings and the program folder. Log
 * and report paths hang off the program folder. The database files sit beside MAIN_DATABASE. The
 * delivered file, the claims file and the server notes sit in the EDI_DATABASE folder, with the
 * change reports and the fallback backup folder one level above it.
 */
#include "config/paths.h"

#include <algorithm>

namespace config {

namespace {

constexpr char kPendingNote[] = "\\약가갱신미완료.txt";
constexpr char kAppliedFiles[] = "\\약가파일적용기록.txt";

std::string WithoutTrailingBackslash(std::string folder) {
  // Removes at most one trailing backslash.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

}  // namespace

// Removes NUL characters from the setting itself, so the caller's Settings changes too, then trims
// blanks: " C:\Data\main.mdb" with a trailing NUL gives "C:\Data\main.mdb", and a setting of only
// blanks gives an empty string.
std::string CleanSetting(std::string& setting) {
  setting.erase(std::remove(setting.begin(), setting.end(), '\0'), setting.end());
  const char* kBlanks = " \t\r\n";
  size_t first = setting.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  size_t last = setting.find_last_not_of(kBlanks);
  return setting.substr(first, last - first + 1);
}

// Returns the text before the last backslash, or an empty string when there is none, so
// C:\Data\main.mdb gives C:\Data.
std::string FolderOf(const std::string& windows_path) {
  size_t slash = windows_path.rfind('\\');
  return slash == std::string::npos ? std::string() : windows_path.substr(0, slash);
}

Paths Paths::From(Settings& settings, const std::string& program_folder) {
  Paths p;
  p.program_folder = program_folder;
  p.error_log = program_folder + "\\Error.LOG";
  p.report_folder = program_folder + "\\Report";
  p.main_database = CleanSetting(settings.MAIN_DATABASE);
  p.database_folder = FolderOf(p.main_database);
  p.refer_database = p.database_folder + "\\datRefer.mdb";
  p.comp_database = p.database_folder + "\\datComp.mdb";
  p.temp_database = p.database_folder + "\\datTemp.mdb";
  p.edi_database = p.database_folder + "\\datEDI.MDB";
  p.backup_folder = WithoutTrailingBackslash(CleanSetting(settings.BACKUP_DATABASE));
  p.update_folder = WithoutTrailingBackslash(CleanSetting(settings.EDI_DATABASE));
  p.delivered_file = p.update_folder + "\\" + kDeliveredFileName;
  p.change_report_folder = FolderOf(p.update_folder) + "\\약가변동";
  // Without a BACKUP_DATABASE setting, run backups go in the folder above the update folder.
  p.run_backup_folder =
      (p.backup_folder.empty() ? FolderOf(p.update_folder) : p.backup_folder) + "\\약가갱신전";
  p.claims_dbf = p.update_folder + "\\심평원약.dbf";
  p.pending_note_embedded = p.database_folder + kPendingNote;
  p.pending_note_server = p.update_folder + kPendingNote;
  p.applied_files_embedded = p.database_folder + kAppliedFiles;
  p.applied_files_server = p.update_folder + kAppliedFiles;
  return p;
}

}  // namespace config
