#pragma once

#include <cstdint>

#include "db/database.h"

namespace tools {

struct StockOptions {
  int products = 0;  // products "0000000001" upwards that get stock
  int first_day = 20260101;
  uint64_t seed = 1;
};

struct StockCounts {
  int vouchers = 0;
  int changes = 0;
};

// Writes purchase and sale vouchers (거래전표 with their lines in 입출상품, voucher class 1,
// incoming kind 0, outgoing kind 1) and the stock change after each line (재고변경이력, date
// YYYYMMDD) into `main_db` in one transaction, values bound. Stock never goes below zero. The same
// options give the same rows.
db::Status FillStock(db::Database& main_db, const StockOptions& options, StockCounts* counts);

}  // namespace tools
