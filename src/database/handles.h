#pragma once

#include <memory>
#include <string>

#include "database/temp_database.h"
#include "db/database.h"

namespace database {

// Program-wide database paths and handles. Paths are in Windows form.
struct Handles {
  bool main_connected = false;
  std::string main_path;      // MAIN_DATABASE, NULs removed, trimmed
  std::string folder;         // folder of main_path
  std::string refer_path;     // folder + "\datRefer.mdb"
  std::string comp_path;      // folder + "\datComp.mdb"
  std::string temp_path;      // folder + "\datTemp.mdb"
  std::string edi_path;       // folder + "\datEDI.MDB"
  std::string report_folder;  // program folder + "\Report"
  std::string update_folder;  // folder of EDI_DATABASE

  std::unique_ptr<db::Database> main_db;          // embedded: datMain.mdb
  std::unique_ptr<TempDatabase> temp_db;          // embedded: datTemp.mdb; server: delivered file
  std::unique_ptr<db::Database> main_connection;  // server
};

}  // namespace database
