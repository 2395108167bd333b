#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/status.h"

namespace db {

// Progress of a page copy: pages copied and pages in all. Returning false stops the copy, which
// then fails with kCopyStopped.
using PageProgress = std::function<bool(int64_t done, int64_t total)>;
inline constexpr int32_t kCopyStopped = 9;  // SQLite's "interrupted"

// Copies the SQLite files `sources` into the new files `targets` (same count) as they all stood at
// one moment, while other connections may read and write them: one connection holds a read
// transaction over every source for the whole copy and SQLite's online backup interface copies
// their pages. Writers of the sources wait for their lock (rollback journal) or go on (write-ahead
// log); the copies never mix two states. A target that exists fails the call; on failure the
// targets made so far are removed.
Status SnapshotSqliteFiles(const std::vector<std::string>& sources,
                           const std::vector<std::string>& targets, const PageProgress& progress);

// Replaces the contents of the SQLite file `live` with those of `backup` (checked first) in one
// write transaction of `live`: other connections see the old contents or the new, and a copy that
// is stopped or killed half-way leaves the old contents.
Status RestoreSqliteFile(const std::string& backup, const std::string& live,
                         const PageProgress& progress);

}  // namespace db
