#pragma once

#include <string>

#include "db/database.h"

namespace records {

// The product record. The update run uses only its code allocation.
class cls상품 {
 public:
  // Next free ten-digit product code: the highest stored 상품코드 plus one, "0000000001" for an
  // empty table. Reads through the server connection. The code is not reserved: callers that add
  // many products ask once and count upwards themselves. A failing query is returned.
  static db::Status New코드(db::Database& main_connection, std::string* code);
  // The same through the embedded store's database that holds `상품`; `table` is the quoted,
  // qualified name of that table (the one the synchronisation writes).
  static db::Status New코드_mdb(db::Database& product_database, const std::string& table,
                                std::string* code);

  // The ten-digit form of a code number ("0000001234").
  static std::string FormatCode(long long number);
};

}  // namespace records
