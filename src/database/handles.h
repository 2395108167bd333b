#pragma once

#include <memory>

#include "database/temp_database.h"
#include "db/database.h"

namespace database {

// The embedded store's connections while start-up opens them.
struct Handles {
  bool main_connected = false;
  std::unique_ptr<db::Database> main_db;  // datMain.mdb
  std::unique_ptr<TempDatabase> temp_db;  // datTemp.mdb with its links
};

}  // namespace database
