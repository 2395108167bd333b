#pragma once

#include <string>

#include "db/database.h"

namespace records {

// The product record. The update run uses only its code allocation.
class cls상품 {
 public:
  // Next free ten-digit product code from the highest stored 상품코드 of `상품`, read through the
  // server connection.
  static std::string New코드(db::Database& main_connection);
  // The same through the embedded store's database that holds `상품`.
  static std::string New코드_mdb(db::Database& product_database, const std::string& table);
};

}  // namespace records
