// The product record on both stores: lookups, the price for a use date, saving into both product
// tables with the setting history, the price master and the claims file, deleting.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "record_store_fixture.h"
#include "records/product_record.h"

namespace {

using db::Value;
using testing_support::RecordStoreTest;
using testing_support::StoreKind;

// Every product and period in these tests uses this insurance code.
constexpr char kCode[] = "641900010";
// The exact no-price message, with CRLF breaks, that a load must show when no period covers its
// use date.
constexpr char kNoPriceText[] =
    "사용일자에 맞는 약가정보가 없습니다. 확인바람니다.\r\n"
    "현재 적용되는 약품은 판매가를 사용합니다.\r\n"
    "최신 약가 정보를 확인후 갱신하여 주세요";

class ProductRecordTest : public RecordStoreTest {
 protected:
  // Two products with the same insurance code: A has barcode kind 1, B kind 0.
  void AddTwoProducts() {
    // Each product has its own 약어, 바코드 and 바코드2, so each search key can find exactly one of them.
    AddProduct({{"상품코드", "0000000001"},
                {"상품명", "A정"},
                {"약어", "AJ"},
                {"바코드", "880001"},
                {"바코드2", "990001"},
                {"연합회코드", kCode},
                {"바코드구분", 1}});
    AddProduct({{"상품코드", "0000000002"},
                {"상품명", "B정"},
                {"약어", "BJ"},
                {"바코드", "880002"},
                {"바코드2", "990002"},
                {"연합회코드", kCode},
                {"바코드구분", 0}});
  }

  // An insured product priced 100 from 20240101 to 20241231, selling price 150.
  void AddInsured(int code_kind = 3) {
    // code_kind goes into 코드구분; PriceForTheUseDate passes 5 for its raw-material case. 이월일자 is
    // stored compact and is expected back with dashes.
    AddProduct({{"상품코드", "0000000001"},
                {"상품명", "옛이름"},
                {"연합회코드", kCode},
                {"기준일자1", "20240101"},
                {"기준일자2", "20241231"},
                {"약가1", 100.0},
                {"약가2", 90.0},
                {"판매가", 150.0},
                {"급여구분", "1"},
                {"바코드구분", 0},
                {"코드구분", code_kind},
                {"이월일자", "20231231"}});
  }

  // 검색구분 chooses the member that gets the value: 1 fills 연합회코드, 2 fills 약어, 3 and 4 fill 바코드, and
  // anything else fills 상품코드. RecordSelect must succeed even when nothing matches; only 자료있음 tells
  // the two apart.
  std::unique_ptr<records::cls상품> Load(int key, const std::string& value, int use_date = 0) {
    auto product = std::make_unique<records::cls상품>(Context());
    product->검색구분 = key;
    (key == 1               ? product->연합회코드
     : key == 2             ? product->약어
     : key == 3 || key == 4 ? product->바코드
                            : product->상품코드) = value;
    product->사용일자 = use_date;
    product->메세지표시 = true;
    EXPECT_TRUE(product->RecordSelect());
    return product;
  }

  // Reads one product's row. PriceForTheUseDate drops the last column, the barcode, before
  // comparing.
  std::vector<std::string> Stored(const std::string& table, const std::string& code) {
    return Rows(
        "SELECT \"상품명\", \"기준일자1\", \"기준일자2\", \"약가1\", \"급여구분\", "
        "\"바코드\" FROM " +
        T(table) + " WHERE \"상품코드\" = '" + code + "'");
  }

  // History ordered by day, then by 일련번호, which restarts at 1 for each product and day.
  std::vector<std::string> History() {
    return Rows(
        "SELECT \"상품코드\", \"설정일자\", \"일련번호\", \"약가\", \"급여구분\", \"비고\", "
        "\"비고2\" FROM " +
        T("상품설정이력") + " ORDER BY \"설정일자\", \"일련번호\"");
  }
};

struct KeyCase {
  int key;
  std::string value;
  std::string expected;  // product code found, "" for none
};

TEST_P(ProductRecordTest, FindsByEachKey) {
  AddTwoProducts();
  const KeyCase cases[] = {
      {1, kCode, "0000000002"},         // insurance code: barcode kind 0 only
      {2, "AJ", "0000000001"},          // abbreviation
      {3, "880001", "0000000001"},      // barcode
      {4, "990002", "0000000002"},      // second barcode, compared with the member 바코드
      {4, "880002", ""},                // key 4 does not look at 바코드
      {0, "0000000002", "0000000002"},  // product code
      {7, "0000000001", "0000000001"},  // any other value is the product code
      {3, "nothing", ""},
  };
  // Every case loads into a fresh record, and a load alone must leave 작업완료 false.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + c.value);
    auto product = Load(c.key, c.value);
    EXPECT_EQ(product->자료있음, !c.expected.empty());
    EXPECT_EQ(product->상품코드, c.expected);
    EXPECT_FALSE(product->작업완료);
  }
}

