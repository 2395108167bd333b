#pragma once

#include "database/database_context.h"
#include "database/handles.h"

namespace database {

// The embedded store's start-up procedures (modDataInit), opening the connections into `data`.
// Paths come from context.paths; every message, record and exit is the program's own.

// Opens the main database. Returns true when it is open; otherwise shows its messages and ends
// the program (ProgramEnd).
bool mainDataInit(const DatabaseContext& context, Handles& data);
// Opens the main database into data.main_db; on failure writes an error record and returns false.
bool mainDataConnect(const DatabaseContext& context, Handles& data);

// Builds and opens the temporary database; false after its message (the caller deletes the file).
bool tempDataInit(const DatabaseContext& context, Handles& data);
// Creates datTemp.mdb with its five links in one transaction; false after a failure that a repair
// of the reference database did not cure (rolled back, the handle released).
bool tempDataCreate(const DatabaseContext& context, Handles& data);
// Reopens datTemp.mdb into data.temp_db and re-establishes its links from the catalog.
bool tempDataConnect(const DatabaseContext& context, Handles& data);
// The text-field preparation of the temporary database's local tables; false at the first table
// that cannot be read.
bool PrepareTextFields(Handles& data);

}  // namespace database
