#pragma once

#include <string>

#include "database/store.h"

namespace startup {

// Whether the price file already staged in the update-file folder may serve a run that finds no
// delivered file in the program folder. A run that ended before its update (closed, a database or
// standard-code failure, killed) has used the file up without applying it; the next run takes it
// up again instead of asking for a download the pharmacist already made.
struct StagedFileCheck {
  bool usable = false;
  std::string notice_date;  // the file's 고시적용일, when it could be read
  std::string reason;       // why it cannot serve (a line for the user), when not usable
};

// The staged file at `staged_host_path` (its Windows form `staged_path` for the texts) serves when
// a resume note of a killed run lies at `pending_note_host_path`, or when 갱신정보 holds no run
// record for its notice date. A file without a readable notice date never serves.
StagedFileCheck CheckStagedFile(database::Store& store, const std::string& staged_host_path,
                                const std::string& staged_path,
                                const std::string& pending_note_host_path);

}  // namespace startup
