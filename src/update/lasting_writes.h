#pragma once

#include <string>

#include "db/database.h"
#include "update/sync_selection.h"

namespace update {

// The rows of the synchronisation whose collected writes can last: the rows that add a product,
// and each product's last row to write it and its in-use row, as the row loop of the server's form
// (SyncVariant::Server) decides them. `products` and `in_use` are the quoted tables.
LastingWrites LastingCollectedWrites(const db::Dialect& d, const std::string& products,
                                     const std::string& in_use);

}  // namespace update
