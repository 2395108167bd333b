// The agency and raw-material price records on both stores: loads, the price rule over periods,
// saving a corrected or new period with its push into the product, and a failure inside the
// product's save that must undo the whole save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_store_fixture.h"
#include "records/insured_drug_price.h"
#include "records/product_record.h"
#include "records/raw_material_price.h"

namespace {

using testing_support::RecordStoreTest;
using testing_support::StoreKind;

// Every period and product in these tests uses this insurance code, so a load by code sees every
// row added in its test.
constexpr char kCode[] = "641900010";

class PriceRecordTest : public RecordStoreTest {
 protected:
  // Each period comes back as start, end, upper price and name joined by tabs, ordered by start,
  // which is the form the expectations use.
  std::vector<std::string> Periods(const std::string& table) {
    return Rows("SELECT \"적용시작일\", \"적용종료일\", \"상한가\", \"약품명\" FROM " + T(table) +
                " ORDER BY 1");
  }
  // Adds a product linked to kCode with price 100 and selling price 150 over 20240101–20241231.
  // barcode_kind decides whether a price save reaches it: the tests below expect kind 0 to be
  // updated and kind 1 to be left alone.
  void AddInsuredProduct(const std::string& code, int barcode_kind) {
    AddProduct({{"상품코드", code},
                {"상품명", "옛이름"},
                {"연합회코드", kCode},
                {"기준일자1", "20240101"},
                {"기준일자2", "20241231"},
                {"약가1", 100.0},
                {"판매가", 150.0},
                {"급여구분", "1"},
                {"관리메모", "메모"},
                {"바코드구분", barcode_kind}});
  }
  // Everything a failed save must leave as it was.
  std::vector<std::string> Snapshot() {
    // Rows are prefixed with their table name, so a single comparison covers the product tables,
    // the setting history and both price tables.
    std::vector<std::string> all;
    for (const char* table : {"상품", "사용약품", "상품설정이력", "DBF심평원약", "DBF원료약가"}) {
      for (const std::string& row :
           Rows(std::string("SELECT * FROM ") + T(table) + " ORDER BY 1, 2"))
        all.push_back(std::string(table) + ": " + row);
    }
    return all;
  }
};

TEST_P(PriceRecordTest, LoadsByStartAndByUseDate) {
  // The name holds both quote kinds, to check that the load returns it unchanged.
  AddPeriod("DBF심평원약", kCode, 20240101, 20240630, 100, "O'Brien \"정\"");
  // Leaves a gap from 20240701 to 20240731 between the two periods.
  AddPeriod("DBF심평원약", kCode, 20240801, 99991231, 120);
  records::cls심평원상품 price(Context());
  price.코드 = kCode;
  price.적용시작일 = 20240101;
  ASSERT_TRUE(price.RecordSelect().ok());
  EXPECT_TRUE(price.자료있음);
  EXPECT_EQ(price.약품명, "O'Brien \"정\"");
  EXPECT_EQ(price.적용종료일, 20240630);

  const struct {
    int use_date;
    int start;  // 0: none
  } cases[] = {{20240101, 20240101}, {20240630, 20240101}, {20240715, 0}, {20240801, 20240801}};
  // 20240630 is the last day of the first period. 20240715 falls in the gap and finds nothing, so
  // the load must set 자료있음 false and 적용시작일 to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use_date);
    price.코드 = kCode;  // a load that finds nothing empties every member
    price.사용일자 = c.use_date;
    price.조건RecordSelect();
    EXPECT_EQ(price.자료있음, c.start != 0);
    EXPECT_EQ(price.적용시작일, c.start);
  }
}

TEST_P(PriceRecordTest, ThePeriodThatStartedLastWins) {
  // Both periods are open-ended, so a date in March or later lies in both. func_기준약가 must pick the
  // one that starts later.
  AddPeriod("DBF원료약가", kCode, 20240101, 99991231, 100);
  AddPeriod("DBF원료약가", kCode, 20240301, 99991231, 110);
  records::clsDBF원료약품 price(Context());
  price.코드 = kCode;
  const struct {
    int date, start;
    bool found;
  } cases[] = {{20240201, 20240101, true}, {20240401, 20240301, true}, {20231231, 0, false}};
  for (const auto& c : cases) {
    // The date is passed by reference and overwritten with the chosen start: 20240401 comes back
    // as 20240301. A date before every period returns false and leaves 0.
    int32_t date = c.date;
    EXPECT_EQ(price.func_기준약가(date), c.found);
    EXPECT_EQ(date, c.start);
  }
}

