// The program run from the command line on real pharmacy files (embedded store) and on PostgreSQL
// (server mode, when TX_PG_CONNECTION names a server), checked table by table afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace e2e {
namespace {

constexpr char kSuccess[] = "약가갱신 작업을 성공적으로 수행하였습니다.";
constexpr char kSummary[] = "약가 마스터 ";
constexpr char kProductColumns[] =
    "\"상품코드\", \"표준코드\", \"상품명\", \"제조회사\", \"연합회코드\", \"기준일자1\", "
    "\"기준일자2\", \"약가1\", \"약가2\", \"복용구분\", \"바코드\", \"이월일자\", \"정리명\", "
    "\"차액제외\", \"청구규격\"";
constexpr char kMasterColumns[] =
    "\"코드\", \"적용시작일\", \"적용종료일\", \"약품명\", \"규격단위\", \"업소명\", \"상한가\", "
    "\"저가가산금\", \"급여구분\", \"약품구분\", \"분류번호\", \"주성분코드\", \"기타1\", "
    "\"기타2\", "
    "\"DUR여부\", \"제한연령\", \"연령구분\", \"저가약대체\", \"임의조제\", \"고시적용일\", "
    "\"표준코드\", \"차액제외\", \"정리명\", \"청구규격\"";

// A product of the hand-built pharmacy; in use products also have their 사용약품 row.
struct Product {
  std::string code, standard;
  int in_use = 0;
};

void AddProducts(ProgramTree& program, const std::vector<Product>& products) {
  auto refer = program.OpenProducts();
  auto main = program.OpenMain();
  for (const Product& p : products) {
    for (const char* table : {"상품", "사용약품"}) {
      if (std::string(table) == "사용약품" && p.in_use == 0) continue;
      db::Database& d = std::string(table) == "상품" ? *refer : *main;
      const db::Status s = d.Execute(
          std::string("INSERT INTO \"") + table +
              "\" (\"상품코드\", \"상품명\", \"표준코드\", \"사용구분\", \"기준일자2\", \"약가1\") "
              "VALUES (?, '옛이름', ?, ?, '20200101', 1)",
          {p.code, p.standard, p.in_use});
      ASSERT_TRUE(s.ok()) << s.ToString();
    }
  }
}

// The delivered rows of a fixture (name without ".MDB") as its contents file lists them, in the
// Rows() form.
std::vector<std::string> DeliveredRows(const std::string& fixture) {
  std::ifstream in(testing_support::FixturePath(fixture + ".contents.txt"));
  std::vector<std::string> rows;
  std::string line, table;
  while (std::getline(in, line)) {
    if (line.rfind("table ", 0) == 0) table = line.substr(6);
    if (table != "DBF심평원약" || line.rfind("row\t", 0) != 0) continue;
    std::string row = line.substr(4), out;
    for (size_t at = 0;;) {
      const size_t tab = row.find('\t', at);
      const std::string field = row.substr(at, tab == std::string::npos ? tab : tab - at);
      out += (at ? "\t" : "") + (field == "\\N" ? std::string("NULL") : field);
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    rows.push_back(out);
  }
  return rows;
}

// A delivered row as the server's merge writes it: NULL 상한가, 저가가산금 and 청구규격 as 0, NULL
// texts as empty text.
std::string AsMerged(const std::string& row) {
  const std::vector<int> kept_null = {1, 2, 19,
                                      21};  // 적용시작일, 적용종료일, 고시적용일, 차액제외
  const std::vector<int> zero = {6, 7, 23};
  std::string out;
  size_t at = 0;
  for (int column = 0;; ++column) {
    const size_t tab = row.find('\t', at);
    std::string field = row.substr(at, tab == std::string::npos ? tab : tab - at);
    if (field == "NULL" && std::count(kept_null.begin(), kept_null.end(), column) == 0) {
      field = std::count(zero.begin(), zero.end(), column) ? "0" : "";
    }
    out += (column ? "\t" : "") + field;
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

class RunTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      if (!ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
      server_ = std::make_unique<ServerDatabase>();
      ASSERT_TRUE(server_->ok()) << "cannot create database " << server_->name();
    }
    program_ = std::make_unique<ProgramTree>(server_.get());
  }
  void TearDown() override {
    program_.reset();
    server_.reset();
  }

  bool embedded() const { return !GetParam(); }
  ProgramTree& program() { return *program_; }

  std::vector<std::string> Products() {
    return Rows(*program().OpenProducts(),
                std::string("SELECT ") + kProductColumns + " FROM \"상품\" ORDER BY \"상품코드\"");
  }
  std::vector<std::string> InUse() {
    return Rows(
        *program().OpenMain(),
        "SELECT \"상품코드\", \"상품명\", \"기준일자1\", \"기준일자2\", \"약가1\", \"약가2\" "
        "FROM \"사용약품\" ORDER BY \"상품코드\"");
  }
  std::vector<std::string> Master() {
    return Sorted(Rows(*program().OpenProducts(), std::string("SELECT ") + kMasterColumns +
                                                      " FROM \"" + program().MasterTable() + "\""));
  }
  std::vector<std::string> RunRecords() {
    return Rows(*program().OpenMain(), "SELECT \"날짜\", \"구분\", \"참고\" FROM \"갱신정보\"");
  }

  std::unique_ptr<ServerDatabase> server_;
  std::unique_ptr<ProgramTree> program_;
};

// The small national list over a hand-built pharmacy: a product with past, current and future
// prices, a product whose code has two periods starting the same day, an in-use "TARN0101"
// product, a product the list does not carry, and new products for every other code, numbered on
// from the highest stored code in the order of the standard codes (descending).
TEST_P(RunTest, FullUpdateOfTheSmallList) {
  AddProducts(program(), {{"0000000100", "8806419000108", 1},
                          {"0000000200", "8806633000800", 0},
                          {"0000000300", "8800000000000", 1},
                          {"0000001233", "TARN0101", 1}});
  program().DeliverFixture("price-small.MDB");

  const RunResult run = program().RunUpdate(/*full=*/true);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find(kSuccess), std::string::npos) << run.err;
  // Products are counted from the tables before and after: the same in both stores.
  EXPECT_NE(run.out.find("약가 마스터 16건 기록, 상품 3건 변경 (인상 2, 인하 1, 기타 0), 9건 추가, "
                         "변동없음 1건\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(program().tree().Exists(ProgramTree::kDelivered));
  EXPECT_TRUE(program().tree().Exists(ProgramTree::kStaged));

  const std::string t = Today();
  // A NULL 정리명 takes the cleaned drug name; the server's merge stores it as empty text first.
  const std::string empty_short_name = embedded() ? "소화효소내복액" : "";
  ExpectSameRows(
      Products(),
      {
          "0000000100\t8806419000108\t아세트아미노펜정500mg\t한빛제약(주)"
          "\t641900010\t20251201\t99991231\t48\t2.5\t0\tNULL\tNULL\t아세트아미노펜정500mg\t0\t1",
          "0000000200\t8806633000800\t메트포르민염산염서방정500mg\t새봄약품\t663300080\t20261201\t9"
          "9991231\t85\t0\t0\tNULL\tNULL\t메트포르민염산염서방정500mg\t0\t1",
          "0000000300\t8800000000000\t옛이름\tNULL\tNULL\tNULL\t20200101\t1\tNULL\tNULL\tNULL\tNULL"
          "\tNULL\tNULL\tNULL",
          "0000001233\tTARN0101\t조제용약포지\t타르네시스템\tTARN01010\t20261201\t99991231\t0\t0\t0"
          "\tNULL\tNULL\t조제용약포지\t0\t1",
          "0000001234\t8806744001007\t케토프로펜겔3%"
          "\t푸른약품\t674400100\t20190101\t99991231\t1830\t0\t0\t0000001234\t" +
              t + "\t케토프로펜겔3%\t0\t30",
          "0000001235\t8806633000909\t알마게이트현탁액\t새봄약품\t663300090\t\t99991231\t96\t0\t0\t"
          "0000001235\t" +
              t + "\t알마게이트현탁액\t0\t15",
          "0000001236\t8806633000701\t로라타딘정10mg\t새봄약품\t663300070\t20220101\t99991231\t0\t0"
          "\t0\t0000001236\t" +
              t + "\t로라타딘정10mg\t0\t1",
          "0000001237\t8806521000606\t내복용정장주사혼합시험\t동해바이오\t652100060\t20261201\t9999"
          "1231\t1500\t0\t0\t0000001237\t" +
              t + "\t내복용정장주사혼합시험\t0\t1",
          "0000001238\t8806521000507\t소화효소내복액\tO'Neil Pharma "
          "Korea\t652100050\t20261201\t99991231\t210\t0\t0\t0000001238\t" +
              t + "\t" + empty_short_name + "\t0\t0",
          "0000001239\t8806521000408\t포비돈요오드외용액10%"
          "\t동해바이오\t652100040\t20250101\t99991231\t2140\t0\t1\t0000001239\t" +
              t + "\t포비돈요오드외용액10%\t0\t100",
          "0000001240\t8806521000309\t겐타마이신황산염주사액80mg\t동해바이오\t652100030\t20240301\t"
          "20261130\t1023\t0\t2\t0000001240\t" +
              t + "\t겐타마이신황산염주사액80mg\t1\t1",
          "0000001241\t8806419000207\t세파클러캡슐250mg\t한빛제약(주)"
          "\t641900020\t20261201\t99991231\t312.5\t0\t0\t0000001241\t" +
              t + "\t세파클러캡슐250mg\t0\t1",
          "0000001242\t\t한약제제갈근탕엑스과립\t자연한방(주)"
          "\tA03950381\t20261201\t99991231\t385\t0\t0\t0000001242\t" +
              t + "\t갈근탕엑스과립\t0\t1",
      });
  // "TARN0101" leaves 사용약품 alone in the embedded store only.
  EXPECT_EQ(InUse(), (std::vector<std::string>{
                         "0000000100\t아세트아미노펜정500mg\t20251201\t99991231\t48\t2.5",
                         "0000000300\t옛이름\tNULL\t20200101\t1\tNULL",
                         embedded() ? "0000001233\t옛이름\tNULL\t20200101\t1\tNULL"
                                    : "0000001233\t조제용약포지\t20261201\t99991231\t0\t0",
                     }));
  EXPECT_EQ(RunRecords(), std::vector<std::string>{"20261201\t0\t" + t + " 전체약품 상품자료갱신"});

  // The master is the delivered list. The server's row-by-row merge keeps only the later of two
  // periods of one code that start on the same day, and writes NULL prices and texts as 0 and
  // empty text (start, end date, 차액제외 and 고시적용일 stay NULL).
  std::vector<std::string> expected = DeliveredRows("price-small");
  if (!embedded()) {
    expected.erase(std::find_if(expected.begin(), expected.end(), [](const std::string& row) {
      return row.rfind("663300080\t20261201\t20261231\t", 0) == 0;
    }));
    for (std::string& row : expected) row = AsMerged(row);
  }
  ExpectSameRows(Master(), expected);

  // The synchronisation writes through a write-ahead log; the pharmacy's files get their own
  // journal back when the run ends.
  if (embedded()) {
    EXPECT_EQ(Rows(*program().OpenMain(), "PRAGMA journal_mode"),
              std::vector<std::string>{"delete"});
    EXPECT_EQ(Rows(*program().OpenProducts(), "PRAGMA journal_mode"),
              std::vector<std::string>{"delete"});
  }
}

// A delivered list without a single price row is no notice: refused with status 1, nothing recorded
// as applied, the master and the products as they were (applied, the bulk replace would have
// emptied the master).
TEST_P(RunTest, AListWithoutAPriceRowIsRefused) {
  AddProducts(program(), {{"0000000007", "8806419000108", 1}});
  auto master = program().OpenProducts();
  ASSERT_TRUE(
      master
          ->Execute("INSERT INTO \"" + program().MasterTable() +
                    "\" (\"코드\", \"표준코드\", \"고시적용일\") VALUES "
                    "('OLD', '8806419000108', 20241201), ('NOTICE', '8806419000108', 20261201)")
          .ok());
  master.reset();
  program().DeliverFixture("price-empty.MDB");

  const RunResult run = program().RunUpdate(/*full=*/true);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("약가파일 확인"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("약가 행이 하나도 없습니다"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(kSuccess), std::string::npos) << run.err;
  EXPECT_TRUE(RunRecords().empty());
  EXPECT_EQ(Rows(*program().OpenProducts(),
                 "SELECT \"코드\" FROM \"" + program().MasterTable() + "\" ORDER BY 1"),
            (std::vector<std::string>{"NOTICE", "OLD"}));
  EXPECT_EQ(
      Rows(*program().OpenProducts(), "SELECT \"상품코드\", \"상품명\", \"약가1\" FROM \"상품\""),
      std::vector<std::string>{"0000000007\t옛이름\t1"});
}

INSTANTIATE_TEST_SUITE_P(Stores, RunTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// Ends without an update: the exit status, a text on stderr, and the delivered file where it was
// (or still missing) with no run recorded.
TEST(ExitTest, EndsWithoutAnUpdate) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool deliver;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"answer No", {"--console", "--no", "--start"}, true, 2, "약가 갱신 작업을 시작합니까?"},
      {"no terminal to ask", {"--console", "--start"}, true, 2, "약가 갱신 작업을 시작합니까?"},
      {"no delivered file",
       {"--console", "--yes", "--start"},
       false,
       1,
       "약가 갱신 자료를 다시 다운 받아 주세요"},
      {"unknown argument", {"--console", "--yes", "--bogus"}, true, 1, "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramTree program;
    if (c.deliver) program.DeliverFixture("price-small.MDB");
    const RunResult run = program.Run(c.args);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kSuccess), std::string::npos);
    EXPECT_EQ(run.out.find(kSummary), std::string::npos);
    EXPECT_EQ(program.tree().Exists(ProgramTree::kDelivered), c.deliver);
    EXPECT_FALSE(program.tree().Exists(ProgramTree::kStaged));
    EXPECT_TRUE(Rows(*program.OpenMain(), "SELECT * FROM \"갱신정보\"").empty());
  }
}

}  // namespace
}  // namespace e2e
