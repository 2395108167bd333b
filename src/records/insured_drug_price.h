#pragma once

#include <string>

#include "records/price_period.h"

namespace records {

// One price period of an insured drug in the agency's price master `DBF심평원약`. Saving a
// corrected period pushes it into the product that carries the code.
class cls심평원상품 : public PricePeriod {
 public:
  explicit cls심평원상품(const RecordContext& context)
      : PricePeriod(context, "DBF심평원약", "cls심평원상품") {}

  std::string 분류번호;

  // Saves 약품명, 규격단위, 상한가 and 기타1 into the stored period of 코드 and 적용시작일 and
  // pushes it into the first product with that insurance code (its own Update, nested inside this
  // transaction). A period that is not stored writes nothing and succeeds. Any failure, the
  // product's included, rolls everything back. Returns 작업완료.
  bool Update();

 protected:
  void LoadRow(const db::Recordset& row) override;
  void Clear() override;
};

}  // namespace records
