#pragma once

#include <cstdint>
#include <string>

#include "db/status.h"

namespace bench {

struct PriceListOptions {
  int rows = 0;
  uint64_t seed = 1;
  int notice = 20261201;          // the list's 고시적용일 (YYYYMMDD)
  double new_notice_share = 0.1;  // share of codes whose newest period starts at the notice
};

struct PriceListSummary {
  int rows = 0;
  int codes = 0;            // groups of periods, one per 표준코드 (or empty code)
  int new_notice_rows = 0;  // rows with 고시적용일 = notice
  int empty_codes = 0;      // rows with an empty 표준코드
};

// Writes a delivered price list as a SQLite database file (replacing `path`): table DBF심평원약
// with the 24 columns of the delivered Access file, in its order and with matching types, and table
// 고시적용일 with one row. Codes come in groups of one to five consecutive periods, about half
// open-ended at 99991231; about 1 % of groups have an empty 표준코드 and about 3 % of the name,
// company and other text fields are NULL. The same options give the same file.
db::Status GeneratePriceList(const std::string& path, const PriceListOptions& options,
                             PriceListSummary* summary);

}  // namespace bench
