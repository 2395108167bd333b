#pragma once

namespace startup {
struct Program;
}

namespace database {

// Start-up step 14: server mode opens the server connection; the embedded store sets the paths,
// opens the main database (mainDataInit) and builds the temporary database (tempDataInit). Every
// failure shows its messages and ends the program (startup::ProgramEnd).
void OpenDatabases(startup::Program& program);

}  // namespace database
