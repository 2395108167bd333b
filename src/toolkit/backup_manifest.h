#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/status.h"

namespace toolkit {

// One file of a backup as its manifest records it.
struct ManifestFile {
  std::string name;                 // bare file name, beside the manifest
  int64_t size = 0;                 // bytes
  std::string sha256;               // 64 lower-case hex digits
  std::vector<std::string> tables;  // the tables a SQLite file must hold; empty for other files
};

// What a complete backup holds. A backup is written under a temporary name and its manifest is
// written last (through a synced temporary file), so a backup with a manifest that checks out is
// complete, and one without is not a backup at all.
struct BackupManifest {
  std::vector<ManifestFile> files;
};

// The manifest of a backup folder (an embedded store's two files) and of a single-file backup
// (beside the file, its name plus this suffix).
inline constexpr char kManifestName[] = "backup.manifest";
inline constexpr char kManifestSuffix[] = ".manifest";

// Describes the file `folder`/`name`: its size and checksum, and with `sqlite` the tables it holds
// (a SQLite file without tables fails: it is no pharmacy's file).
db::Status DescribeFile(const std::string& folder, const std::string& name, bool sqlite,
                        ManifestFile* file);

// Writes the manifest at `path` through a synced temporary file beside it, then syncs the folder.
db::Status WriteManifest(const std::string& path, const BackupManifest& manifest);
// Reads the manifest at `path`; a missing, cut-short or foreign file fails.
db::Status ReadManifest(const std::string& path, BackupManifest* manifest);

// How far CheckManifest looks: sizes only (cheap, for listing), or also the checksums and the
// tables each SQLite file holds (before a restore).
enum class CheckDepth { kSizes, kFull };

// Checks the files of `manifest` in `folder` against it; the failure names the file and what is
// wrong.
db::Status CheckManifest(const std::string& folder, const BackupManifest& manifest,
                         CheckDepth depth);

// Makes the data of the file (or folder) at `path` durable: fsync. Returns 0 or an errno value.
int SyncPath(const std::string& path);

}  // namespace toolkit
