#pragma once

#include <string>

#include "config/paths.h"
#include "config/settings.h"
#include "db/database.h"
#include "platform/drive_map.h"
#include "toolkit/backup.h"

namespace staff {

// The pharmacy as the program sees it: the suite's settings file C:\Tarnexa\TX6SYS.INI read
// through the drive map, and the paths made from it.
struct Pharmacy {
  platform::DriveMap drives;
  config::Settings settings;
  config::Paths paths;

  bool embedded() const { return settings.database_kind == 0; }
  toolkit::EmbeddedFiles files() const;
  std::string BackupHostFolder() const;
};

// Loads the settings; false (with the reason in `error`) when the settings file is missing. With
// `create_settings`, a missing settings file is made with the suite's defaults instead (as the
// drug price update does at its start) and `*created` tells so.
bool LoadPharmacy(Pharmacy* pharmacy, std::string* error, bool create_settings = false,
                  bool* created = nullptr);

// The values that reach the server of the settings' [ODBC] section.
db::DumpLogin DumpLoginOf(const std::string& server_name, const std::string& database,
                          const std::string& user, const std::string& password);

}  // namespace staff
