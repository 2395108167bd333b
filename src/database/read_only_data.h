#pragma once

#include <string>

#include "config/paths.h"
#include "platform/drive_map.h"

namespace database {

// Empty when the embedded store's main and reference files and their folder (where the engine
// keeps its journal and the temporary database is built) can be written. Otherwise the message
// that names the first read-only one, says "읽기 전용" and gives the system's reason. Files that
// are missing are left to the database step, which names them.
std::string ReadOnlyDataProblem(const config::Paths& paths, const platform::DriveMap& drives);

}  // namespace database
