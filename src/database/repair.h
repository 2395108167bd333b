#pragma once

#include <string>

#include "db/status.h"

namespace database {

// The embedded store's RepairDatabase: checks a SQLite file and, when the check finds damage,
// rebuilds its indexes and the file (REINDEX, VACUUM) and checks again. A sound file is left
// untouched byte for byte. Fails when the file cannot be opened as a database at all or is still
// damaged afterwards.
db::Status RepairDatabase(const std::string& host_path);

// Whether a failure of staging is one that a repair of the reference database may cure: the file
// is not recognised (3343), a table is not found (3078), or SQLite reports the file damaged.
bool RepairMayHelp(const db::Status& status);

}  // namespace database
