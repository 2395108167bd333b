#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/drive_map.h"
#include "report/failure.h"

namespace startup {

enum class StagingResult { kStaged, kNoDeliveredFile, kRefused, kFailed };

// A delivered or staged file the checks before staging refused.
struct StagingRefusal {
  std::string file;       // Windows path, with its host path
  std::string problem;    // what is wrong, in Korean
  std::string set_aside;  // Windows path it was moved to; empty when it stays where it was
  std::string not_moved;  // why it could not be set aside, when it should have been
};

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
//
// Before anything is moved, the delivered file is checked (database::CheckBeforeStaging), and so is
// the staged file when there is no delivered file, since the run would take that up. A file that is
// not a price list is moved aside, never staged: to "심평원약.MDB.거부됨-" + yyMMddHHmmss in the
// update-file folder, and kRefused tells why in `refusal`; nothing else changes. A file the system
// will not read is refused where it is.
StagingResult StagePriceFile(const StagingPlace& place, report::Failure* failure,
                             StagingRefusal* refusal);

// The message (title "약가파일 확인") of a refusal: the file, its problem, where it now lies, and
// that a new download is needed.
std::string RefusalText(const StagingRefusal& refusal);

}  // namespace startup
