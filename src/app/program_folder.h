#pragma once

#include <string>

#include "platform/drive_map.h"

namespace app {

// The suite's program folder, where an installed program keeps Error.LOG and receives the
// delivered file.
inline constexpr char kSuiteProgramFolder[] = "C:\\Tarnexa\\SUBPRG";

// The program folder in Windows form for an executable in `executable_folder` (a host path).
// A program run from the suite's tree (a folder under drive C:) uses its own folder. An installed
// program (/usr/bin and the like) can neither write Error.LOG there nor receive the delivered
// file, so it uses the suite's program folder under drive C:.
std::string ProgramFolder(const platform::DriveMap& drives, const std::string& executable_folder);

}  // namespace app
