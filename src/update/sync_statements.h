#pragma once

#include <memory>
#include <string>

#include "db/database.h"
#include "update/price_row.h"

namespace update {

// The synchronisation's writes, prepared once per run and bound per row.
class SyncStatements {
 public:
  enum class Target { k상품, k사용약품 };

  SyncStatements(db::Database& database, std::string products, std::string in_use)
      : database_(database), products_(std::move(products)), in_use_(std::move(in_use)) {}

  db::Status Prepare();

  // The cascade update of one product row, keyed by the joined 상품코드. `set_standard_code` adds
  // the 표준코드 clause; `barcode_as_text` writes 바코드2 as the text "0" instead of the number.
  db::Status Update(Target target, const PriceRow& row, bool set_standard_code,
                    bool barcode_as_text, int64_t* affected);
  // A new product with code `code`; `today` is YYYYMMDD.
  db::Status Insert(const PriceRow& row, const std::string& code, const std::string& today);

 private:
  std::string UpdateSql(const std::string& table, bool set_standard_code) const;

  db::Database& database_;
  std::string products_, in_use_;
  std::unique_ptr<db::Statement> update_products_, update_products_keep_code_, update_in_use_,
      insert_;
};

}  // namespace update
