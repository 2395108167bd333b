#pragma once

namespace startup {
struct Program;
}

namespace database {

// The embedded store's start-up procedures (modDataInit). Paths are the Windows-form values of
// program.data; every message, record and exit is the program's own.

// Sets the paths from the settings and opens the main database. Returns true when it is open;
// otherwise shows its messages, unloads the wait window and ends the program (ProgramEnd).
bool mainDataInit(startup::Program& program);
// Opens the main database into program.data.main_db; on failure writes an error record and
// returns false.
bool mainDataConnect(startup::Program& program);

// Builds and opens the temporary database; false after its message (the caller deletes the file).
bool tempDataInit(startup::Program& program);
// Creates datTemp.mdb with its five links in one transaction; false after a failure that a repair
// of the reference database did not cure (rolled back, the handle released).
bool tempDataCreate(startup::Program& program);
// Reopens datTemp.mdb into program.data.temp_db and re-establishes its links from the catalog.
bool tempDataConnect(startup::Program& program);
// The text-field preparation of the temporary database's local tables; false at the first table
// that cannot be read.
bool PrepareTextFields(startup::Program& program);

}  // namespace database