TEST_P(ProductRecordTest, InsuranceCodeLookupNeverReturnsAnotherBarcodeKind) {
  // The only product carrying kCode has barcode kind 1, so a load by insurance code finds nothing.
  AddProduct({{"상품코드", "0000000001"}, {"연합회코드", kCode}, {"바코드구분", 1}});
  auto product = Load(1, kCode);
  EXPECT_FALSE(product->자료있음);
  EXPECT_EQ(product->재고관리여부, 1);  // defaults after a load that found nothing
  EXPECT_EQ(product->향정약품구분, 1);
  EXPECT_EQ(product->코드구분, 3);
}

TEST_P(ProductRecordTest, ReadsTheInUseTableOnRequest) {
  // The same code sits in both tables under different names, which shows which table the load
  // read.
  Insert("상품", {{"상품코드", "0000000001"}, {"상품명", "상품쪽"}});
  Insert("사용약품", {{"상품코드", "0000000001"}, {"상품명", "사용쪽"}});
  records::cls상품 product(Context());
  product.상품코드 = "0000000001";
  product.사용약품여부 = true;
  ASSERT_TRUE(product.RecordSelect());
  EXPECT_EQ(product.상품명, "사용쪽");
}

// One use-date case: which periods exist, and the price, insurance flag, message and stored row
// the load must end with.
struct UseDateCase {
  const char* name;
  int use_date;
  int code_kind;
  bool agency_period;  // an agency period 20250101–20251231 priced 120
  bool raw_period;     // a raw-material period 20250101–20251231 priced 130
  double price;        // 적용약가
  bool insured;        // 보험여부
  bool message;        // the no-price message
  std::string start;   // 기준일자1 member afterwards
  std::string stored;  // 상품 row afterwards: name, start, end, price, benefit
};

TEST_P(ProductRecordTest, PriceForTheUseDate) {
  // Traced: 20250601 lies outside the stored 20240101–20241231, so the load takes the covering
  // period and writes its name, dates, price and benefit 2 into both tables. It reports 기준일자1 in
  // compact form. In the gap case nothing covers 20260601, so 적용약가 falls back to 판매가 150, 보험여부 is
  // false, the message appears and the rows stay as they were.
  const UseDateCase cases[] = {
      {"no use date", 0, 3, true, false, 100, true, false, "2024-01-01",
       "옛이름\t20240101\t20241231\t100\t1"},
      {"inside the stored period", 20241231, 3, true, false, 100, true, false, "2024-01-01",
       "옛이름\t20240101\t20241231\t100\t1"},
      {"agency period", 20250601, 3, true, false, 120, true, false, "20250101",
       "새이름\t20250101\t20251231\t120\t2"},
      {"raw-material period", 20250601, 5, false, true, 130, true, false, "20250101",
       "새이름\t20250101\t20251231\t130\t2"},
      {"a gap", 20260601, 3, true, false, 150, false, true, "2024-01-01",
       "옛이름\t20240101\t20241231\t100\t1"},
  };
  for (const UseDateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All four tables are emptied for each case, so rows from an earlier case cannot leak in.
    Exec("DELETE FROM " + T("상품"));
    Exec("DELETE FROM " + T("사용약품"));
    Exec("DELETE FROM " + T("DBF심평원약"));
    Exec("DELETE FROM " + T("DBF원료약가"));
    ui.messages.clear();
    AddInsured(c.code_kind);
    // The agency name has spaces on both sides, yet the stored name is 새이름, so it is trimmed on
    // the way in.
    if (c.agency_period) AddPeriod("DBF심평원약", kCode, 20250101, 20251231, 120, " 새이름 ", "2");
    if (c.raw_period) AddPeriod("DBF원료약가", kCode, 20250101, 20251231, 130, "새이름", "2");
    auto product = Load(0, "0000000001", c.use_date);
    EXPECT_TRUE(product->자료있음);
    EXPECT_EQ(product->적용약가, records::Currency::FromDouble(c.price));
    EXPECT_EQ(product->보험여부, c.insured);
    EXPECT_EQ(product->기준일자1, c.start);
    // The compact stored 이월일자 is read back with dashes in every case.
    EXPECT_EQ(product->이월일자, "2023-12-31");
    ASSERT_EQ(ui.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(ui.messages[0].text, kNoPriceText);
      EXPECT_EQ(ui.messages[0].title, "약가");
      EXPECT_EQ(ui.messages[0].icon, ui::Icon::kInformation);
    }
    for (const char* table : {"상품", "사용약품"}) {
      auto row = Stored(table, "0000000001");
      ASSERT_EQ(row.size(), 1u);
      // The last column, 바코드, is cut off before comparing.
      EXPECT_EQ(row[0].substr(0, row[0].rfind('\t')), c.stored) << table;
    }
  }
}

