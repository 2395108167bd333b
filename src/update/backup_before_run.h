#pragma once

#include "update/run_context.h"

namespace update {

// Takes the run's backup (when the run has a backup folder) before anything is written, and keeps
// the newest few. False when it fails: the message names the folder and the cause, and the run
// must stop before its first write.
bool BackUpBeforeWrites(RunContext& run);

}  // namespace update
