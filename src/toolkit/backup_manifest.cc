/*
 * Writes, reads and checks the text manifest that marks a backup complete. The text is a header
 * line, then for each file a tab-separated "file" line with its name, size and SHA-256, followed
 * by that file's "table" lines, then a closing "end" line. WriteManifest puts it in place through
 * a synced temporary file and a rename, so a reader sees either the whole manifest or none.
 * CheckManifest compares the files on disk with what ReadManifest parsed, and on a full check
 * computes fresh descriptions through DescribeFile. SyncPath serves both writing steps.
 */
#include "toolkit/backup_manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "db/catalog.h"
#include "db/engines.h"
#include "platform/file_digest.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "tx-store:manifest";
constexpr char kFirstLine[] = "tarnexa-backup-manifest 1";
constexpr char kLastLine[] = "end";

// Every failure here carries code -1 and this source tag, with the path named in the message.
db::Status Fail(const std::string& what) { return db::Status::Error(-1, what, kSource); }

db::Status SqliteTables(const std::string& path, std::vector<std::string>* tables) {
  std::unique_ptr<db::Database> file;
  db::Status s = db::OpenSqlite(path, /*create=*/false, &file);
  if (s.ok()) s = db::ListTables(*file, tables);
  // Sorted so that CheckManifest can binary_search the tables found.
  std::sort(tables->begin(), tables->end());
  return s;
}

// Example: a file "datMain.mdb" of 4096 bytes with two tables gives
// "file\tdatMain.mdb\t4096\t<sha>" followed by two "table\tdatMain.mdb\t<table>" lines.
// ReadManifest accepts each table line only after its own file's line.
std::string Text(const BackupManifest& manifest) {
  std::ostringstream out;
  out << kFirstLine << "\n";
  for (const ManifestFile& file : manifest.files) {
    out << "file\t" << file.name << "\t" << file.size << "\t" << file.sha256 << "\n";
    for (const std::string& table : file.tables)
      out << "table\t" << file.name << "\t" << table << "\n";
  }
  out << kLastLine << "\n";
  return out.str();
}

}  // namespace

int SyncPath(const std::string& path) {
  // Opened read-only so that a folder can be opened and synced too, which WriteManifest uses to
  // make its rename durable.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

db::Status DescribeFile(const std::string& folder, const std::string& name, bool sqlite,
                        ManifestFile* file) {
  const std::string path = (fs::path(folder) / name).string();
  file->name = name;
  std::error_code error;
  file->size = static_cast<int64_t>(fs::file_size(path, error));
  if (error) return Fail(path + ": " + error.message());
  const int digest = platform::FileSha256(path, &file->sha256);
  if (digest != 0) return Fail(path + ": " + std::strerror(digest));
  // Cleared so that a reused ManifestFile keeps no tables from before. A non-SQLite file leaves
  // the list empty, which CheckManifest reads as "not SQLite".
  file->tables.clear();
  if (!sqlite) return db::Status::Ok();
  db::Status s = SqliteTables(path, &file->tables);
  if (s.ok() && file->tables.empty()) s = Fail(path + ": the file holds no tables");
  return s;
}

db::Status WriteManifest(const std::string& path, const BackupManifest& manifest) {
  const std::string temporary = path + ".tmp";
  {
    // The block closes the stream before the sync, and checking the stream after close also
    // catches a failed final write.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << Text(manifest);
    out.close();
    if (!out) return Fail(temporary + ": cannot be written");
  }
  std::error_code error;
  // The data is synced before the rename, so the manifest never appears under its final name with
  // content still unwritten.
  if (int e = SyncPath(temporary); e != 0) return Fail(temporary + ": " + std::strerror(e));
  fs::rename(temporary, path, error);
  if (error) return Fail(path + ": " + error.message());
  // Syncs the folder so that the rename itself survives a crash; the result is not checked.
  SyncPath(fs::path(path).parent_path().string());
  return db::Status::Ok();
}

db::Status ReadManifest(const std::string& path, BackupManifest* manifest) {
  // Cleared first, so a failed read leaves no files from an earlier call.
  manifest->files.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path + ": no manifest; the backup is not complete");
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return Fail(path + ": not a backup manifest");
  bool ended = false;
  while (!ended && std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, name, value;
    std::getline(fields, kind, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, value, '\t');
    if (kind == kLastLine) {
      ended = true;
    } else if (kind == "file" && !name.empty()) {
      std::string sha;
      std::getline(fields, sha);
      // The size goes through atoll, so a non-numeric size reads as 0 and then fails the size
      // check against any non-empty file.
      manifest->files.push_back(ManifestFile{name, std::atoll(value.c_str()), sha, {}});
    } else if (kind == "table" && !manifest->files.empty() && manifest->files.back().name == name) {
      manifest->files.back().tables.push_back(value);
    } else {
      // Any other line fails the whole read, including a blank line or a table line that does not
      // follow its own file's line.
      return Fail(path + ": damaged manifest line '" + line + "'");
    }
  }
  // Lines after "end" are not read. A file without "end", or one that names no files, is taken as
  // cut short.
  if (!ended || manifest->files.empty()) return Fail(path + ": the manifest is cut short");
  return db::Status::Ok();
}

db::Status CheckManifest(const std::string& folder, const BackupManifest& manifest,
                         CheckDepth depth) {
  for (const ManifestFile& expected : manifest.files) {
    // A name with "/", or one equal to "..", would reach outside `folder`, so it is refused before
    // any path is built.
    if (expected.name.find('/') != std::string::npos || expected.name == "..") {
      return Fail(folder + ": the manifest names a file outside the backup: " + expected.name);
    }
    const std::string path = (fs::path(folder) / expected.name).string();
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return Fail(path + ": " + error.message());
    // Example: a manifest size of 4096 against 4000 bytes on disk fails with "4000 bytes, the
    // manifest says 4096".
    if (static_cast<int64_t>(size) != expected.size) {
      return Fail(path + ": " + std::to_string(size) + " bytes, the manifest says " +
                  std::to_string(expected.size));
    }
    if (depth == CheckDepth::kSizes) continue;
    ManifestFile found;
    // A file is treated as SQLite only when the manifest lists tables for it. The file may hold
    // more tables than those listed, but each listed one must be found.
    db::Status s = DescribeFile(folder, expected.name, !expected.tables.empty(), &found);
    if (!s.ok()) return s;
    if (found.sha256 != expected.sha256) return Fail(path + ": the checksum differs");
    for (const std::string& table : expected.tables) {
      if (!std::binary_search(found.tables.begin(), found.tables.end(), table)) {
        return Fail(path + ": the table " + table + " is missing");
      }
    }
  }
  return db::Status::Ok();
}

}  // namespace toolkit
