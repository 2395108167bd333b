#pragma once

#include <span>

#include "db/column_def.h"
#include "db/column_values.h"

namespace records {

// Every column of 상품 and of 사용약품 (the two tables carry the same columns), in table order,
// with the type the product record holds it in and its default: the value a record takes when the
// column is null or no row was found. 사용자설정, 설정일자 and the columns from DUR여부 on are
// written by the price update only. The schema scripts are checked against this list.
std::span<const db::ColumnDef> ProductColumns();

// A row of every product column holding its default.
db::ColumnValues DefaultProductRow();

// The default value of one column as it is written.
db::Value DefaultOf(const db::ColumnDef& column);

}  // namespace records
