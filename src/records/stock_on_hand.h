#pragma once

#include <string>
#include <unordered_map>

#include "db/status.h"
#include "records/record_context.h"

namespace records {

// Every product's stock on hand by the rule of cls상품::현재고량: the 현재고 of its latest
// 재고변경이력 row, else its 이월재고. One pass over each table, for reports over all products.
db::Status StockOnHand(RecordTables& tables, std::unordered_map<std::string, double>* out);

}  // namespace records
