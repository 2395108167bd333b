#pragma once

#include <cstdint>

namespace update {

// What an update run changed, for the summary line of unattended runs.
struct RunSummary {
  bool completed = false;        // the run reached its success message
  int64_t master_rows = 0;       // rows written into the price master
  int64_t products_updated = 0;  // updates of 상품 that changed a row
  int64_t products_added = 0;    // new products
  int64_t rows_failed = 0;       // price rows whose statements failed (each is in Error.LOG)
};

}  // namespace update
