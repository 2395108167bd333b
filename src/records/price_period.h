#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "records/claims_file.h"
#include "records/currency.h"
#include "records/record_context.h"

namespace records {

// One price period of one drug in a price table (the agency's `DBF심평원약` or the raw-material
// table `DBF원료약가`): the members both price records share and the operations that read a
// period. The two records differ in how they save one.
class PricePeriod {
 public:
  virtual ~PricePeriod() = default;

  bool 작업완료 = false;  // true once an Update committed; false after a load or a failure
  bool 자료있음 = false;  // the last load found a row
  std::string 코드;
  int32_t 적용시작일 = 0;
  int32_t 적용종료일 = 0;
  std::string 약품명;
  std::string 규격단위;
  std::string 업소명;
  Currency 상한가;
  Currency 저가가산금;
  std::string 급여구분;
  std::string 약품구분;
  std::string 주성분코드;
  std::string 기타1;
  std::string 기타2;
  int32_t 사용일자 = 0;

  // What the last Update saved without all of it (the claims file missing or refusing the
  // change), one line each for the user.
  std::vector<std::string> left_out;

  // Loads the period of 코드 that starts on 적용시작일. A failure is returned to the caller.
  db::Status RecordSelect();
  // Loads the period of 코드 that started last, whatever its dates. A failure is returned.
  db::Status LatestRecordSelect();
  // Loads the period of 코드 that contains 사용일자 (both bounds inclusive), the one that started
  // last when several do, on every store alike; a failure is logged and leaves 자료있음 false.
  void 조건RecordSelect();
  // Among the periods of 코드 that contain `기준일자`, the one that started last: `기준일자`
  // becomes its start and the result is true; without one `기준일자` becomes 0 and the result is
  // false. A failure gives false and is returned in *status when asked for.
  bool func_기준약가(int32_t& 기준일자, db::Status* status = nullptr);

 protected:
  PricePeriod(const RecordContext& context, std::string table_name, std::string class_name)
      : context_(context), table_name_(std::move(table_name)), class_name_(std::move(class_name)) {}

  db::Database& db() { return context_.tables.db(); }
  std::string table() const { return context_.tables.Table(table_name_); }
  std::string Quote(const std::string& column) { return db().dialect().Quote(column); }
  const RecordContext& context() const { return context_; }
  const std::string& class_name() const { return class_name_; }

  // Every member from the current row; the nulls of the free texts load as empty.
  virtual void LoadRow(const db::Recordset& row);
  // Every member at its empty value (no row found).
  virtual void Clear();
  // The period of `code` that contains `date` (both bounds inclusive), the one that started last
  // when several do: `columns` of it, or no row. Every look-up of the period in effect goes
  // through this order, so that both stores answer alike.
  db::Status QueryContaining(const std::string& code, int32_t date, const std::string& columns,
                             std::unique_ptr<db::Recordset>* rs);
  // True when the period of 코드 and 적용시작일 is stored.
  db::Status Exists(bool* exists);
  // Pushes this period into the first product that carries 코드 with 바코드구분 0: name, handling
  // unit, price (also the selling price with `selling_price`), start date and a note in its memo,
  // saved by the product's Update (inside the caller's transaction when `external`). A product
  // that fails to save fails the push.
  db::Status PushIntoProduct(bool selling_price, bool external);
  // Starts an Update: clears 작업완료 and begins its transaction. False, the failure logged, when
  // the transaction cannot begin; else `status` tells whether the period could be looked up, and
  // `exists` whether it is stored.
  bool BeginUpdate(bool* exists, db::Status* status);
  // Ends an Update whose transaction is open: commits when `status` is ok, else rolls back, clears
  // 작업완료 and logs with the class's tag. True when the update committed.
  bool EndUpdate(db::Status status);

 private:
  // The failure block of Update: rolls back the transaction Update began (when `began`), clears
  // 작업완료 and logs with the class's tag.
  void FailUpdate(const db::Status& status, bool began);

  db::Status Load(const std::string& condition, const std::vector<db::Value>& params);

  RecordContext context_;
  // The claims-file changes of the product pushed into, written once this record's transaction
  // has committed.
  std::vector<ClaimsChange> pending_claims_;
  std::string table_name_;
  std::string class_name_;
};

}  // namespace records
