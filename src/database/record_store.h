#pragma once

#include <memory>

#include "config/settings.h"
#include "database/database_context.h"
#include "database/store.h"

namespace database {

// The pharmacy's tables for a program that works on records only (no delivered price file): the
// server connection, or the main database opened as start-up opens it with the main and reference
// databases attached to a connection of their own (in memory, so the update run's datTemp.mdb is
// never touched). Every failure shows its messages and ends the program (report::ProgramEnd), as
// start-up's opening does.
std::unique_ptr<Store> OpenRecordStore(const DatabaseContext& context, config::Settings& settings);

}  // namespace database
