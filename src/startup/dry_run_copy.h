#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "config/paths.h"
#include "config/settings.h"
#include "platform/drive_map.h"

namespace startup {

// A temporary folder holding copies of what a dry run would change: the embedded store's files,
// the delivered file, the claims dBASE file and the note of an unfinished run. Removed with the
// object, after the store that uses the copies has closed.
class DryRunCopy {
 public:
  DryRunCopy() = default;
  // Inline: the program object that holds a copy is also built by code that links no start-up.
  ~DryRunCopy() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  DryRunCopy(const DryRunCopy&) = delete;
  DryRunCopy& operator=(const DryRunCopy&) = delete;

  // Where the delivered file was copied from.
  enum class Delivered {
    kNone,         // neither the program folder nor the update-file folder holds one
    kFromProgram,  // the pharmacy's new file, as staging would move it
    kFromUpdates,  // the staged file of an unfinished run, which the run then judges
  };

  // Copies the data of `real` (the embedded store's files only when `embedded`) and points
  // `settings` at the copies: MAIN_DATABASE into the copy's data folder, EDI_DATABASE at its
  // update-file folder. False with the cause in `error` when a copy fails.
  bool Make(const config::Paths& real, bool embedded, const platform::DriveMap& drives,
            config::Settings* settings, std::string* error);

  Delivered delivered() const { return delivered_; }
  const std::string& host_folder() const { return folder_; }

 private:
  bool CopyStoreFiles(const config::Paths& real, const platform::DriveMap& drives,
                      std::string* error);
  bool CopyUpdateFiles(const config::Paths& real, const platform::DriveMap& drives,
                       std::string* error);

  std::string folder_;
  Delivered delivered_ = Delivered::kNone;
};

// The paths of the copy, from the settings that Make() pointed at it; the change reports, the
// backups and everything in the program folder stay where the real run keeps them.
config::Paths DryRunPaths(const config::Paths& real, config::Settings& copy_settings);

}  // namespace startup