TEST_P(PriceRecordTest, ProductRuleOverItsTwoPrices) {
  records::cls상품 product(Context());  // today is 2026-12-01
  const auto p1 = records::Currency::FromDouble(100), p2 = records::Currency::FromDouble(90);
  // Compact and dashed date forms are both accepted. An empty last argument gives a default
  // Currency rather than either price.
  EXPECT_EQ(product.func_기준약가("20250101", "20240101", p1, p2, "20261201"), p1);
  EXPECT_EQ(product.func_기준약가("20270101", "2026-01-01", p1, p2, "2026-12-01"), p2);
  EXPECT_EQ(product.func_기준약가("20270101", "20270101", p1, p2, ""), records::Currency());
}

// One table-driven case: the periods present before the save, the start of the saved period, and
// every row afterwards.
struct NewPeriodCase {
  const char* name;
  std::vector<std::pair<int, int>> existing;  // start, end
  int new_start;
  std::vector<std::string> expected;  // start, end, price of every period afterwards
};

TEST_P(PriceRecordTest, ANewRawMaterialPeriodClosesThePeriodItStartsIn) {
  // Worked first case: the open period from 20230101 contains 20240301, so it is cut to 20240229,
  // the day before. The leap day is kept, and the new period runs open to 99991231.
  const NewPeriodCase cases[] = {
      {"open period cut on the day before a leap-year 1 March",
       {{20230101, 99991231}},
       20240301,
       {"20230101\t20240229\t100", "20240301\t99991231\t120"}},
      {"the later of two periods containing the start is cut",
       {{20230101, 99991231}, {20230601, 99991231}},
       20240101,
       {"20230101\t99991231\t100", "20230601\t20231231\t100", "20240101\t99991231\t120"}},
      {"a gap: runs to the day before the next period",
       {{20230101, 20230630}, {20240101, 99991231}},
       20230801,
       {"20230101\t20230630\t100", "20230801\t20231231\t120", "20240101\t99991231\t100"}},
      {"the first period of a code is open-ended", {}, 20230801, {"20230801\t99991231\t120"}},
  };
  // Each case empties the table first, so periods from the previous case cannot change the cut. In
  // the gap case the new period ends on 20231231, the day before the next stored start, and the
  // earlier closed period is untouched.
  for (const NewPeriodCase& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM " + T("DBF원료약가"));
    for (auto [start, end] : c.existing) AddPeriod("DBF원료약가", kCode, start, end, 100);
    records::clsDBF원료약품 price(Context());
    price.코드 = kCode;
    price.적용시작일 = c.new_start;
    price.상한가 = records::Currency::FromDouble(120);
    price.약품명 = "원료";
    // The start is not stored, so Update inserts a new period at 120 and cuts its neighbour as
    // traced in the cases.
    ASSERT_TRUE(price.Update());
    auto rows = Rows("SELECT \"적용시작일\", \"적용종료일\", \"상한가\" FROM " + T("DBF원료약가") +
                     " ORDER BY 1");
    EXPECT_EQ(rows, c.expected);
  }
}

TEST_P(PriceRecordTest, SavingAnExistingPeriodChangesNoOtherAndPushesIntoTheProduct) {
  AddPeriod("DBF원료약가", kCode, 20230101, 20231231, 90);
  AddPeriod("DBF원료약가", kCode, 20240101, 99991231, 100);
  AddInsuredProduct("0000000001", 1);  // another barcode kind: never touched
  AddInsuredProduct("0000000002", 0);
  // An empty claims file is present. Without it the product save writes no history (see the
  // missing-file test in product_record_test), and this test expects one history row.
  MakeClaimsFile({});
  records::clsDBF원료약품 price(Context());
  price.코드 = kCode;
  price.적용시작일 = 20240101;
  // Loading the stored period first makes Update correct that period rather than insert one, so
  // the 90 period keeps its end 20231231.
  ASSERT_TRUE(price.RecordSelect().ok());
  price.상한가 = records::Currency::FromDouble(105.5);
  price.약품명 = "고친 이름";
  ASSERT_TRUE(price.Update());
  EXPECT_TRUE(price.작업완료);
  EXPECT_EQ(Periods("DBF원료약가"),
            (std::vector<std::string>{"20230101\t20231231\t90\t약",
                                      "20240101\t99991231\t105.5\t고친 이름"}));
  // The raw-material price reaches only the barcode-kind-0 product in both tables. Its 약가1 and 판매가
  // both become 105.5, its name is replaced and 사용자 수정 is appended to 관리메모.
  for (const char* table : {"상품", "사용약품"}) {
    EXPECT_EQ(Rows(std::string("SELECT \"상품코드\", \"상품명\", \"약가1\", \"판매가\", "
                               "\"기준일자1\", \"관리메모\" FROM ") +
                   T(table) + " ORDER BY 1"),
              (std::vector<std::string>{
                  "0000000001\t옛이름\t100\t150\t20240101\t메모",
                  "0000000002\t고친 이름\t105.5\t105.5\t20240101\t메모사용자 수정"}))
        << table;
  }
  // One history row, for the single product that changed.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + T("상품설정이력")), std::vector<std::string>{"1"});
}

