#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// Money in ten-thousandths of a won, as the stores' currency holds it: sums stay exact. It is
// wider than the stores' currency (whose largest value is 922,337,203,685,477.5807 won), so that
// a price difference times a stock and the total over every product cannot overflow; the few
// operations below saturate at kMaxMoney instead of wrapping, should even that be passed.
using Money = __int128;
inline constexpr Money kMaxMoney = (static_cast<Money>(1) << 120);

// `won` (a stored amount) in ten-thousandths, rounded to the nearest; beyond ±kMaxMoney (or not a
// number: 0) it saturates.
Money MoneyFromWon(double won);
// (old − new) × stock, rounded to the nearest ten-thousandth, saturating.
Money MoneyDifference(Money old_price, Money new_price, double stock);
// a + b, saturating.
Money AddMoney(Money a, Money b);
// Money as a number of won for a spreadsheet cell (exact up to 2^53 ten-thousandths).
double MoneyToWon(Money money);

// What one product went through in a run, for the change report.
struct PriceChange {
  enum class Kind { kRaised, kCut, kOther, kAdded, kDropped };
  Kind kind = Kind::kOther;
  std::string product_code;   // 상품코드
  std::string name;           // 상품명 after the run
  std::string agency_code;    // 연합회코드 (insurance code)
  std::string standard_code;  // 표준코드
  Money old_price = 0;        // 약가1 before the run (does not apply to an added product)
  Money new_price = 0;        // 약가1 after the run
  std::string effective;      // 기준일자1 after the run, YYYYMMDD
  std::string old_benefit;    // 급여구분 before and after
  std::string new_benefit;
  // What else changed, each with its old and new value ("상품명 A → B, 적용기간 … → …"); empty
  // when only the price did, and for added products.
  std::string details;
  bool in_use = false;  // 사용구분 ≠ 0
  double stock = 0;     // stock on hand after the run (unknown where the changes say so)
  // (old − new) × stock for a price cut with stock known, else 0 (does not apply).
  Money difference = 0;

  // The report leaves these cells empty where they do not apply.
  bool has_old_price() const { return kind != Kind::kAdded; }
  bool has_difference() const { return kind == Kind::kCut; }
};

// The products of a run counted by what happened to them, and the report's rows: every product
// whose price or anything else the count tells changed (name, benefit class, period, insurance
// code), the added ones, and those whose code has no current period any more.
struct PriceChanges {
  std::string notice_date;  // YYYYMMDD
  std::string run_time;     // "YYYY-MM-DD HH:MM"
  int64_t raised = 0, cut = 0, other = 0, unchanged = 0, added = 0, dropped = 0;
  int64_t raised_in_use = 0, cut_in_use = 0, other_in_use = 0;
  Money cut_difference = 0;  // the sum of the differences of the price cuts
  // The stock on hand could not be read: the report's stock and differences are left empty, and
  // stock_note says why, in Korean.
  bool stock_known = true;
  std::string stock_note;
  bool counted = false;  // the counts were made (false: they could not be, and are all 0)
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
// "1234.5": the same without grouping, exact, for files other programs read numbers from.
std::string MoneyDecimal(Money money);

}  // namespace report
