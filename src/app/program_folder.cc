/*
 * Keeps the executable's folder only when its Windows form starts with C:; otherwise it uses the
 * suite folder.
 */
#include "app/program_folder.h"

namespace app {

std::string ProgramFolder(const platform::DriveMap& drives, const std::string& executable_folder) {
  const std::string windows = drives.ToWindows(executable_folder);
  if (windows.size() >= 2 && windows[0] == 'C' && windows[1] == ':') return windows;
  return kSuiteProgramFolder;
}

}  // namespace app
