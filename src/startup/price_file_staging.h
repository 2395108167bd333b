#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/drive_map.h"
#include "report/failure.h"

namespace startup {

enum class StagingResult { kStaged, kNoDeliveredFile, kFailed };

// Where the delivered file is staged from and to.
struct StagingPlace {
  const platform::DriveMap& drives;
  const platform::Clock& clock;
  std::string program_folder;  // where the pharmacy drops the file (Windows form)
  std::string update_folder;   // the update-file folder, without a trailing backslash
};

// Moves the delivered price file `심평원약.MDB` from the program folder into the update-file
// folder. Deletes the backups of earlier runs (every "심평원약*.MDB" there but the current file),
// renames the current file to "심평원약" + yyMMddHHmmss + ".MDB", then renames the delivered file
// into place when the folder lies on drive C:, else copies it and deletes the delivered file.
// Returns kNoDeliveredFile, touching nothing, when there is no delivered file, and kFailed with the
// particulars in `failure` when a file operation fails; no file is lost: a copy is written to a
// temporary name, synced and renamed into place before the delivered file is deleted, and no rename
// replaces an existing file.
StagingResult StagePriceFile(const StagingPlace& place, report::Failure* failure);

}  // namespace startup
