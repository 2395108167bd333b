#include "update/lasting_writes.h"

#include "update/cascade.h"

namespace update {

LastingWrites LastingCollectedWrites(const db::Dialect& d, const std::string& products,
                                     const std::string& in_use) {
  const std::string standard = d.Quote("표준코드");
  const std::string key = "COALESCE(" + d.Quote("상품코드") + ", '')";
  // The row loop's test for a row of a product already there: its standard code is the previous
  // row's, or it joined a product.
  const std::string existing = "((" + standard + " IS NOT NULL AND " + d.InBytes(standard) +
                               " = COALESCE(" + d.Quote("앞표준코드") + ", '')) OR " + key +
                               " <> '')";
  // Writes without a joined product are keyed by the empty code: they last only where a row of
  // the table has that code.
  auto keyed = [&](const std::string& table) {
    return " AND (" + key + " <> '' OR EXISTS (SELECT 1 FROM " + table + " WHERE " +
           d.Quote("상품코드") + " = ''))";
  };
  const cascade::Conditions c = cascade::InSql(d, SyncSelection::kNoticeText);
  LastingWrites lasting;
  lasting.adds = "NOT " + existing;
  // UpdateProduct and UpdateInUse of the server's form: a past period writes only the in-use
  // row, and no standard code is left out of the in-use writes.
  lasting.product_written = existing + keyed(products) + " AND (" + c.current + " OR " +
                            c.same_period + " OR " + c.future + ")";
  lasting.in_use_written = existing + keyed(in_use) + " AND COALESCE(" + d.Quote("사용구분") +
                           ", 0) <> 0 AND (" + c.current + " OR " + c.same_period + " OR " +
                           c.future + " OR " + c.past + ")";
  return lasting;
}

}  // namespace update
