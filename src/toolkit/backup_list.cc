// The backups of a folder: which are complete (their manifest checks out), and the removal of
// those a killed backup left unfinished.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/file_lock.h"
#include "toolkit/backup.h"
#include "toolkit/backup_manifest.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

// True when `text` ends with `end`. The size check keeps the start index of the compare from
// wrapping when `end` is longer than `text`.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<stamp>" before "<stamp>-2" before "<stamp>-10".
std::pair<std::string, int> Order(const std::string& name) {
  // Index 15 is the first digit after the "-" of "<stamp>-N", so "<stamp>-10" (17 characters)
  // gives 10. A bare 14-character stamp counts as 1 and sorts before its "-2". The 14-digit stamps
  // compare as strings in time order.
  const int sequence = name.size() > 15 ? std::atoi(name.c_str() + 15) : 1;
  return {name.substr(0, 14), sequence};
}

// The entry `path` as a complete backup, when it is one.
bool Complete(const fs::directory_entry& entry, BackupEntry* backup) {
  const fs::path& path = entry.path();
  const std::string file = path.filename().string();
  std::error_code error;
  std::string manifest_path;
  if (entry.is_directory(error) && IsBackupName(file)) {
    backup->kind = BackupEntry::Kind::kEmbedded;
    backup->name = file;
    manifest_path = (path / kManifestName).string();
  } else if (EndsWith(file, kDumpExtension) || EndsWith(file, kServerTablesExtension)) {
    const bool dump = EndsWith(file, kDumpExtension);
    backup->kind = dump ? BackupEntry::Kind::kDump : BackupEntry::Kind::kServerTables;
    backup->name = file.substr(
        0, file.size() - std::string(dump ? kDumpExtension : kServerTablesExtension).size());
    if (!IsBackupName(backup->name) || !entry.is_regular_file(error)) return false;
    manifest_path = path.string() + kManifestSuffix;
  } else {
    return false;
  }
  BackupManifest manifest;
  // The folder that the manifest's file names are resolved in: the backup folder itself, or the
  // folder that holds a single-file backup.
  const std::string folder =
      backup->kind == BackupEntry::Kind::kEmbedded ? path.string() : path.parent_path().string();
  if (!ReadManifest(manifest_path, &manifest).ok()) return false;
  if (backup->kind == BackupEntry::Kind::kEmbedded) {
    // The embedded store's pair, both named, or it is no backup of it.
    int named = 0;
    for (const ManifestFile& f : manifest.files)
      named += f.name == kMainFile || f.name == kReferFile;
    if (named != 2) return false;
  } else if (manifest.files.size() != 1 || manifest.files[0].name != file) {
    return false;
  }
  backup->host_path = path.string();
  backup->embedded = backup->kind == BackupEntry::Kind::kEmbedded;
  // Only sizes are checked here, which keeps listing cheap; checksums and tables are left to a
  // kFull check.
  return CheckManifest(folder, manifest, CheckDepth::kSizes).ok();
}

}  // namespace

bool IsBackupName(const std::string& name) {
  // Full match only: 14 digits, optionally followed by "-" and 1 to 6 digits without a leading
  // zero, so "-0", "-01" and any extra character fail. The regex is built once, on the first call.
  static const std::regex kName("[0-9]{14}(-[1-9][0-9]{0,5})?");
  return std::regex_match(name, kName);
}

void RemoveUnfinishedBackups(const std::string& host_folder) {
  std::error_code error;
  std::vector<fs::path> unfinished;
  for (const fs::directory_entry& entry : fs::directory_iterator(host_folder, error)) {
    const std::string name = entry.path().filename().string();
    // "<name>.partial", "<name>.dump.partial", "<name>.server.mdb.partial", and a writer's lock
    // left without its partial backup by a kill in between.
    if (!IsBackupName(name.substr(0, name.find('.')))) continue;
    if (EndsWith(name, kPartialSuffix)) {
      unfinished.push_back(entry.path());
    } else if (EndsWith(name, std::string(kPartialSuffix) + kLockSuffix)) {
      const size_t partial_end = name.size() - std::string(kLockSuffix).size();
      unfinished.push_back(entry.path().parent_path() / name.substr(0, partial_end));
    }
  }
  // A partial and its lock queue the same path, so sorting and dropping duplicates handles each
  // path once.
  std::sort(unfinished.begin(), unfinished.end());
  unfinished.erase(std::unique(unfinished.begin(), unfinished.end()), unfinished.end());
  for (const fs::path& partial : unfinished) {
    // Taking the writer's lock shows whether a backup is still writing. When this call gets the
    // lock, the partial file or folder is removed and then the lock file, with errors ignored.
    const platform::FileLock writing(partial.string() + kLockSuffix);
    if (!writing.held()) continue;  // a running backup writes it
    fs::remove_all(partial, error);
    fs::remove(writing.path(), error);
  }
}

std::vector<BackupEntry> ListBackups(const std::string& host_folder) {
  // Unfinished backups are cleared first, and then each directory entry is tested. A missing
  // folder yields an empty list, because the iterator's error ends the loop.
  RemoveUnfinishedBackups(host_folder);
  std::vector<BackupEntry> out;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(host_folder, error)) {
    BackupEntry backup;
    if (Complete(entry, &backup)) out.push_back(backup);
  }
  // Directory order is unspecified, so the entries are sorted by stamp and then by sequence
  // number.
  std::sort(out.begin(), out.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return Order(a.name) < Order(b.name);
  });
  return out;
}

}  // namespace toolkit