TEST_P(ProductRecordTest, ANewProductTakesACodeTheOpenEndAndItsCodeAsBarcode) {
  // An existing 0000000099 makes the new code 0000000100, one higher and still ten digits.
  Insert("상품", {{"상품코드", "0000000099"}});
  records::cls상품 product(Context());
  product.상품명 = "새 약";
  product.연합회코드 = kCode;
  product.기준일자1 = "2025-01-01";
  // A blank barcode is replaced by the new product code, and with no end date the period runs to
  // 99991231.
  product.바코드 = "  ";
  ASSERT_TRUE(product.Update());
  EXPECT_TRUE(product.작업완료);
  EXPECT_EQ(product.상품코드, "0000000100");
  for (const char* table : {"상품", "사용약품"}) {
    EXPECT_EQ(Stored(table, "0000000100"),
              std::vector<std::string>{"새 약\t20250101\t99991231\t0\t\t0000000100"})
        << table;
  }
  EXPECT_EQ(History(), std::vector<std::string>{});  // price 0 and empty benefit: no change
}

TEST_P(ProductRecordTest, HistoryRowsAreNumberedPerProductAndDay) {
  AddInsured();
  MakeClaimsFile({});
  records::cls상품 product(Context());
  product.상품코드 = "0000000001";
  ASSERT_TRUE(product.RecordSelect());
  ASSERT_TRUE(product.Update());  // nothing changed
  EXPECT_EQ(History(), std::vector<std::string>{});

  // Price and benefit change in one save, so a single history row lists both changes.
  product.약가1 = records::Currency::FromDouble(120);
  product.급여구분 = "2";
  ASSERT_TRUE(product.Update());
  product.약가1 = records::Currency::FromDouble(125.5);
  // A second change on the same day gets 일련번호 2.
  ASSERT_TRUE(product.Update());
  // Moving the fixture's day forward restarts the numbering at 1.
  day_clock.day = 20261202;
  product.약가1 = records::Currency::FromDouble(130);
  ASSERT_TRUE(product.Update());
  EXPECT_EQ(History(),
            (std::vector<std::string>{
                "0000000001\t20261201\t1\t120\t2\t[변경] , 변동사항 [약가] : 100 --> 120 "
                "[급여구분] : 1 --> 2\t",
                "0000000001\t20261201\t2\t125.5\t2\t[변경] , 변동사항 [약가] : 120 --> 125.5\t",
                "0000000001\t20261202\t1\t130\t2\t[변경] , 변동사항 [약가] : 125.5 --> 130\t"}));
}

TEST_P(ProductRecordTest, AChangedPriceGoesIntoTheMasterAndTheClaimsFile) {
  AddInsured();
  // The expectations show that only the period starting on the product's 기준일자1 takes the new price
  // and benefit; the 20250101 period keeps 110 and 1.
  AddPeriod("DBF심평원약", kCode, 20240101, 20241231, 100);
  AddPeriod("DBF심평원약", kCode, 20250101, 99991231, 110);
  // Each claims record is code, start, price and benefit; fields 2 and 3 are checked below.
  MakeClaimsFile({{kCode, 20240101, 100.0, "1"}, {kCode, 20250101, 110.0, "1"}});
  records::cls상품 product(Context());
  product.상품코드 = "0000000001";
  ASSERT_TRUE(product.RecordSelect());
  product.약가1 = records::Currency::FromDouble(105.25);
  product.급여구분 = "A";
  ASSERT_TRUE(product.Update());

  EXPECT_EQ(Rows("SELECT \"적용시작일\", \"상한가\", \"급여구분\" FROM " + T("DBF심평원약") +
                 " ORDER BY 1"),
            (std::vector<std::string>{"20240101\t105.25\tA", "20250101\t110\t1"}));
  auto claims = ClaimsRecords();
  ASSERT_EQ(claims.size(), 2u);
  EXPECT_EQ(claims[0][2], Value(105.25));
  EXPECT_EQ(claims[0][3], Value("A"));
  EXPECT_EQ(claims[1][2], Value(110.0));
  auto history = History();
  ASSERT_EQ(history.size(), 1u);
  // The last column of the history row must carry this note when the agency table was changed as
  // well.
  EXPECT_EQ(history[0].substr(history[0].rfind('\t') + 1), "심평원 데이터베이스 변경");

  // dbfdump, the library's own tool, reads the same record back.
  std::string command = "dbfdump '" + tree.Host(kClaims) + "'";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    // The whole output is read line by line; the check only needs the new price to appear
    // somewhere in it.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
  }
  EXPECT_NE(output.find("105.25"), std::string::npos) << output;
}

