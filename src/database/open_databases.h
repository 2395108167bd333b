#pragma once

#include <memory>

#include "config/settings.h"
#include "database/database_context.h"
#include "database/store.h"

namespace database {

// Start-up step 14: server mode opens the server connection; the embedded store opens the main
// database (mainDataInit) and builds the temporary database (tempDataInit). Every failure shows its
// messages and ends the program (report::ProgramEnd).
std::unique_ptr<Store> OpenDatabases(const DatabaseContext& context, config::Settings& settings);

}  // namespace database
