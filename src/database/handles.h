#pragma once

#include <memory>
#include <string>

#include "database/temp_database.h"
#include "db/database.h"

namespace database {

// The embedded store's connections while start-up opens them.
struct Handles {
  bool main_connected = false;
  std::unique_ptr<db::Database> main_db;  // datMain.mdb
  std::unique_ptr<TempDatabase> temp_db;  // datTemp.mdb with its links
  // The file behind the last failure of a procedure and its cause, one line for the user after
  // the procedure's own message ("" when none was noted).
  std::string failure_detail;
};

}  // namespace database