TEST_P(ProductRecordTest, ANewProductNeverTouchesTheMasterOrTheClaimsFile) {
  AddPeriod("DBF심평원약", kCode, 20250101, 99991231, 110);
  MakeClaimsFile({{kCode, 20250101, 110.0, "1"}});
  // The file's bytes are kept so the check can prove the save left them untouched.
  const std::string before = tree.ReadFile(kClaims);
  records::cls상품 product(Context());
  product.연합회코드 = kCode;
  product.기준일자1 = "20250101";
  product.약가1 = records::Currency::FromDouble(99);
  // With no 상품코드 the record is new and gets 0000000001. Its one history row is an addition with
  // price 99 and an empty benefit.
  ASSERT_TRUE(product.Update());
  EXPECT_EQ(Rows("SELECT \"상한가\" FROM " + T("DBF심평원약")), std::vector<std::string>{"110"});
  EXPECT_EQ(tree.ReadFile(kClaims), before);
  auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0], "0000000001\t20261201\t1\t99\t\t[추가] , 변동사항\t");
}

TEST_P(ProductRecordTest, AMissingClaimsFileLeavesNoHistoryButSavesTheProduct) {
  AddInsured();
  records::cls상품 product(Context());
  product.상품코드 = "0000000001";
  ASSERT_TRUE(product.RecordSelect());
  product.약가1 = records::Currency::FromDouble(120);
  ASSERT_TRUE(product.Update());
  // No claims file was made here. The save still succeeds but shows one message, logs 상품설정이력저장 and
  // writes no history.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "청구기초자료 경로에 심평원약.dbf 파일이 존재하지 안습니다.\r\n"
            "경로를 다시 확인하시거나 약가패치를 다시 해 주십시오.");
  EXPECT_EQ(ui.messages[0].title, "실행오류");
  EXPECT_EQ(History(), std::vector<std::string>{});
  EXPECT_EQ(Rows("SELECT \"약가1\" FROM " + T("사용약품")), std::vector<std::string>{"120"});
  EXPECT_NE(tree.ReadFile(kErrorLog).find("cls상품:상품설정이력저장"), std::string::npos);
}

TEST_P(ProductRecordTest, DeleteLeavesTheInUseRow) {
  AddInsured();
  records::cls상품 product(Context());
  product.상품코드 = "0000000001";
  // Delete removes the row from 상품 only; the copy in 사용약품 stays.
  ASSERT_TRUE(product.Delete());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + T("상품")), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + T("사용약품")), std::vector<std::string>{"1"});
}

TEST_P(ProductRecordTest, QuotesAndKoreanAreStoredExactly) {
  // Both quote kinds, a semicolon and a comment marker, to check that values reach the store and
  // come back exactly.
  const std::string name = "O'Neil \"특\" 정's; --";
  records::cls상품 product(Context());
  product.상품명 = name;
  product.약어 = "it's";
  product.관리메모 = "메모 ' \" \\";
  ASSERT_TRUE(product.Update());
  // Loading by the 약어 it's also checks that a quote inside a search value still matches.
  auto loaded = Load(2, "it's");
  ASSERT_TRUE(loaded->자료있음);
  EXPECT_EQ(loaded->상품명, name);
  EXPECT_EQ(loaded->관리메모, "메모 ' \" \\");
  // A second save of the loaded record must update its row rather than add one, so 사용약품 still
  // holds a single name.
  loaded->상품명 += "!";
  ASSERT_TRUE(loaded->Update());
  EXPECT_EQ(Rows("SELECT \"상품명\" FROM " + T("사용약품")), std::vector<std::string>{name + "!"});
}

