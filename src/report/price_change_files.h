#pragma once

#include <string>

#include "report/price_changes.h"

namespace report {

// Writes the change report of a run into `host_folder` (made when missing): a workbook
// "약가변동_<notice>_<YYYYMMDD-HHMMSS>.xlsx" ("약가변동_모의실행_…" for a dry run; see
// WriteChangeWorkbook) and a CSV of the same rows and columns beside it (UTF-8 with a byte-order
// mark, so spreadsheet programs read the Korean text; amounts exact, cells that do not apply
// empty). `stamp` is the run's date and time as YYYYMMDD-HHMMSS. Sets changes->workbook and
// changes->csv; on failure returns false with `error` set (Korean, naming the folder or file and
// the cause) and leaves no partial file.
bool WritePriceChangeFiles(const std::string& host_folder, const std::string& stamp,
                           report::PriceChanges* changes, std::string* error);

}  // namespace report
