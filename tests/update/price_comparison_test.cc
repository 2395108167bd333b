/*
 * Tests ComparePrices, which takes each product's state before and after an update run, keyed by
 * product code, plus the set of insurance codes with a current period, a date and whether stock is
 * known. It returns report::PriceChanges: per-kind counters, rows sorted by kind then product
 * code, and the cut difference. Products are built by Product and varied one field at a time, so
 * each case isolates one kind of change. The last tests pin down report::Money arithmetic:
 * saturation at ±kMaxMoney, half-up rounding and exact text at the int64 extremes.
 */
#include "update/price_comparison.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "report/price_changes.h"

namespace update {
namespace {

using Kind = report::PriceChange::Kind;
// Money counts ten-thousandths of a won: 1234567 * kWon prints "1,234,567", and 123 prints
// "0.0123".
constexpr report::Money kWon = 10000;

// Every field but price, benefit and stock is fixed, so comparing two of these sees only the
// changes a case makes. The agency code matches the one the tests mark as current.
ProductState Product(report::Money price, const char* benefit = "1", double stock = 0) {
  ProductState p;
  p.name = "타이레놀정500mg";
  p.agency_code = "641900010";
  p.standard_code = "8806419000108";
  p.start = "20260101";
  p.end = "99991231";
  p.benefit = benefit;
  p.price = price;
  p.stock = stock;
  return p;
}

// Changes the name alone, so price and benefit stay equal and the comparison can only count it as
// "other".
ProductState Renamed(ProductState p) {
  p.name = "타이레놀정 500밀리그람";
  return p;
}

// The counter a single product landed in.
std::string CountedAs(const report::PriceChanges& c) {
  if (c.raised) return "raised";
  if (c.cut) return "cut";
  if (c.other) return "other";
  if (c.added) return "added";
  return c.unchanged ? "unchanged" : "none";
}

// One product before and after a run, and what the report makes of it.
TEST(ComparePricesTest, EachProductIsCountedByWhatChanged) {
  // In "cut with stock" the price falls from 100 won to 85.5 won, a drop of 14.5 won (14 * kWon +
  // 5000), and 7 in stock make the difference. Raises and cuts without stock carry no difference.
  // A code with no current period is still counted unchanged, but it gets a kDropped row.
  const struct Case {
    const char* name;
    std::optional<ProductState> before;
    ProductState after;
    bool code_current;
    const char* counted;
    std::optional<Kind> row;
    report::Money difference;
  } cases[] = {
      {"raised", Product(100 * kWon), Product(120 * kWon), true, "raised", Kind::kRaised, 0},
      {"cut with stock", Product(100 * kWon, "1", 7), Product(85 * kWon + 5000, "1", 7), true,
       "cut", Kind::kCut, 7 * (14 * kWon + 5000)},
      {"cut without stock", Product(100 * kWon), Product(90 * kWon), true, "cut", Kind::kCut, 0},
      {"benefit class only", Product(100 * kWon, "1"), Product(100 * kWon, "2"), true, "other",
       Kind::kOther, 0},
      {"name only", Product(100 * kWon), Renamed(Product(100 * kWon)), true, "other", Kind::kOther,
       0},
      {"unchanged", Product(100 * kWon), Product(100 * kWon), true, "unchanged", std::nullopt, 0},
      {"added", std::nullopt, Product(100 * kWon), true, "added", Kind::kAdded, 0},
      {"code without a current period", Product(100 * kWon), Product(100 * kWon), false,
       "unchanged", Kind::kDropped, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductStates before, after;
    if (c.before) before["0000000001"] = *c.before;
    after["0000000001"] = c.after;
    std::unordered_set<std::string> current;
    // Leaving the agency code out of the current set is what turns an otherwise unchanged product
    // into a dropped row.
    if (c.code_current) current.insert("641900010");
    const report::PriceChanges changes = ComparePrices(before, after, current, "20261201");
    EXPECT_EQ(CountedAs(changes), c.counted);
    ASSERT_EQ(changes.rows.size(), c.row ? 1u : 0u);
    // A case with no expected row has no row fields to check, so the loop moves on.
    if (!c.row) continue;
    EXPECT_EQ(changes.rows[0].kind, *c.row);
    EXPECT_EQ(changes.rows[0].difference, c.difference);
    // With only one product, the report's total cut difference must equal that row's difference.
    EXPECT_EQ(changes.cut_difference, c.difference);
    EXPECT_EQ(changes.dropped, *c.row == Kind::kDropped ? 1 : 0);
  }
}

// Many products of every kind, met in no order: the rows come by kind, then by product code,
// each with its own product's values.
TEST(ComparePricesTest, RowsComeByKindThenProductCode) {
  ProductStates before, after;
  std::unordered_set<std::string> current = {"641900010"};
  const report::Money prices[] = {120 * kWon, 80 * kWon,
                                  100 * kWon};  // raised, cut, benefit changed
  for (int i = 0; i < 500; ++i) {
    // 7919 shares no factor with 500, so the codes 1000..1499 each occur exactly once, in
    // scrambled order. For example, i = 1 gives 1000 + 419 = 1419.
    const std::string code = std::to_string(1000 + (i * 7919) % 500);
    ProductState was = Product(100 * kWon);
    // By i % 4 the product is raised (0), cut (1), changed only in benefit (2), or new at its old
    // price (3).
    ProductState now = Product(i % 4 == 3 ? was.price : prices[i % 4], i % 4 == 2 ? "2" : "1");
    now.name = "상품" + code;
    if (i % 4 != 3) before[code] = was;  // every fourth one is added by the run
    after[code] = now;
  }
  const report::PriceChanges changes = ComparePrices(before, after, current, "20261201");
  ASSERT_EQ(changes.rows.size(), 500u);
  for (size_t i = 0; i < changes.rows.size(); ++i) {
    const report::PriceChange& row = changes.rows[i];
    EXPECT_EQ(row.name, "상품" + row.product_code) << i;
    if (i == 0) continue;
    const report::PriceChange& last = changes.rows[i - 1];
    // The strict tuple comparison also fails on two rows with the same kind and code, so
    // duplicates are caught too.
    EXPECT_TRUE(std::tie(last.kind, last.product_code) < std::tie(row.kind, row.product_code)) << i;
  }
}

// Every counted change is listed, saying what changed with its old and new value.
TEST(ComparePricesTest, OtherRowsSayWhatChanged) {
  ProductState was = Product(100 * kWon);
  const struct {
    void (*change)(ProductState*);
    const char* details;
  } cases[] = {
      {[](ProductState* p) { p->name = "새이름"; }, "상품명 타이레놀정500mg → 새이름"},
      {[](ProductState* p) { p->benefit = "2"; }, "급여구분 1 → 2"},
      {[](ProductState* p) { p->end = "20261130"; },
       "적용기간 20260101~99991231 → 20260101~20261130"},
      {[](ProductState* p) {
         p->agency_code = "641900011";
         p->benefit = "2";
       },
       "보험코드 641900010 → 641900011, 급여구분 1 → 2"},
  };
  for (const auto& c : cases) {
    ProductState now = was;
    c.change(&now);
    const report::PriceChanges changes =
        ComparePrices({{"1", was}}, {{"1", now}}, {"641900010", "641900011"}, "20261201");
    ASSERT_EQ(changes.rows.size(), 1u) << c.details;
    EXPECT_EQ(changes.other, 1);
    EXPECT_EQ(changes.rows[0].kind, Kind::kOther);
    EXPECT_EQ(changes.rows[0].details, c.details);
  }
}

// Without the stock the products are counted all the same; no difference is computed.
TEST(ComparePricesTest, CountsDoNotDependOnTheStock) {
  const report::PriceChanges changes =
      ComparePrices({{"1", Product(100 * kWon, "1", 7)}}, {{"1", Product(90 * kWon, "1", 7)}},
                    {"641900010"}, "20261201", /*stock_known=*/false);
  EXPECT_EQ(changes.cut, 1);
  EXPECT_FALSE(changes.stock_known);
  ASSERT_EQ(changes.rows.size(), 1u);
  EXPECT_EQ(changes.rows[0].difference, 0);
  EXPECT_EQ(changes.cut_difference, 0);
}

// The report's arithmetic at the largest amounts a store's currency holds (and past them, as a
// damaged file may): no sign turns, no overflow, exact where the amounts are whole.
TEST(ComparePricesTest, DifferencesAndTotalsAtTheLargestAmountsStayExact) {
  const report::Money max_currency = INT64_MAX, min_currency = INT64_MIN;
  const struct {
    const char* name;
    report::Money was, now;
    double stock;
    report::Money difference;
  } cases[] = {
      {"9e14 won to 1 won, 2 in stock", report::MoneyFromWon(9e14), kWon, 2,
       2 * (static_cast<report::Money>(9e14) * kWon - kWon)},
      {"largest currency to smallest", max_currency, min_currency, 1000,
       (static_cast<report::Money>(max_currency) - min_currency) * 1000},
      {"fractional stock", max_currency, 0, 0.5, max_currency / 2 + 1},  // rounds half up
      {"a stock no pharmacy holds", max_currency, 0, 1e300, report::kMaxMoney},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductState was = Product(c.was, "1", c.stock), now = Product(c.now, "1", c.stock);
    // Two such products: the total is the sum, not a wrapped negative number.
    const report::PriceChanges changes = ComparePrices(
        {{"1", was}, {"2", was}}, {{"1", now}, {"2", now}}, {"641900010"}, "20261201");
    ASSERT_EQ(changes.rows.size(), 2u);
    EXPECT_EQ(changes.rows[0].difference, c.difference);
    // Even at these amounts the total of two equal rows stays positive and equals their saturating
    // sum.
    EXPECT_GT(changes.cut_difference, 0);
    EXPECT_EQ(changes.cut_difference, report::AddMoney(c.difference, c.difference));
  }
  // MoneyFromWon clamps to ±kMaxMoney and maps NaN to 0.
  EXPECT_EQ(report::MoneyFromWon(1e300), report::kMaxMoney);
  EXPECT_EQ(report::MoneyFromWon(-1e300), -report::kMaxMoney);
  EXPECT_EQ(report::MoneyFromWon(std::nan("")), 0);
  EXPECT_EQ(report::AddMoney(report::kMaxMoney, report::kMaxMoney), report::kMaxMoney);
  // INT64_MAX units are 922,337,203,685,477 won plus 5807 ten-thousandths.
  EXPECT_EQ(report::MoneyText(max_currency), "922,337,203,685,477.5807");
  EXPECT_EQ(report::MoneyText(min_currency), "-922,337,203,685,477.5808");
  // MoneyDecimal turns the 17999999999999980000 units into whole won with no grouping.
  EXPECT_EQ(report::MoneyDecimal(2 * (static_cast<report::Money>(9e14) * kWon - kWon)),
            "1799999999999998");
}

TEST(MoneyTextTest, GroupsThousandsAndKeepsFourDecimals) {
  EXPECT_EQ(report::MoneyText(0), "0");
  EXPECT_EQ(report::MoneyText(1234567 * kWon), "1,234,567");
  // Trailing zeros of the fraction are dropped, so 1000 won plus 5000 units prints as ".5".
  EXPECT_EQ(report::MoneyText(-1000 * kWon - 5000), "-1,000.5");
  EXPECT_EQ(report::MoneyText(123), "0.0123");
}

}  // namespace
}  // namespace update
