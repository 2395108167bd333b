#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"
#include "tools/price_codes.h"

namespace tools {

struct ProductOptions {
  int count = 0;              // products to add, coded "0000000001" upwards
  double in_use_share = 0.3;  // share also written to 사용약품 (사용구분 = 1)
  double unlisted_share = 0;  // share whose 표준코드 the price list does not carry
  uint64_t seed = 1;
};

struct ProductCounts {
  int products = 0;
  int in_use = 0;
  int listed = 0;  // products whose 표준코드 comes from the price list
};

// Writes generated products into 상품 of `products_db` and the in-use ones also into 사용약품 of
// `in_use_db` (the same object on a server), each database in one transaction, values bound.
// Products take their 표준코드 and first price period from `listed` (distinct codes chosen by the
// seed) until the list runs out; the rest get synthetic codes that are not in it. The same
// options and list give the same rows.
db::Status FillProducts(db::Database& products_db, db::Database& in_use_db,
                        const std::vector<ListedDrug>& listed, const ProductOptions& options,
                        ProductCounts* counts);

}  // namespace tools
