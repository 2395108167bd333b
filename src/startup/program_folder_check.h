#pragma once

#include <string>

#include "platform/drive_map.h"

namespace startup {

// Empty when the program can write into its folder: the delivered file is moved out of it and
// Error.LOG is written there, so a folder that cannot be written would end the run with a record
// that cannot be kept either. Otherwise the message that names the folder (and Error.LOG when it
// is the file that cannot be written) with the system's reason.
std::string ProgramFolderProblem(const platform::DriveMap& drives,
                                 const std::string& program_folder);

}  // namespace startup
