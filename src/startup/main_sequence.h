#pragma once

#include <string>

namespace startup {

struct Program;

// modMain's Main: the start-up sequence. Expects program.program_folder, drives, clock, ui and
// options set by the caller; sets system_ini_path and maker_name itself. Runs the checks, loads
// the settings, stages the delivered price file, opens the databases and serves the update window.
// Returns the exit status (kExitUpdated, kExitFailure, kExitCancelled); a ProgramEnd thrown
// anywhere inside ends the sequence and its status is returned, after the wait window and the
// single-instance lock are released.
int Main(Program& program);

}  // namespace startup
