#pragma once

#include <string>

#include <memory>

#include "config/settings.h"
#include "database/database_context.h"
#include "database/store.h"
#include "db/database.h"

namespace database {

// The nine values the suite's server connection takes, in the order it takes them, plus the ODBC
// driver that replaces its inner working.
struct ServerConnectionValues {
  std::string server_name;  // Server_Name: "host" or SQL Server's "host,port"
  std::string database;     // DATABASE
  std::string user;         // Uid
  int option1 = 0;          // two options the component is given fixed values for
  std::string password;     // PSW
  int option2 = 1;
  int network = 0;          // 0 when NETWORK is numerically 0, else 1
  int cursor_location = 3;  // ADO's adUseServer (2) when CURSOR is "SERVER", else adUseClient (3)
  int kind_code = 1;        // 2 when 디비구분 is 1, else 1
  std::string driver;       // DB_DRIVER as odbcinst knows it; empty means FreeTDS
};

// The values from the settings; NULs are removed from (and stored back into) the settings read.
ServerConnectionValues ServerValuesFromSettings(config::Settings& settings);

// The ODBC connection string: Driver, Server and Port (split from "host,port"), Database, Uid, Pwd.
// A value holding ";", "{" or "}" is put in braces ("}" doubled), so no value can add a keyword.
// The options, network flag, cursor location and kind code have no ODBC keyword; ODBC cursors
// are chosen per statement by the db layer.
std::string ConnectionString(const ServerConnectionValues& values);

// Opens the server connection. A failed connect shows "데이타 베이스 연결 오류 입니다." and ends
// the program; null after an unexpected failure in building the connection (its message shown).
std::unique_ptr<db::Database> ConnectServer(const DatabaseContext& context,
                                            config::Settings& settings);

// The server store over a new main connection; a connection that fails has shown its messages and
// ends the program (report::ProgramEnd).
std::unique_ptr<Store> ConnectServerStore(const DatabaseContext& context,
                                          config::Settings& settings);

}  // namespace database
