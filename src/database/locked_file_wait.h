#pragma once

#include <string>

#include "database/database_context.h"
#include "db/status.h"

namespace database {

// Waits while another program holds the embedded store file at `windows_path` locked so that it
// cannot even be read, as a batch of the update run waits: the wait is shown in the wait window
// second by second, up to context.lock_wait_ms, and `resume_text` is put back once the file can be
// read. Returns the last attempt's status: ok once the file
// could be read, busy when the wait ran out; any other failure is left to the connection that
// follows, which reports it.
db::Status WaitWhileFileLocked(const DatabaseContext& context, const std::string& windows_path,
                               const std::string& resume_text);

// The one box of a file that stayed locked: the file, the wait, and what to do; then the program
// ends (ProgramEnd). The engine's record goes to Error.LOG without a box of its own.
[[noreturn]] void EndLocked(const DatabaseContext& context, const std::string& windows_path,
                            const db::Status& status);

}  // namespace database
