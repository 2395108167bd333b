#pragma once

#include <cstdint>
#include <string>

namespace config {

// The suite's settings as loaded from the system settings file by Setting_Config. Every field is a
// fixed-width text (padded with blanks to its width); consumers remove NUL characters and trim.
// The fields this program uses are named after their keys; the others are loaded for the shared
// modules only.
struct Settings {
  // [설정] 디비구분 and its numeric companion: 0 Access files (embedded store), else server.
  std::string 디비구분;
  int32_t database_kind = 0;
  // [PATH]
  std::string MAIN_DATABASE;
  std::string EDI_DATABASE;
  // [ODBC]
  std::string DATABASE;
  std::string DB_DRIVER;
  std::string DSN_Name;
  std::string PSW;
  std::string Server_Name;
  std::string Uid;
  std::string CURSOR;
  std::string NETWORK;
  // The rest of the keys, in reading order, are filled in by config/setting_config.
};

}  // namespace config
