#pragma once

#include <cstdint>

#include "report/price_changes.h"

namespace update {

// What an update run changed, for the summary line of unattended runs.
struct RunSummary {
  bool completed = false;      // the run reached its success message
  int64_t master_rows = 0;     // rows written into the price master
  int64_t products_added = 0;  // new products
  // What the run did to each product, counted from the products before and after it; set when
  // the run completed.
  report::PriceChanges changes;
  int64_t rows_failed = 0;  // price rows whose statements failed (each is in Error.LOG)
  // Why the change report could not be made (Korean, with its cause); empty when it was, or when
  // none was asked for. The update stands, but the run does not end as a full success.
  std::string report_error;
};

}  // namespace update