TEST_P(ProductRecordTest, AFailedSaveShowsItsMessageAndChangesNothing) {
  AddInsured();
  // 상품 still holding 100 after the refused 사용약품 update shows that the whole save was undone.
  RefuseUpdatesOf("사용약품");
  records::cls상품 product(Context());
  product.상품코드 = "0000000001";
  ASSERT_TRUE(product.RecordSelect());
  product.약가1 = records::Currency::FromDouble(120);
  EXPECT_FALSE(product.Update());
  EXPECT_FALSE(product.작업완료);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages[0].text, "작업에 오류가있으므로 저장할 수 없습니다.");
  EXPECT_EQ(ui.messages[0].title, "오류메세지 ☞ 관리자에게 문의하세요.");
  EXPECT_EQ(Rows("SELECT \"약가1\" FROM " + T("상품")), std::vector<std::string>{"100"});
  EXPECT_NE(tree.ReadFile(kErrorLog).find("cls상품:Update"), std::string::npos);
}

// Expected stock figures and purchase dates for one data set.
struct StockCase {
  const char* name;
  bool vouchers, history;
  double backup, current, at_date;
  std::string first, last_in, last_out;
};

TEST_P(ProductRecordTest, StockAndPurchaseDates) {
  // Worked: backup stock is the carried 10 plus ins of 8 and 3 minus the out of 4, giving 17, and
  // current stock is expected to be 17 as well. The stock at 20250301 is 12, from the 20250201
  // history row. With neither data set, the date stock is 0 and every date falls back to 20261201,
  // the fixture's day.
  const StockCase cases[] = {
      {"vouchers and history", true, true, 10 + 8 + 3 - 4, 17, 12, "20250105", "20250320",
       "20250310"},
      {"neither", false, false, 10, 10, 0, "20261201", "20261201", "20261201"},
  };
  for (const StockCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"상품", "사용약품", "거래전표", "입출상품", "재고변경이력"})
      Exec(std::string("DELETE FROM ") + T(table));
    AddProduct({{"상품코드", "0000000001"}, {"이월재고", 10.0}}, false);
    if (c.vouchers) {
      // In: 8 on 01-05 (kind 0), 3 on 03-20 (kind 2); out: 4 on 03-10 (kind 1); a voucher of
      // another class (전표구분 2) is ignored.
      const struct {
        const char* date;
        int number, voucher_class, kind;
        double quantity;
      } lines[] = {{"2025-01-05", 1, 1, 0, 8},
                   {"2025-03-20", 2, 1, 2, 3},
                   {"2025-03-10", 3, 1, 1, 4},
                   {"2025-04-01", 4, 2, 0, 100}};
      // Each line adds a voucher header to 거래전표 and its product line to 입출상품, both with the same
      // date and number.
      for (const auto& line : lines) {
        Insert("거래전표", {{"전표일자", line.date},
                            {"전표번호", line.number},
                            {"전표구분", line.voucher_class},
                            {"입출구분", line.kind}});
        Insert("입출상품", {{"전표일자", line.date},
                            {"전표번호", line.number},
                            {"상품코드", "0000000001"},
                            {"수량", line.quantity}});
      }
    }
    if (c.history) {
      Insert("재고변경이력", {{"상품코드", "0000000001"}, {"날짜", "20250201"}, {"현재고", 12.0}});
      Insert("재고변경이력", {{"상품코드", "0000000001"}, {"날짜", "20250401"}, {"현재고", 17.0}});
    }
    records::cls상품 product(Context());
    product.상품코드 = "0000000001";
    ASSERT_TRUE(product.RecordSelect());
    // Set after the load so that 기준일자현재고량 measures the stock at 20250301.
    product.기준일자1 = "20250301";
    // Starts at -1, so a call that never writes it shows up as a mismatch.
    double quantity = -1;
    ASSERT_TRUE(product.현재고량_Backup(&quantity).ok());
    EXPECT_EQ(quantity, c.backup);
    ASSERT_TRUE(product.현재고량(&quantity).ok());
    EXPECT_EQ(quantity, c.current);
    ASSERT_TRUE(product.기준일자현재고량(&quantity).ok());
    EXPECT_EQ(quantity, c.at_date);
    std::string date;
    ASSERT_TRUE(product.최초매입일(&date).ok());
    EXPECT_EQ(date, c.first);
    ASSERT_TRUE(product.최근매입일(&date).ok());
    EXPECT_EQ(date, c.last_in);
    ASSERT_TRUE(product.최근판매일(&date).ok());
    EXPECT_EQ(date, c.last_out);
  }
}

// Every test runs on both the embedded and the server store.
INSTANTIATE_TEST_SUITE_P(Stores, ProductRecordTest,
                         ::testing::Values(StoreKind::kEmbedded, StoreKind::kServer),
                         testing_support::StoreName);

}  // namespace
