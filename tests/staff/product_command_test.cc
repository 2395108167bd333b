// tx-product's commands on both stores: a look-up with everything the records compute, a
// corrected price period saved into the table and the product, and every bad input refused with
// the tables and the claims file as they were.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "records/record_store_fixture.h"
#include "records/stock_on_hand.h"
#include "staff/product_command.h"

namespace {

using testing_support::RecordStoreTest;
using testing_support::StoreKind;

constexpr char kInsurance[] = "641900010";

struct Result {
  int status = 0;
  std::string out, err;
};

class ProductCommandTest : public RecordStoreTest {
 protected:
  // Parses and runs as tx-product's main does, with its exit statuses.
  Result Run(const std::vector<std::string>& args) {
    staff::ProductCommand command;
    Result result;
    switch (staff::ParseProductCommand(args, &command, &result.err)) {
      case staff::ParseOutcome::kUsage:
        result.status = staff::kProductUsage;
        return result;
      case staff::ParseOutcome::kBadValue:
        result.status = staff::kProductFailed;
        return result;
      case staff::ParseOutcome::kCommand:
        break;
    }
    std::ostringstream out, err;
    result.status = staff::RunProductCommand(command, Context(), out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // The same through the program itself, on this pharmacy: the suite's settings file written
  // from the fixture's settings, the drive map handed in the environment.
  Result RunProgram(const std::vector<std::string>& args) {
    const config::Settings& settings = program.settings;
    std::string ini = "[설정]\r\n디비구분=" + std::string(server() ? "1" : "0") + "\r\n[PATH]\r\n" +
                      "MAIN_DATABASE=" + settings.MAIN_DATABASE +
                      "\r\nEDI_DATABASE=" + settings.EDI_DATABASE + "\r\n";
    if (server()) {
      ini += "[ODBC]\r\nDB_DRIVER=" + settings.DB_DRIVER +
             "\r\nServer_Name=" + settings.Server_Name + "\r\nDATABASE=" + settings.DATABASE +
             "\r\nUid=" + settings.Uid + "\r\nPSW=" + settings.PSW + "\r\n";
    }
    tree.WriteFile("C:\\Tarnexa\\TX6SYS.INI", ini);
    std::string command = "TARNEXA_DRIVE_C='" + tree.Host("C:\\") + "' '" + TX_PRODUCT_BINARY + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    return RunShell(command);
  }

  static Result RunShell(const std::string& command) {
    // Files of this process: tests of the suite run side by side.
    const std::string base = ::testing::TempDir() + "/tx-product-" + std::to_string(::getpid());
    const std::string out = base + ".out", err = base + ".err";
    const int status =
        std::system((command + " >'" + out + "' 2>'" + err + "' </dev/null").c_str());
    auto read = [](const std::string& path) {
      std::ifstream in(path);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
  }

  // An insured product with its agency periods, a raw-material product, and the claims file.
  void AddPharmacy() {
    AddProduct({{"상품코드", "0000000007"},
                {"상품명", "타이레놀"},
                {"바코드", "8801"},
                {"연합회코드", kInsurance},
                {"기준일자1", "20240101"},
                {"기준일자2", "20241231"},
                {"약가1", 100.0},
                {"판매가", 150.0},
                {"급여구분", "1"},
                {"이월재고", 12.0},
                {"바코드구분", 0}});
    AddPeriod("DBF심평원약", kInsurance, 20240101, 20241231, 100, "타이레놀");
    AddPeriod("DBF심평원약", kInsurance, 20250101, 99991231, 120, "타이레놀");
    AddProduct({{"상품코드", "0000000008"},
                {"상품명", "원료"},
                {"연합회코드", "R1"},
                {"코드구분", 5},
                {"기준일자1", "20240101"},
                {"기준일자2", "99991231"},
                {"약가1", 100.0},
                {"판매가", 100.0},
                {"급여구분", "2"},
                {"바코드구분", 0}});
    AddPeriod("DBF원료약가", "R1", 20240101, 99991231, 100, "원료", "2");
    MakeClaimsFile({{kInsurance, 20240101, 100.0, "1"}, {kInsurance, 20250101, 120.0, "1"}});
  }

  // Every table a save may write, row for row, and the claims file byte for byte.
  std::vector<std::string> State() {
    std::vector<std::string> state;
    for (const char* table : {"상품", "사용약품", "DBF심평원약", "DBF원료약가", "상품설정이력"}) {
      std::vector<std::string> rows = Rows("SELECT * FROM " + T(table));
      std::sort(rows.begin(), rows.end());
      state.push_back(table);
      state.insert(state.end(), rows.begin(), rows.end());
    }
    state.push_back(tree.ReadFile(kClaims));
    return state;
  }

  std::string Line(const std::string& output, const std::string& label) {
    const size_t at = output.find(label + "\t");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
  }
};

TEST_P(ProductCommandTest, FindShowsEverythingTheRecordsCompute) {
  AddPharmacy();
  Insert("재고변경이력", {{"상품코드", "0000000007"}, {"날짜", "20240301"}, {"현재고", 1234567.0}});
  Result found = Run({"find", "--barcode", "8801", "--date", "2024-06-01"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(Line(found.out, "적용약가"), "적용약가\t100 (20240601)");
  EXPECT_EQ(Line(found.out, "약가기간"), "약가기간\t20240101 ~ 20241231");
  EXPECT_EQ(Line(found.out, "현재고량"), "현재고량\t1234567");
  EXPECT_EQ(Line(found.out, "현재고량_Backup"), "현재고량_Backup\t12");
  EXPECT_EQ(Line(found.out, "기준일자현재고량"), "기준일자현재고량\t1234567 (20240601)");
  for (const char* label : {"최초매입일", "최근매입일", "최근판매일"}) {
    EXPECT_EQ(Line(found.out, label), std::string(label) + "\t20261201");  // no vouchers: today
  }
  // Another date moves the product to the period that holds it; the answer names it alike.
  found = Run({"find", "--insurance", kInsurance, "--date", "20250301"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(Line(found.out, "적용약가"), "적용약가\t120 (20250301)");
  EXPECT_EQ(Line(found.out, "약가기간"), "약가기간\t20250101 ~ 99991231");
  EXPECT_EQ(Line(found.out, "기준일자현재고량").empty(), false);

  const Result missing = Run({"find", "--code", "0000000099"});
  EXPECT_EQ(missing.status, staff::kProductNotFound);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(missing.err.find("0000000099"), std::string::npos);
}

// Each bad input is refused before anything is written: every table and the claims file as they
// were, on both stores.
TEST_P(ProductCommandTest, BadInputChangesNothing) {
  AddPharmacy();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* named;  // what the message must name
  };
  const std::vector<std::string> agency = {"save-price", "--agency", "--code",
                                           kInsurance,   "--start",  "20250101"};
  const std::vector<std::string> raw = {"save-price", "--raw", "--code", "R1"};
  auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<Case> cases = {
      {with(agency, {"--price", "abc"}), 1, "abc"},
      {with(agency, {"--price", "12abc"}), 1, "12abc"},
      {with(agency, {"--price", ""}), 1, "--price"},
      {with(agency, {"--price", "-5"}), 1, "-5"},
      {with(agency, {"--price", "1.23456"}), 1, "1.23456"},
      {with(agency, {"--price", "1e3"}), 1, "1e3"},
      {with(agency, {"--end", "20251231"}), 1, "--end"},
      {with(agency, {"--name", ""}), 1, "--name"},
      {with(raw, {"--start", "20250230", "--price", "5"}), 1, "20250230"},
      {with(raw, {"--start", "2025011", "--price", "5"}), 1, "2025011"},
      {with(raw, {"--start", "20240101", "--end", "20231231"}), 1, "20231231"},
      {with(raw, {"--start", "20250101", "--end", "20251231"}), 1, "--end"},
      {{"save-price", "--raw", "--code", "R9", "--start", "20250101", "--price", "5"}, 1, "R9"},
      {{"save-price", "--agency", "--code", kInsurance, "--start", "20240601", "--price", "5"},
       2,
       "20240601"},
      {{"save-price", "--code", kInsurance, "--start", "20250101", "--price", "5"}, 64, "--raw"},
      {{"save-price", "--agency", "--raw", "--code", "R1", "--start", "20250101"}, 64, "--raw"},
      {{"find", "--code", "0000000007", "--date", "20241301"}, 1, "20241301"},
      {{"remove"}, 64, "remove"},
      {{}, 64, ""},
  };
  const std::vector<std::string> before = State();
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    for (const Result& result : {Run(c.args), RunProgram(c.args)}) {
      EXPECT_EQ(result.status, c.status) << shown << result.out << result.err;
      EXPECT_NE(result.err.find(c.named), std::string::npos) << shown << result.err;
      EXPECT_EQ(State(), before) << shown;
    }
  }
}

// A new raw-material period takes what the command leaves out from the latest period of its code:
// the product keeps its name, price and benefit class, also after a look-up rewrites it.
TEST_P(ProductCommandTest, ANewRawPeriodKeepsWhatTheProductHad) {
  AddPharmacy();
  Result saved = Run({"save-price", "--raw", "--code", "R1", "--start", "20250301", "--unit", "g"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "저장했습니다: R1 20250301 ~ 99991231 100\n");
  EXPECT_EQ(Rows("SELECT \"적용시작일\", \"적용종료일\", \"약품명\", \"규격단위\", \"상한가\", "
                 "\"급여구분\" FROM " +
                 T("DBF원료약가") + " ORDER BY 1"),
            (std::vector<std::string>{"20240101\t20250228\t원료\t1정\t100\t2",
                                      "20250301\t99991231\t원료\tg\t100\t2"}));
  const Result found = Run({"find", "--code", "0000000008", "--date", "20250401"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(Rows("SELECT \"상품명\", \"약가1\", \"판매가\", \"급여구분\" FROM " + T("상품") +
                 " WHERE \"상품코드\" = '0000000008'"),
            std::vector<std::string>{"원료\t100\t100\t2"});
  // A price with four decimals is kept as typed.
  saved = Run({"save-price", "--raw", "--code", "R1", "--start", "20250301", "--price", "0.0001"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(Rows("SELECT \"약가1\" FROM " + T("사용약품") + " WHERE \"상품코드\" = '0000000008'"),
            std::vector<std::string>{"0.0001"});
}

// Of several agency periods that hold the use date, the one that started last, on both stores,
// also after an UPDATE has moved rows around in the server's table: overlapping, adjacent and
// boundary dates.
TEST_P(ProductCommandTest, TheAgencyPeriodThatStartedLastWins) {
  AddPharmacy();
  AddPeriod("DBF심평원약", kInsurance, 20240601, 20250630, 161);
  AddPeriod("DBF심평원약", kInsurance, 20240701, 20240731, 165);
  const Result saved = Run(
      {"save-price", "--agency", "--code", kInsurance, "--start", "20240601", "--price", "162"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  struct Case {
    const char* date;
    const char* price;
  };
  for (const Case& c :
       {Case{"20240531", "100"}, Case{"20240601", "162"}, Case{"20240701", "165"},
        Case{"20240731", "165"}, Case{"20240801", "162"}, Case{"20250101", "120"}}) {
    // The product's own period holds none of the dates, so each look-up picks a period.
    for (const char* table : {"상품", "사용약품"}) {
      Exec("UPDATE " + T(table) + " SET \"기준일자1\" = '20260101', \"기준일자2\" = '99991231'");
    }
    const Result found = Run({"find", "--insurance", kInsurance, "--date", c.date});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(Line(found.out, "적용약가"),
              std::string("적용약가\t") + c.price + " (" + c.date + ")")
        << c.date;
  }
}

// The claims file is written only after the commit: a save whose history row fails leaves it, and
// every table, as they were.
TEST_P(ProductCommandTest, AFailedSaveLeavesTheClaimsFileAsItWas) {
  AddPharmacy();
  RefuseUpdatesOf("상품설정이력", "INSERT");
  const std::vector<std::string> before = State();
  const Result saved = Run(
      {"save-price", "--agency", "--code", kInsurance, "--start", "20240101", "--price", "130"});
  EXPECT_EQ(saved.status, staff::kProductFailed) << saved.out << saved.err;
  EXPECT_EQ(State(), before);
}

TEST_P(ProductCommandTest, ASaveReachesTheClaimsFileOrSaysWhatItLeftOut) {
  AddPharmacy();
  Result saved = Run(
      {"save-price", "--agency", "--code", kInsurance, "--start", "20240101", "--price", "130"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(ClaimsRecords().at(0).at(2), db::Value(130.0));
  EXPECT_EQ(Rows("SELECT \"약가\" FROM " + T("상품설정이력")), std::vector<std::string>{"130"});

  std::remove(tree.Host(kClaims).c_str());
  saved = Run(
      {"save-price", "--agency", "--code", kInsurance, "--start", "20240101", "--price", "140"});
  EXPECT_EQ(saved.status, staff::kProductPartly) << saved.err;
  EXPECT_NE(saved.err.find(tree.Host(kClaims) + " 이 없어 상품설정이력 행과"), std::string::npos)
      << saved.err;
  EXPECT_EQ(Rows("SELECT \"약가1\" FROM " + T("상품") + " WHERE \"상품코드\" = '0000000007'"),
            std::vector<std::string>{"140"});
  EXPECT_EQ(Rows("SELECT \"약가\" FROM " + T("상품설정이력")), std::vector<std::string>{"130"});
}

// Two stock changes on the latest date: the one stored last, for the product and for the
// change report's pass over all products alike.
TEST_P(ProductCommandTest, TheStockOnHandIsTheLastChangeOfTheLatestDate) {
  AddPharmacy();
  for (double stock : {4.0, 5.0, 6.0}) {
    Insert("재고변경이력", {{"상품코드", "0000000007"}, {"날짜", "20250105"}, {"현재고", stock}});
  }
  Insert("재고변경이력", {{"상품코드", "0000000007"}, {"날짜", "20250104"}, {"현재고", 9.0}});
  const Result found = Run({"find", "--code", "0000000007"});
  EXPECT_EQ(Line(found.out, "현재고량"), "현재고량\t6");
  std::unordered_map<std::string, double> stock;
  ASSERT_TRUE(records::StockOnHand(Context().tables, &stock).ok());
  EXPECT_EQ(stock["0000000007"], 6.0);
}

TEST(ProductValuesTest, PricesDatesAndQuantities) {
  records::Currency price;
  EXPECT_TRUE(staff::ParsePrice("12", &price));
  EXPECT_EQ(price, records::Currency::FromUnits(120000));
  EXPECT_TRUE(staff::ParsePrice("999999999.9999", &price));
  EXPECT_EQ(price.units(), 9999999999999);
  for (const char* bad : {"", " 1", "1 ", "+1", "1.", ".5", "1,000", "1e3", "0x10", "1000000000"}) {
    EXPECT_FALSE(staff::ParsePrice(bad, &price)) << bad;
  }
  int date = 0;
  EXPECT_TRUE(staff::ParseDate("20240229", &date));
  EXPECT_EQ(date, 20240229);
  EXPECT_TRUE(staff::ParseDate("2024-02-29", &date));
  for (const char* bad : {"20230229", "2024229", "202402290", "2024/02/29", "99999999", ""}) {
    EXPECT_FALSE(staff::ParseDate(bad, &date)) << bad;
  }
  EXPECT_EQ(staff::PlainNumber(1234567), "1234567");
  EXPECT_EQ(staff::PlainNumber(12.5), "12.5");
  EXPECT_EQ(staff::PlainNumber(-0.0), "0");
  EXPECT_EQ(staff::PlainNumber(1e12), "1000000000000");
}

// The program itself: usage errors end with 64, --help and --version with 0, a refused value with
// 1; every message on stderr, before any settings or data are read.
TEST(ProductProgramTest, StatusesAndStreams) {
  auto run = [](const std::string& args, std::string* stdout_text, std::string* stderr_text) {
    struct Runner : ProductCommandTest {
      using ProductCommandTest::RunShell;
    };
    const Result result = Runner::RunShell(std::string("TARNEXA_DRIVE_C=/nonexistent '") +
                                           TX_PRODUCT_BINARY + "' " + args);
    *stdout_text = result.out;
    *stderr_text = result.err;
    return result.status;
  };
  std::string o, e;
  EXPECT_EQ(run("", &o, &e), 64);
  EXPECT_TRUE(o.empty());
  EXPECT_NE(e.find("사용법"), std::string::npos) << e;
  EXPECT_EQ(run("--help", &o, &e), 0);
  EXPECT_NE(o.find("종료 상태"), std::string::npos) << o;
  EXPECT_EQ(run("--version", &o, &e), 0);
  EXPECT_EQ(o.rfind("tx-product ", 0), 0u) << o;
  EXPECT_EQ(run("save-price --agency --code X --start 20250101 --price 12abc", &o, &e), 1);
  EXPECT_TRUE(o.empty());
  EXPECT_NE(e.find("'12abc'"), std::string::npos) << e;
  EXPECT_EQ(run("remove --code 1", &o, &e), 64);
}

INSTANTIATE_TEST_SUITE_P(Stores, ProductCommandTest,
                         ::testing::Values(StoreKind::kEmbedded, StoreKind::kServer),
                         testing_support::StoreName);

}  // namespace
