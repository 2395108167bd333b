#pragma once

#include <span>

#include "db/column_def.h"

namespace records {

// The columns of the price master DBF심평원약, in the order of the delivered file (the stores keep
// that order, so a delivered row copies over whole), with the types the price record holds them in.
std::span<const db::ColumnDef> PriceMasterColumns();

}  // namespace records
