/*
 * Allocates product codes by reading the highest stored code and adding one, through either
 * connection. Both public calls share NextCode; the server version quotes the table name itself.
 */
#include "records/cls상품.h"

#include <cstdio>
#include <memory>

namespace records {

namespace {

db::Status NextCode(db::Database& database, const std::string& table, std::string* code) {
  *code = "0000000001";
  std::unique_ptr<db::Recordset> rs;
  db::Status s = database.Query(
      "select MAX(" + database.dialect().Quote("상품코드") + ") as 신규번호 from " + table, &rs);
  if (!s.ok()) return s;
  if (!rs->eof() && !rs->field(0).is_null()) {
    // Val() of the stored text: its leading number.
    *code = cls상품::FormatCode(db::Value(rs->field(0).AsText()).AsInt() + 1);
  }
  return db::Status::Ok();
}

}  // namespace

std::string cls상품::FormatCode(long long number) {
  char buffer[32];
  // Zero-padded to ten digits. A larger number gets more digits, and 32 bytes hold any long long.
  std::snprintf(buffer, sizeof buffer, "%010lld", number);
  return buffer;
}

db::Status cls상품::New코드(db::Database& main_connection, std::string* code) {
  return NextCode(main_connection, main_connection.dialect().Quote("상품"), code);
}

db::Status cls상품::New코드_mdb(db::Database& product_database, const std::string& table,
                                std::string* code) {
  return NextCode(product_database, table, code);
}

}  // namespace records
