#pragma once

#include <string>
#include <vector>

#include "staff/pharmacy_settings.h"
#include "staff/store_commands.h"

namespace staff {

// Lists the tables of a data source, or the columns of `table` when one is named. The source is an
// embedded store or Access file (.mdb, .accdb), an Excel workbook (.xls) or a folder of dBASE
// files, as a Windows or host path; without one, the pharmacy's own files or its server (the
// password as for move-to-server).
int TablesCommand(Pharmacy& pharmacy, const ServerOptions& server, const std::string& source,
                  const std::string& table);

// Writes each of `tables` into "<folder>/<table>.dbf" (dBASE III, text in CP949), read from
// `source` (as for TablesCommand; without one, the pharmacy). An existing file is not replaced.
int ExportCommand(Pharmacy& pharmacy, const ServerOptions& server, const std::string& source,
                  const std::vector<std::string>& tables, const std::string& folder);

}  // namespace staff
