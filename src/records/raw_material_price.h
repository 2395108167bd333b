#pragma once

#include <cstdint>
#include <string>

#include "records/price_period.h"

namespace records {

// One price period of a raw-material drug in `DBF원료약가`. Saving a new period closes the period
// it starts in; saving pushes the period into the product that carries the code, inside this
// record's transaction.
class clsDBF원료약품 : public PricePeriod {
 public:
  explicit clsDBF원료약품(const RecordContext& context)
      : PricePeriod(context, "DBF원료약가", "clsDBF원료약품") {}

  int32_t 신규시작일 = 0;  // start of the period being inserted (set by Fun적용일자설정)
  int32_t 이전종료일 = 0;  // end the new period takes over

  // Prepares the insertion of a period of `코드` starting on `시작일`: the period that contains
  // that day (the one that started last, when two do) is cut to end on the day before and its old
  // end becomes 이전종료일. When none contains it, the new period ends on the day before the next
  // period's start, or is open-ended (99991231) when there is no later period. 신규시작일 becomes
  // `시작일`. A failure is logged and returned.
  db::Status Fun적용일자설정(int32_t 시작일, const std::string& 코드);

  // Saves the period of 코드 and 적용시작일: a stored one gets every member, a new one is inserted
  // after Fun적용일자설정; then the first product with that insurance code takes the period's
  // name, unit, price (also as its selling price) and start, inside this transaction. Any failure
  // rolls everything back. Returns 작업완료.
  bool Update();

 private:
  db::Status ClosePeriodAt(int32_t start, const std::string& code, bool* closed);
  db::Status EndBeforeNextPeriod(int32_t start, const std::string& code, int32_t* end);
  db::Status WriteRow(bool exists);
};

}  // namespace records
