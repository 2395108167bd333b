#pragma once

#include <string>

#include "startup/error_log.h"

namespace startup {

struct Program;

// A file operation of the staging that failed; carries the particulars for the error record.
struct FileOperationError {
  Failure failure;
};

enum class StagingResult { kStaged, kNoDeliveredFile };

// Moves the delivered price file `심평원약.MDB` from the program folder into the update-file folder
// `folder` (Windows form, used as a prefix: it must end with "\"). Deletes the backups of earlier
// runs (every "심평원약*.MDB" there but the current file), renames the current file to
// "심평원약" + yyMMddHHmmss + ".MDB", then renames the delivered file into place when the folder
// lies on drive C:, else copies it and deletes the delivered file. Returns kNoDeliveredFile,
// touching nothing, when there is no delivered file. Throws FileOperationError when a file
// operation fails; no file is lost: a copy is written to a temporary name, synced and renamed into
// place before the delivered file is deleted, and no rename replaces an existing file.
StagingResult StagePriceFile(Program& program, const std::string& folder);

}  // namespace startup
