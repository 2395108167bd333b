#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"
#include "records/claims_file.h"
#include "records/currency.h"
#include "records/product_row.h"
#include "records/record_context.h"

namespace records {

class PricePeriod;

// The product record: one row of `상품` (or `사용약품`) as members, loaded by one of five keys,
// written into both tables, with the insurance price kept consistent with a use date, the setting
// history every price or benefit change leaves, and the product's stock queries. Statements run on
// the context's connection; `Update` and `Delete` run in a transaction of their own (a savepoint
// when the caller has one open) unless 외부트랜잭션.
class cls상품 : public ProductRow {
 public:
  explicit cls상품(const RecordContext& context) : context_(context) {}

  bool 작업완료 = false;  // true once an Update or Delete committed; false after a load or failure
  bool 자료있음 = false;  // the last RecordSelect found a row
  // Key of RecordSelect: 1 insurance code (바코드구분 0 only), 2 abbreviation, 3 barcode,
  // 4 second barcode (compared with the member 바코드), any other value the product code.
  int32_t 검색구분 = 0;
  int32_t 사용일자 = 0;       // use date YYYYMMDD (0 = none): selects the price in effect
  Currency 적용약가;          // the price in effect for the use date (computed, never stored)
  bool 보험여부 = false;      // the product has a non-blank insurance code (computed)
  bool 사용약품여부 = false;  // RecordSelect reads `사용약품` instead of `상품`
  bool 외부트랜잭션 = false;  // the caller owns the transaction: no begin, commit or rollback
  bool 메세지표시 = false;    // RecordSelect tells the user when no price fits the use date

  // What the last Update saved without all of it (the claims file missing or refusing the
  // change), one line each for the user.
  std::vector<std::string> left_out;
  // The claims-file changes of the last Update when the caller commits its transaction (외부
  // 트랜잭션, or an Update nested in the caller's): the caller writes them once it has committed
  // (WriteCommittedClaims). An Update that commits on its own writes them itself.
  std::vector<ClaimsChange> pending_claims;

  // Loads the row chosen by 검색구분 and fixes the price for 사용일자: when the stored period does
  // not contain it, the agency's (or for 코드구분 5 the raw-material) period that does is written
  // into both product tables; without one the selling price applies. False after a failure, which
  // has been shown and logged.
  bool RecordSelect();
  // Writes the members into `상품` and `사용약품` (insert or update; an empty or unknown 상품코드
  // inserts a new product under a newly allocated code) and records a setting-history row when
  // 약가1 or 급여구분 changed. Returns 작업완료.
  bool Update();
  // Deletes the `상품` row of 상품코드; the `사용약품` row stays. Returns 작업완료.
  bool Delete();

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

  // The dates of the product's first and last incoming voucher and of its last outgoing voucher
  // (YYYYMMDD); today's date when it has none.
  db::Status 최초매입일(std::string* date);
  db::Status 최근매입일(std::string* date);
  db::Status 최근판매일(std::string* date);
  // The product's own rule over its two stored prices: 약가1 from 기준일자1 on, else 약가2 from
  // 기준일자2 on, else 0. Dates are YYYYMMDD with or without dashes; an invalid date counts as
  // today.
  Currency func_기준약가(const std::string& 기준일자1, const std::string& 기준일자2, Currency 약가1,
                         Currency 약가2, const std::string& 사용일자) const;
  // Stock from the vouchers: incoming − outgoing + 이월재고.
  db::Status 현재고량_Backup(double* quantity);
  // Stock after the last stock change, else the stored 이월재고, else 0.
  db::Status 현재고량(double* quantity);
  // Stock after the last stock change on or before 기준일자1 (compared as text), else 0.
  db::Status 기준일자현재고량(double* quantity);

  // Appends a row to `상품설정이력` (per-product, per-day sequence number). For a change (kind 1)
  // of a product with an insurance code, the price master's period starting on 기준일자1 and the
  // same row of the claims file 심평원약.dbf take the new price and the member 급여구분 first. True
  // when the history row was written.
  bool 상품설정이력저장(const std::string& 상품코드, const std::string& 연합회코드, Currency 약가,
                        const std::string& 급여구분, const std::string& 비고,
                        const std::string& 기준일자1, const std::string& 기준일자2,
                        int16_t 변경구분);

 private:
  db::Database& db() { return context_.tables.db(); }
  std::string Table(const std::string& name) const { return context_.tables.Table(name); }
  std::string Quote(const std::string& column) { return db().dialect().Quote(column); }

  db::Status Select();
  db::Status FixPriceForUseDate();
  db::Status RewritePrice(const PricePeriod& period);
  void NoPriceForUseDate();
  db::Status Save();
  db::Status SaveInUse();
  db::Status VoucherDate(bool incoming, bool first, std::string* date);
  // The history step; *written tells whether the row was inserted. A failure of the store is
  // logged and returned (the claims file's failures are logged and only leave the row unwritten).
  db::Status SaveHistory(const std::string& 상품코드, const std::string& 연합회코드, Currency 약가,
                         const std::string& 급여구분, const std::string& 비고,
                         const std::string& 기준일자1, int16_t 변경구분, bool* written);
  std::string ChangeLines(const db::Recordset& stored) const;
  db::Status UpdatePriceMaster(const std::string& code, int start, Currency price, bool* changed);
  db::Status NextSequence(const std::string& code, const std::string& day, int64_t* sequence);

  RecordContext context_;
};

}  // namespace records
