#pragma once

#include <string>

#include "report/price_changes.h"

namespace report {

// Writes the change report's workbook at `path` (libxlsxwriter, whose files Excel opens without
// repair): a sheet "약가변동" of the price and other changes ending in the total of the
// differences, and a sheet "추가·삭제" of the added and dropped products. Made for printing and
// for calculation: landscape, fitted to one page wide, the header row repeated on every page,
// dates as date cells, amounts as numbers, and cells that do not apply left empty. The run's
// backup, when one was made, is the document property "갱신 전 백업". False with `error` set
// (Korean, with its cause) when it cannot be written.
bool WriteChangeWorkbook(const std::string& path, const report::PriceChanges& changes,
                         std::string* error);

}  // namespace report
