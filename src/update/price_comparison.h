#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "db/database.h"
#include "report/price_changes.h"

namespace update {

// One product as the change report compares it before and after a run.
struct ProductState {
  std::string name, agency_code, standard_code, start, end, benefit;
  report::Money price = 0;  // 약가1
  bool in_use = false;      // 사용구분 ≠ 0
  double stock = 0;         // stock on hand (records::StockOnHand); not read from the products
};
using ProductStates = std::unordered_map<std::string, ProductState>;  // by 상품코드

// Reads every product of `products` (quoted, qualified), without its stock.
db::Status ReadProductStates(db::Database& db, const std::string& products, ProductStates* out);
// The same in two steps: the query, with its first row read, and the rest of its rows, which may
// be read on another thread.
db::Status QueryProductStates(db::Database& db, const std::string& products,
                              std::unique_ptr<db::Recordset>* rows);
db::Status ReadProductStates(db::Recordset& rows, ProductStates* out);

// The insurance codes that have a price period containing `notice_date` (YYYYMMDD) in `master`.
db::Status ReadCurrentCodes(db::Database& db, const std::string& master,
                            const std::string& notice_date, std::unordered_set<std::string>* out);

// What the run did to each product: counted by kind, with a row for every counted change (price,
// or else name, benefit class, period or insurance code, each with its old and new value), every
// added product, and every product whose own period was current before the run and whose code has
// no current period in the master any more. Rows are ordered by kind, then by product code.
// Without `stock_known` the differences are not computed.
report::PriceChanges ComparePrices(const ProductStates& before, const ProductStates& after,
                                   const std::unordered_set<std::string>& current_codes,
                                   const std::string& notice_date, bool stock_known = true);

// The same counts, reading the products after the run from `products` row by row instead of
// from a second map of every product, each with its stock on hand from `stock` (by 상품코드; null
// when the stock could not be read: the differences are then not computed).
// `products_read` is the number of products read.
db::Status CompareWithStored(db::Database& db, const std::string& products,
                             const ProductStates& before,
                             const std::unordered_set<std::string>& current_codes,
                             const std::string& notice_date,
                             const std::unordered_map<std::string, double>* stock,
                             report::PriceChanges* changes, int64_t* products_read);

}  // namespace update
