#pragma once

#include <string>

#include "ui/price_changes.h"

namespace report {

// Writes the change report of a run into `host_folder` (made when missing): a workbook
// "약가변동_<notice>_<YYYYMMDD-HHMMSS>.xlsx" ("약가변동_모의실행_…" for a dry run; the run's
// backup, when one was made, as the document property "갱신 전 백업") with a sheet of the price and
// benefit changes ending in the total of the differences, and a sheet of the added and dropped
// products; and a CSV of every row beside it (UTF-8 with a byte-order mark, so spreadsheet programs
// read the Korean text). `stamp` is the run's date and time as YYYYMMDD-HHMMSS. Sets
// changes->workbook and changes->csv; on failure returns false with `error` set and leaves no
// partial file.
bool WritePriceChangeFiles(const std::string& host_folder, const std::string& stamp,
                           ui::PriceChanges* changes, std::string* error);

}  // namespace report
