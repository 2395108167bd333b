/*
 * Classifies a price row's period against the notice date twice: as C++ tests on a row, and as SQL
 * condition text built from the same comparisons.
 */
#include "update/cascade.h"

namespace update::cascade {

bool Current(const PriceRow& r, const std::string& notice) {
  // With notice 20240101, a row starting 20231201 and ending 20241231 is current. It is not
  // future, because its start precedes the notice.
  return r.start_date <= notice && !r.end_is_null && r.end_date >= notice;
}
bool SamePeriod(const PriceRow& r) { return !r.product_end_is_null && r.product_end == r.end_date; }
bool Future(const PriceRow& r, const std::string& notice) {
  return r.start_date >= notice && !r.end_is_null && r.end_date >= notice;
}
bool Past(const PriceRow& r, const std::string& notice) {
  return r.start_date <= notice && !r.end_is_null && r.end_date <= notice;
}

Conditions InSql(const db::Dialect& d, const std::string& notice) {
  // The row reads each value as text: a date stored as a number compares as its digits.
  auto text = [&d](const std::string& column) { return "CAST(" + d.Quote(column) + " AS TEXT)"; };
  // A NULL start is replaced by the notice itself, so such a row passes both the start <= notice
  // and the start >= notice tests.
  const std::string start = d.InBytes("COALESCE(" + text("적용시작일") + ", " + notice + ")");
  const std::string end = d.InBytes(text("적용종료일"));
  const std::string has_end = d.Quote("적용종료일") + " IS NOT NULL";
  Conditions c;
  c.current =
      "(" + start + " <= " + notice + " AND " + has_end + " AND " + end + " >= " + notice + ")";
  c.same_period = "(" + d.Quote("기준일자2") + " IS NOT NULL AND " +
                  d.InBytes(d.Quote("기준일자2")) + " = COALESCE(" + text("적용종료일") + ", ''))";
  c.future =
      "(" + start + " >= " + notice + " AND " + has_end + " AND " + end + " >= " + notice + ")";
  c.past =
      "(" + start + " <= " + notice + " AND " + has_end + " AND " + end + " <= " + notice + ")";
  return c;
}

}  // namespace update::cascade
