/*
 * Loads the pharmacy's settings for the command-line tools. The fixed settings path is mapped
 * through the drive map, read by config::Setting_Config, and turned into config::Paths. With
 * create_settings, a missing file's folder is created and the file is checked for after loading.
 * Load failures are printed to stderr through TerminalReporter. DumpLoginOf splits a server name
 * into host and port.
 */
#include "staff/pharmacy_settings.h"

#include <filesystem>

#include <cstdio>

#include "config/setting_config.h"
#include "platform/files.h"

namespace staff {

namespace {

constexpr char kSettingsFile[] = "C:\\Tarnexa\\TX6SYS.INI";
constexpr char kProgramFolder[] = "C:\\Tarnexa\\SUBPRG";

// Failures while loading the settings go to the terminal; the command has no error log of its own.
class TerminalReporter : public report::ErrorReporter {
 public:
  // Prints "tx-store: tag: description" and reports the failure as recorded, so ShowUnrecorded has
  // nothing left to show.
  bool Log(const std::string& tag, const report::Failure& failure) override {
    std::fprintf(stderr, "tx-store: %s: %s\n", tag.c_str(), failure.description.c_str());
    return true;
  }
  void ShowUnrecorded() override {}
};

}  // namespace

// Both database paths go through the drive map, like the settings file.
toolkit::EmbeddedFiles Pharmacy::files() const {
  return {drives.ToHost(paths.main_database), drives.ToHost(paths.refer_database)};
}

std::string Pharmacy::BackupHostFolder() const { return drives.ToHost(paths.backup_folder); }

bool LoadPharmacy(Pharmacy* pharmacy, std::string* error, bool create_settings, bool* created) {
  pharmacy->drives = platform::DriveMap::FromEnvironment();
  // An empty result from ToHost is treated below as a missing settings file.
  const std::string ini = pharmacy->drives.ToHost(kSettingsFile);
  if (created != nullptr) *created = false;
  // Only the folder is created here; whether the file itself now exists is checked after
  // Setting_Config has run.
  if (!ini.empty() && create_settings && !platform::FileExists(ini)) {
    std::error_code failed;
    std::filesystem::create_directories(std::filesystem::path(ini).parent_path(), failed);
    if (failed) {
      *error = std::string("the folder of ") + kSettingsFile + " cannot be made (" + ini +
               "): " + failed.message();
      return false;
    }
    if (created != nullptr) *created = true;
  } else if (ini.empty() || !platform::FileExists(ini)) {
    *error = std::string("the suite's settings file ") + kSettingsFile + " was not found" +
             (ini.empty() ? "" : " (" + ini + ")");
    return false;
  }
  TerminalReporter reporter;
  config::Setting_Config(ini, kProgramFolder, pharmacy->settings, reporter);
  // The settings are reset before the second read, so nothing left over from the first pass mixes
  // with the values in the new file.
  if (created != nullptr && *created) {
    // The defaults just written are the settings from now on.
    pharmacy->settings = config::Settings();
    config::Setting_Config(ini, kProgramFolder, pharmacy->settings, reporter);
  }
  pharmacy->paths = config::Paths::From(pharmacy->settings, kProgramFolder);
  if (created != nullptr && *created && !platform::FileExists(ini)) {
    *error = std::string("the settings file ") + kSettingsFile + " cannot be written (" + ini + ")";
    return false;
  }
  return true;
}

db::DumpLogin DumpLoginOf(const std::string& server_name, const std::string& database,
                          const std::string& user, const std::string& password) {
  // Without a comma the whole name is the host and the port stays empty. "srv,1433" gives host
  // "srv" and port "1433"; only the first comma splits.
  db::DumpLogin login{server_name, "", database, user, password};
  const size_t comma = server_name.find(',');
  if (comma != std::string::npos) {
    login.host = server_name.substr(0, comma);
    login.port = server_name.substr(comma + 1);
  }
  return login;
}

}  // namespace staff