TEST_P(PriceRecordTest, AgencyUpdatePushesThePriceButNotTheSellingPrice) {
  AddPeriod("DBF심평원약", kCode, 20240101, 99991231, 100);
  AddInsuredProduct("0000000002", 0);
  // The claims file holds one record for this period; its third field must follow the new price.
  MakeClaimsFile({{kCode, 20240101, 100.0, "1"}});
  records::cls심평원상품 price(Context());
  price.코드 = kCode;
  price.적용시작일 = 20240101;
  ASSERT_TRUE(price.RecordSelect().ok());
  price.상한가 = records::Currency::FromDouble(111);
  ASSERT_TRUE(price.Update());
  // Unlike the raw-material save above, the agency save moves only 약가1 to 111 and leaves 판매가 at
  // 150.
  EXPECT_EQ(Rows("SELECT \"약가1\", \"판매가\" FROM " + T("사용약품")),
            std::vector<std::string>{"111\t150"});
  EXPECT_EQ(Rows("SELECT \"상한가\" FROM " + T("DBF심평원약")), std::vector<std::string>{"111"});
  EXPECT_EQ(ClaimsRecords().at(0).at(2), db::Value(111.0));

  // A period that is not stored writes nothing and still succeeds.
  price.적용시작일 = 20990101;
  price.상한가 = records::Currency::FromDouble(1);
  EXPECT_TRUE(price.Update());
  // Still 111: the unstored start 20990101 added no period and changed no row.
  EXPECT_EQ(Rows("SELECT \"상한가\" FROM " + T("DBF심평원약")), std::vector<std::string>{"111"});
}

TEST_P(PriceRecordTest, AFailureInsideTheProductSaveUndoesTheWholeSave) {
  AddPeriod("DBF심평원약", kCode, 20240101, 99991231, 100);
  AddPeriod("DBF원료약가", kCode, 20240101, 99991231, 100);
  AddInsuredProduct("0000000002", 0);
  MakeClaimsFile({{kCode, 20240101, 100.0, "1"}});
  // Every update of 사용약품 is refused, so the failure arises in the product part of the save rather
  // than in the price table.
  RefuseUpdatesOf("사용약품");
  // Taken after the refusal is set up. It is the state both failing saves must leave behind.
  const auto before = Snapshot();

  records::cls심평원상품 agency(Context());
  agency.코드 = kCode;
  agency.적용시작일 = 20240101;
  ASSERT_TRUE(agency.RecordSelect().ok());
  agency.상한가 = records::Currency::FromDouble(130);
  EXPECT_FALSE(agency.Update());
  EXPECT_FALSE(agency.작업완료);
  // Nothing of the failed save remains, not even the changed 상한가 of the agency period.
  EXPECT_EQ(Snapshot(), before);

  records::clsDBF원료약품 raw(Context());
  raw.코드 = kCode;
  raw.적용시작일 = 20250101;  // a new period: the old one would be cut
  raw.상한가 = records::Currency::FromDouble(140);
  // Both the cut of the 20240101 raw period and the new 20250101 row must be rolled back along
  // with the product save.
  EXPECT_FALSE(raw.Update());
  EXPECT_EQ(Snapshot(), before);
  // The error log must name the method that failed.
  const std::string log = tree.ReadFile(kErrorLog);
  EXPECT_NE(log.find("cls상품:Update"), std::string::npos);
}

// Each test runs once on the embedded store and once on the server store; StoreName gives each
// instance its name.
INSTANTIATE_TEST_SUITE_P(Stores, PriceRecordTest,
                         ::testing::Values(StoreKind::kEmbedded, StoreKind::kServer),
                         testing_support::StoreName);

}  // namespace
