#include "toolkit/embedded_restore.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "toolkit/backup_manifest.h"
#include "toolkit/progress.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "tx-store:restore";

using Pairs = std::vector<std::pair<std::string, std::string>>;  // staged copy, live file

db::Status Fail(const std::string& what) { return db::Status::Error(-1, what, kSource); }

std::string JournalOf(const EmbeddedFiles& live) {
  return (fs::path(live.main).parent_path() / kRestoreJournal).string();
}

Pairs PairsOf(const EmbeddedFiles& live) {
  return {{live.main + kStagedSuffix, live.main}, {live.refer + kStagedSuffix, live.refer}};
}

void SyncFolderOf(const std::string& path) { SyncPath(fs::path(path).parent_path().string()); }

db::Status WriteJournal(const std::string& journal, const Pairs& pairs) {
  const std::string temporary = journal + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& [staged, live] : pairs) out << staged << "\t" << live << "\n";
    out << "end\n";
    if (!out.flush()) return Fail(temporary + ": cannot be written");
  }
  if (SyncPath(temporary) != 0) return Fail(temporary + ": cannot be synced");
  std::error_code error;
  fs::rename(temporary, journal, error);
  if (error) return Fail(journal + ": " + error.message());
  SyncFolderOf(journal);
  return db::Status::Ok();
}

// The pairs of a complete journal; a journal cut short was never written (it is renamed into
// place whole), so it is treated as none.
bool ReadJournal(const std::string& journal, Pairs* pairs) {
  std::ifstream in(journal, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "end") return !pairs->empty();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    pairs->emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return false;
}

// Renames every staged copy over its live file; when `recovering`, a copy that is gone was renamed
// before the interruption. A live file's leftover rollback journal or write-ahead log belongs to
// the old contents and would be played into the new ones: it goes first.
db::Status Swap(const Pairs& pairs, bool recovering, const std::function<bool(RestoreStep)>& at) {
  std::error_code error;
  for (const auto& [staged, live] : pairs) {
    at(&staged == &pairs.front().first ? RestoreStep::kBeforeSwap : RestoreStep::kBetweenSwaps);
    if (!fs::exists(staged, error)) {
      if (recovering) continue;
      return Fail(staged + ": the staged copy is gone");
    }
    for (const char* side : {"-journal", "-wal", "-shm"}) fs::remove(live + side, error);
    fs::rename(staged, live, error);
    if (error) return Fail(live + ": " + error.message());
    SyncFolderOf(live);
  }
  return db::Status::Ok();
}

void RemoveStaged(const Pairs& pairs) {
  std::error_code ignored;
  for (const auto& pair : pairs) fs::remove(pair.first, ignored);
}

db::Status Stage(const std::string& backup_folder, const Pairs& pairs,
                 const BackupManifest& manifest, const std::function<bool(RestoreStep)>& go_on) {
  for (const auto& [staged, live] : pairs) {
    const RestoreStep step =
        &staged == &pairs.front().first ? RestoreStep::kCopyMain : RestoreStep::kCopyRefer;
    if (!go_on(step)) return db::Status::Error(kStopped, "stopped", kSource);
    const std::string name = fs::path(live).filename().string();
    const int copied =
        platform::CopyFileNoReplace((fs::path(backup_folder) / name).string(), staged);
    if (copied != 0) return Fail(staged + ": " + std::strerror(copied));
  }
  // The staged copies are what will be swapped in: each is checked as the backup was.
  for (const auto& [staged, live] : pairs) {
    BackupManifest one;
    for (const ManifestFile& file : manifest.files) {
      if (file.name == fs::path(live).filename().string()) one.files.push_back(file);
    }
    if (one.files.size() != 1) {
      return Fail(backup_folder + ": the manifest does not name " + live);
    }
    one.files[0].name = fs::path(staged).filename().string();
    db::Status s = CheckManifest(fs::path(staged).parent_path().string(), one, CheckDepth::kFull);
    if (!s.ok()) return s;
  }
  return db::Status::Ok();
}

}  // namespace

db::Status RestoreEmbedded(const std::string& backup_folder, const EmbeddedFiles& live,
                           const std::function<bool(RestoreStep)>& go_on) {
  BackupManifest manifest;
  db::Status s = ReadManifest((fs::path(backup_folder) / kManifestName).string(), &manifest);
  if (s.ok()) s = CheckManifest(backup_folder, manifest, CheckDepth::kFull);
  if (!s.ok()) return s;
  const Pairs pairs = PairsOf(live);
  RemoveStaged(pairs);
  s = Stage(backup_folder, pairs, manifest, go_on);
  if (s.ok() && !go_on(RestoreStep::kBeforeJournal))
    s = db::Status::Error(kStopped, "stopped", kSource);
  if (s.ok()) s = WriteJournal(JournalOf(live), pairs);
  if (!s.ok()) {
    RemoveStaged(pairs);
    return s;
  }
  // From here on the restore is finished whatever happens; a kill is finished by the next command.
  s = Swap(pairs, /*recovering=*/false, go_on);
  if (!s.ok()) return s;
  std::error_code error;
  fs::remove(JournalOf(live), error);
  SyncFolderOf(JournalOf(live));
  return db::Status::Ok();
}

db::Status RecoverInterruptedRestore(const EmbeddedFiles& live, RestoreRecovery* recovery) {
  *recovery = RestoreRecovery::kNothing;
  const std::string journal = JournalOf(live);
  std::error_code error;
  fs::remove(journal + ".tmp", error);
  Pairs pairs;
  if (ReadJournal(journal, &pairs)) {
    db::Status s = Swap(pairs, /*recovering=*/true, [](RestoreStep) { return true; });
    if (!s.ok()) return s;
    fs::remove(journal, error);
    SyncFolderOf(journal);
    *recovery = RestoreRecovery::kFinished;
    return db::Status::Ok();
  }
  fs::remove(journal, error);
  bool staged = false;
  for (const auto& pair : PairsOf(live)) staged = staged || fs::exists(pair.first, error);
  if (staged) {
    RemoveStaged(PairsOf(live));
    *recovery = RestoreRecovery::kUndone;
  }
  return db::Status::Ok();
}

}  // namespace toolkit
