#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// Money in ten-thousandths of a won, as the stores' currency holds it: sums stay exact.
using Money = int64_t;

// What one product went through in a run, for the change report.
struct PriceChange {
  enum class Kind { kRaised, kCut, kOther, kAdded, kDropped };
  Kind kind = Kind::kOther;
  std::string product_code;   // 상품코드
  std::string name;           // 상품명 after the run
  std::string agency_code;    // 연합회코드 (insurance code)
  std::string standard_code;  // 표준코드
  Money old_price = 0;        // 약가1 before the run (0 for an added product)
  Money new_price = 0;        // 약가1 after the run
  std::string effective;      // 기준일자1 after the run, YYYYMMDD
  std::string old_benefit;    // 급여구분 before and after
  std::string new_benefit;
  bool in_use = false;  // 사용구분 ≠ 0
  double stock = 0;     // stock on hand after the run
  // (old − new) × stock for a price cut, else 0.
  Money difference = 0;
};

// The products of a run counted by what happened to them, and the report's rows: every product
// whose price or benefit class changed, the added ones, and those whose code has no current
// period any more.
struct PriceChanges {
  std::string notice_date;  // YYYYMMDD
  std::string run_time;     // "YYYY-MM-DD HH:MM"
  int64_t raised = 0, cut = 0, other = 0, unchanged = 0, added = 0, dropped = 0;
  int64_t raised_in_use = 0, cut_in_use = 0, other_in_use = 0;
  Money cut_difference = 0;  // the sum of the differences of the price cuts
  std::vector<PriceChange> rows;
  std::string workbook;  // host paths of the files written, empty when none
  std::string csv;
  std::string backup;    // host path of the backup made before the run wrote, empty when none
  bool dry_run = false;  // the run wrote only to a copy, or its transaction was rolled back

  int64_t changed() const { return raised + cut + other; }
};

// The Korean name of a kind of change, as the report and the views show it.
const char* KindName(PriceChange::Kind kind);

// "1,234" or "1,234.5" (at most four decimals): money as the pharmacist reads it.
std::string MoneyText(Money money);

}  // namespace ui
