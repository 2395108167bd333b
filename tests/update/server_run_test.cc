// End-to-end runs of the server-mode update (merge of the price master, then product
// synchronisation) against the PostgreSQL that scripts/with-postgres.sh starts. Each test works in
// a database of its own. Without TX_PG_CONNECTION the tests are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "database/open_databases.h"
#include "database/pharmacy_schema.h"
#include "db/column_values.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "price_rows.h"
#include "records/price_master_columns.h"
#include "report/program_end.h"
#include "support/odbc_pairs.h"
#include "support/query_rows.h"
#include "update/incremental_merge.h"
#include "update/update_window.h"

namespace {

using db::Value;
using testing_support::PharmacyTest;

using update_test::InsertPrices;
using update_test::MasterColumns;
using update_test::Price;
using update_test::Product;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A server pharmacy of its own per test, reached through the settings as the program reads them.
class ServerRunTest : public ::testing::Test, public PharmacyTest {
 protected:
  void SetUp() override {
    const char* connection = std::getenv("TX_PG_CONNECTION");
    if (connection == nullptr || *connection == '\0') GTEST_SKIP() << "TX_PG_CONNECTION not set";
    connection_ = connection;
    pairs_ = testing_support::OdbcPairs(connection_);
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::transform(test.begin(), test.end(), test.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    database_ = "tx_run_" + std::to_string(::getpid()) + "_" + test.substr(0, 30);
    ASSERT_TRUE(db::OpenOdbc(connection_, &admin_).ok());
    admin_->Execute("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    ASSERT_TRUE(admin_->Execute("CREATE DATABASE " + database_).ok());
    created_ = true;
    server_ = Connect(database_);
    ASSERT_NE(server_, nullptr);
    db::Status s = database::CreateServerPharmacy(*server_, database::SchemaOptions());
    ASSERT_TRUE(s.ok()) << s.ToString();

    testing_support::UseServerSettings(pairs_, database_, &program.settings);
  }

  void TearDown() override {
    window.reset();
    program.store.reset();
    server_.reset();
    if (created_) admin_->Execute("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
  }

  std::unique_ptr<db::Database> Connect(const std::string& database) {
    std::string own = connection_;
    std::string from = "Database=" + pairs_["database"];
    size_t at = own.find(from);
    if (at == std::string::npos) return nullptr;
    own.replace(at, from.size(), "Database=" + database);
    std::unique_ptr<db::Database> d;
    db::Status s = db::OpenOdbc(own, &d);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return d;
  }

  // The delivered file as a SQLite database with a full price table.
  void Deliver(const std::vector<Price>& rows, const std::string& notice = "20261201") {
    std::unique_ptr<db::Database> file;
    ASSERT_TRUE(db::OpenSqlite(tree.Host(kDelivered), true, &file).ok());
    std::string create = "CREATE TABLE \"DBF심평원약\" (" + MasterColumns() + ")";
    ASSERT_TRUE(file->Execute(create).ok());
    ASSERT_TRUE(file->Execute("BEGIN").ok());
    InsertPrices(*file, "DBF심평원약", rows);
    ASSERT_TRUE(file->Execute("COMMIT").ok());
    ASSERT_TRUE(file->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" TEXT)").ok());
    ASSERT_TRUE(file->Execute("INSERT INTO \"고시적용일\" VALUES (?)", {notice}).ok());
  }

  void AddProducts(const std::vector<Product>& products) {
    for (const Product& p : products) {
      for (const char* table : {"상품", "사용약품"}) {
        if (std::string(table) == "사용약품" && p.in_use == 0) continue;
        db::Status s = server_->Execute(
            "INSERT INTO " + Quoted(table) +
                " (\"상품코드\", \"상품명\", \"표준코드\", \"사용구분\", \"기준일자2\", \"약가1\", "
                "\"바코드2\") VALUES (?, ?, ?, ?, ?, 1, 'x')",
            {p.code, p.name, p.standard, p.in_use, p.end});
        ASSERT_TRUE(s.ok()) << s.ToString();
      }
    }
  }

  // Opens the databases as start-up does and presses start; the exit status.
  int Run(bool full_update = true) {
    ui.full_update_on_run = full_update;
    return StartUpdate(window);
  }

  // Rows of a query as tab-joined texts, NULL as "NULL".
  std::vector<std::string> Rows(const std::string& sql) {
    return testing_support::QueryRows(*server_, sql);
  }

  // The master as sorted texts of the columns that tell the rows apart.
  std::vector<std::string> Master() {
    return Rows(
        "SELECT \"표준코드\", \"적용시작일\", \"적용종료일\", \"상한가\", \"업소명\", "
        "\"고시적용일\", \"차액제외\" FROM \"DBF심평원약\" ORDER BY 1, 2, 3, 4, 5, 6, 7");
  }

  std::string connection_;
  std::map<std::string, std::string> pairs_;
  std::string database_;
  bool created_ = false;
  std::unique_ptr<db::Database> admin_, server_;
  std::unique_ptr<update::frm보험약품갱신> window;
};

Price Row(Value standard, Value start, Value end, double upper, Value notice = 20261201) {
  Price p;
  p.standard = std::move(standard);
  p.start = std::move(start);
  p.end = std::move(end);
  p.upper = upper;
  p.notice = std::move(notice);
  return p;
}

// The overlap rules of the merge: earlier periods of a code stay, later ones are replaced; of two
// delivered rows with one code and start only the later stays; an empty code matches only empty
// codes (a NULL one nothing); a delivered NULL code is the empty code, and deletes the empty-code
// rows merged before it that start on or after it; a NULL start deletes nothing; apostrophes and
// NULL dates are stored.
TEST_F(ServerRunTest, MergeReplacesOverlappingPeriods) {
  Price neil = Row("8806000000003", 20260101, 99991231, 30);
  neil.maker = "O'Neil";
  neil.difference = Value();
  InsertPrices(*server_, "DBF심평원약",
               {Row("8806000000001", 20200101, 20221231, 1, 20191201),
                Row("8806000000001", 20240101, 20251231, 2, 20231201),
                Row("8806000000001", 20300101, 99991231, 3, 20291201),
                Row("8806000000002", 20240101, 99991231, 4, 20231201),
                Row("", 20240101, 99991231, 5, 20231201), Row("", 20200101, 99991231, 6, 20191201),
                Row(Value(), 20240101, 99991231, 7, 20231201),
                Row("8806000000009", Value(), 99991231, 8, 20231201)});
  Deliver(
      {Row("8806000000001", 20250101, 99991231, 12), Row("8806000000001", 20230101, 20241231, 11),
       Row("8806000000002", 20240101, 99991231, 21), Row("8806000000002", 20240101, 99991231, 22),
       Row("", 20230101, 99991231, 50), Row("", 20250101, 99991231, 51),
       Row(Value(), 20240101, 99991231, 70), neil, Row("8806000000009", Value(), Value(), 80),
       Row("8806000000009", 20240101, 99991231, 81)});
  ASSERT_EQ(report::kExitUpdated, Run(/*full_update=*/true));
  EXPECT_EQ(Master(), (std::vector<std::string>{
                          "\t20200101\t99991231\t6\t한빛제약(주)\t20191201\t0",
                          "\t20230101\t99991231\t50\t한빛제약(주)\t20261201\t0",
                          "\t20240101\t99991231\t70\t한빛제약(주)\t20261201\t0",
                          "8806000000001\t20200101\t20221231\t1\t한빛제약(주)\t20191201\t0",
                          "8806000000001\t20230101\t20241231\t11\t한빛제약(주)\t20261201\t0",
                          "8806000000001\t20250101\t99991231\t12\t한빛제약(주)\t20261201\t0",
                          "8806000000002\t20240101\t99991231\t22\t한빛제약(주)\t20261201\t0",
                          "8806000000003\t20260101\t99991231\t30\tO'Neil\t20261201\tNULL",
                          "8806000000009\t20240101\t99991231\t81\t한빛제약(주)\t20261201\t0",
                          "8806000000009\tNULL\t99991231\t8\t한빛제약(주)\t20231201\t0",
                          "8806000000009\tNULL\tNULL\t80\t한빛제약(주)\t20261201\t0",
                          "NULL\t20240101\t99991231\t7\t한빛제약(주)\t20231201\t0",
                      }));
  EXPECT_EQ(window->summary().master_rows, 10);
}

// With the box clear the rows of the delivered notice leave the master first and only rows of new
// notices come back; the maker is trimmed.
TEST_F(ServerRunTest, MergeWithoutFullUpdateTakesNewNoticesOnly) {
  Price again = Row("8806000000001", 20261201, 99991231, 9, 20261201);
  InsertPrices(*server_, "DBF심평원약",
               {Row("8806000000001", 20240101, 99991231, 1, 20241201), again,
                Row("8806000000002", 20250101, 99991231, 2, 20261201)});
  Price fresh = Row("8806000000001", 20261201, 99991231, 10, 20261201);
  fresh.maker = "  새봄약품 ";
  Deliver({Row("8806000000003", 20240101, 99991231, 3, 20241201),  // old notice: not merged
           fresh});
  ASSERT_EQ(report::kExitUpdated, Run(/*full_update=*/false));
  EXPECT_EQ(Master(), (std::vector<std::string>{
                          "8806000000001\t20240101\t99991231\t1\t한빛제약(주)\t20241201\t0",
                          "8806000000001\t20261201\t99991231\t10\t새봄약품\t20261201\t0",
                      }));
  EXPECT_EQ(Rows("SELECT \"날짜\", \"구분\", \"참고\" FROM \"갱신정보\""),
            std::vector<std::string>{"20261201\t0\t20261201 고시기준 상품자료갱신"});
}

// A list without a single price row is no notice: refused, and nothing recorded as applied.
TEST_F(ServerRunTest, AListWithoutAPriceRowIsNoNotice) {
  DeliverFixture("price-empty.MDB");
  InsertPrices(*server_, "DBF심평원약", {Row("8806000000001", 20240101, 99991231, 1, 20241201)});
  ASSERT_EQ(report::kExitFailure, Run(/*full_update=*/false));
  EXPECT_EQ(Master().size(), 1u);
  EXPECT_TRUE(Rows("SELECT \"참고\" FROM \"갱신정보\"").empty());
  EXPECT_NE(ui.MessageTexts().back().find("약가 행이 하나도 없습니다"), std::string::npos);
}

// The cascade of the server: A (current) and C (future) write 바코드2 as the text '0', B (same
// period as the product) sets the standard code, a past row changes nothing; products in use get
// the same values in 사용약품.
TEST_F(ServerRunTest, ProductCascade) {
  Price past = Row("8806000000001", 20230101, 20231231, 51);
  Price current = Row("8806000000001", 20240101, 20261231, 50);
  Price future = Row("8806000000001", 20270101, 99991231, 48);
  future.bonus = 2.5;
  Price past_only = Row("8806000000002", 20230101, 20231231, 61);    // no condition holds
  Price same_period = Row("8806000000003", 20220101, 20231231, 71);  // B: end = 기준일자2
  same_period.name = "겐타마이신 주사액";
  same_period.benefit = Value();
  Price current_only = Row("8806000000004", 20240101, 99991231, 81);
  current_only.benefit = " 2 ";
  Deliver({future, past, current, past_only, same_period, current_only});
  AddProducts({{"0000000001", "8806000000001", "a", 1},
               {"0000000002", "8806000000002", "b", 1, "20991231"},
               {"0000000003", "8806000000003", "c", 1},
               {"0000000004", "8806000000004", "d", 0}});

  ASSERT_EQ(report::kExitUpdated, Run());
  const std::string columns =
      "\"상품코드\", \"상품명\", \"기준일자1\", \"기준일자2\", \"약가1\", \"약가2\", \"바코드2\", "
      "\"바코드구분\", \"코드구분\", \"복용구분\", \"급여구분\", \"표준코드\", \"연합회코드\"";
  const std::vector<std::string> products = {
      "0000000001\t아세트아미노펜정500mg\t20270101\t99991231\t48\t2."
      "5\t0\t0\t3\t0\t1\t8806000000001\t641900010",
      "0000000002\tb\tNULL\t20991231\t1\tNULL\tx\tNULL\tNULL\tNULL\tNULL\t8806000000002\tNULL",
      "0000000003\t겐타마이신주사액\t20220101\t20231231\t71\t0\t0\t0\t3\t2\t\t8806000000003\t641900"
      "010",
      "0000000004\t아세트아미노펜정500mg\t20240101\t99991231\t81\t0\t0\t0\t3\t0\t2\t8806000000004\t"
      "641900010",
  };
  EXPECT_EQ(Rows("SELECT " + columns + " FROM \"상품\" ORDER BY 1"), products);
  // 사용약품 runs the same cascade with the past row included: the in-use product 0000000002 takes
  // its past row there.
  EXPECT_EQ(Rows("SELECT " + columns + " FROM \"사용약품\" ORDER BY 1"),
            (std::vector<std::string>{products[0],
                                      "0000000002\t아세트아미노펜정500mg\t20230101\t20231231\t61\t0"
                                      "\t0\t0\t3\t0\t1\t8806000000002\t641900010",
                                      products[2]}));
  EXPECT_EQ(Rows("SELECT \"날짜\", \"구분\", \"참고\" FROM \"갱신정보\""),
            std::vector<std::string>{"20261201\t0\t20261201 전체약품 상품자료갱신"});
  EXPECT_EQ(ui.MessageTexts().back(), "약가갱신 작업을 성공적으로 수행하였습니다.");
  EXPECT_EQ(ui.window->progress.back(), 100);
  ASSERT_FALSE(ui.window->labels.empty());
  EXPECT_EQ(ui.window->labels.back(), "TX60 20261201일자 약가갱신 6 / 6건 완료.");
  EXPECT_EQ(window->summary().changes.changed(), 3);
}

// New products are numbered from the highest stored code in ten digits; two rows of one code
// without a product add one product; TARN0101 is an ordinary code on the server. The merge stores
// an empty 정리명 as empty text, so the product's 정리명 is empty too.
TEST_F(ServerRunTest, NewProductsAndTarnRow) {
  AddProducts({{"0000001233", "8800000000000"}, {"0000000050", "TARN0101", "t", 1}});
  Price a = Row("8806000000002", 20240101, 99991231, 10);
  a.name = "세파클러 캡슐 250mg";
  a.maker = "  O'Neil  ";
  Price a2 = a;
  a2.start = 20270101;
  Price b = Row("8806000000001", Value(), 99991231, 20);
  b.name = "외용 겔";
  b.short_name = "겔";
  Price tarn = Row("TARN0101", 20240101, 99991231, 0);
  Deliver({a, a2, b, tarn});

  ASSERT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(
      Rows("SELECT \"상품코드\", \"표준코드\", \"상품명\", \"제조회사\", \"바코드\", "
           "\"복용구분\", \"정리명\", \"이월일자\", \"기준일자1\", \"바코드2\", \"사용구분\", "
           "\"재고관리여부\", \"향정약품구분\" FROM \"상품\" WHERE \"상품코드\" NOT IN "
           "('0000001233', '0000000050') ORDER BY 1"),
      (std::vector<std::string>{
          "0000001234\t8806000000002\t세파클러캡슐250mg\tO'"
          "Neil\t0000001234\t0\t\t20261201\t20240101\t0\t0\t1\t1",
          "0000001235\t8806000000001\t외용겔\t한빛제약(주)"
          "\t0000001235\t1\t겔\t20261201\t\t0\t0\t1\t1",
      }));
  EXPECT_EQ(
      Rows("SELECT \"약가1\", \"바코드2\" FROM \"사용약품\" WHERE \"상품코드\" = '0000000050'"),
      std::vector<std::string>{"0\t0"});
  EXPECT_EQ(window->summary().products_added, 2);
}

// A failing statement stops the run with a message and without a run record.
TEST_F(ServerRunTest, FailureStopsTheRun) {
  Deliver({Row("8806000000001", 20240101, 99991231, 10)});
  ASSERT_TRUE(server_
                  ->Execute("ALTER TABLE \"상품\" ADD CONSTRAINT 이름검사 CHECK (\"상품명\" <> "
                            "'아세트아미노펜정500mg')")
                  .ok());
  EXPECT_EQ(report::kExitFailure, Run());
  EXPECT_TRUE(Rows("SELECT * FROM \"갱신정보\"").empty());
  EXPECT_TRUE(Rows("SELECT * FROM \"상품\"").empty());
  EXPECT_NE(ui.MessageTexts().back().find("약가 갱신중 오류가 발생하였습니다."), std::string::npos);
}

// A run record that 갱신정보 refuses: the run cannot record itself, so it fails and says why, and
// its note stays for the next run.
TEST_F(ServerRunTest, RunRecordThatCannotBeWrittenFailsTheRun) {
  Deliver({Row("8806000000001", 20240101, 99991231, 10)});
  ASSERT_TRUE(
      server_
          ->Execute(
              "ALTER TABLE \"갱신정보\" ADD CONSTRAINT 기록검사 CHECK (\"날짜\" <> '20261201')")
          .ok());
  EXPECT_EQ(report::kExitFailure, Run());
  EXPECT_TRUE(Rows("SELECT * FROM \"갱신정보\"").empty());
  const std::string last = ui.MessageTexts().back();
  EXPECT_EQ(last.rfind("갱신정보에 작업 기록을 쓰지 못하여 약가갱신을 마치지 못했습니다.", 0), 0u)
      << last;
  EXPECT_TRUE(tree.Exists("C:\\Tarnexa\\EDI\\약가갱신미완료.txt"));
  EXPECT_FALSE(window->summary().completed);
}

// A NULL standard code equals nothing, not even the empty code of the row before: each master row
// with a NULL code adds a product of its own (stored with an empty code).
TEST_F(ServerRunTest, NullStandardCodesAddAProductEach) {
  InsertPrices(*server_, "DBF심평원약",
               {Row(Value(), 20240101, 99991231, 7, 20231201),
                Row(Value(), 20250101, 99991231, 8, 20231201)});
  // A code first: an empty code would equal the previous code that a run starts with.
  Deliver({Row("8806000000001", 20240101, 99991231, 1), Row("", 20240101, 99991231, 5)});
  ASSERT_EQ(report::kExitUpdated, Run(/*full_update=*/true));
  EXPECT_EQ(Rows("SELECT \"표준코드\", \"약가1\" FROM \"상품\" ORDER BY \"상품코드\""),
            (std::vector<std::string>{"8806000000001\t1", "\t5", "\t7", "\t8"}));
}

// The Access list of the fixtures: ties on code and start keep stored order, an apostrophe is
// stored as it is, a NULL start is stored as NULL.
TEST_F(ServerRunTest, AccessListEndToEnd) {
  DeliverFixture("price-small.MDB");
  AddProducts({{"0000000010", "8806633000800", "메트포르민", 1}});
  ASSERT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(Rows("SELECT \"기준일자1\", \"기준일자2\", \"약가1\" FROM \"사용약품\""),
            std::vector<std::string>{"20261201\t99991231\t85"});
  EXPECT_EQ(Rows("SELECT \"제조회사\" FROM \"상품\" WHERE \"표준코드\" = '8806521000507'"),
            std::vector<std::string>{"O'Neil Pharma Korea"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"DBF심평원약\""), std::vector<std::string>{"15"});
  EXPECT_EQ(Rows("SELECT \"적용시작일\" FROM \"DBF심평원약\" WHERE \"표준코드\" = '8806633000909'"),
            std::vector<std::string>{"NULL"});
}

// A delivered list, a master and products with the cases that decide the result mixed at random:
// codes in several periods, ties on code and start, NULL starts and ends, empty codes, products
// sharing a standard code, products in use, codes without product.
struct Scenario {
  std::vector<Price> master, delivered;
  std::vector<Product> products;
};

Scenario Generate(int codes) {
  std::mt19937 rng(20261201);
  auto pick = [&rng](const std::vector<Value>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  };
  auto chance = [&rng](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  const std::vector<Value> starts = {20230101, 20240101, 20250101, 20261201, 20270101, Value()};
  const std::vector<Value> ends = {20231231, 20261130, 20261231, 99991231, Value()};
  const std::vector<Value> notices = {20221201, 20241201, 20261201};
  const std::vector<std::string> product_ends = {"20231231", "20261231", "99991231", ""};
  Scenario s;
  int product = 1;
  for (int c = 0; c < codes; ++c) {
    // An empty code, and a NULL one, which the merge writes and deletes by as the empty code.
    const Value standard = c == 0   ? Value("")
                           : c == 1 ? Value()
                                    : Value("880600" + std::to_string(1000000 + c));
    int periods = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int i = 0; i < periods; ++i) {
      // A delivered period ends on or after its start (the checks before a run refuse others).
      Value start = pick(starts), end = pick(ends);
      if (!start.is_null() && !end.is_null() && end.AsInt() < start.AsInt()) std::swap(start, end);
      Price p = Row(standard, start, end, 10.0 + c + i * 0.25, pick(notices));
      // The NULL code's first row starts before a row of the empty code, which it then deletes.
      if (c <= 1 && i == 0) p.start = c == 0 ? 20250101 : 20230101, p.notice = 20261201;
      if (chance(10)) p.maker = " O'Neil \"A\\B\"\t ";
      if (chance(10)) p.name = "주사 외용 " + std::to_string(c);
      if (chance(5)) p.difference = Value();
      s.delivered.push_back(p);
    }
    for (int i = std::uniform_int_distribution<int>(0, 2)(rng); i > 0; --i) {
      s.master.push_back(Row(standard, pick(starts), pick(ends), 1.0 + c, pick(notices)));
    }
    int products = chance(25) || standard.is_null() ? 0 : chance(90) ? 1 : 2;
    for (int i = 0; i < products; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%010d", product++);
      s.products.push_back({code, standard.AsText(), "옛이름", chance(50) ? 1 : 0,
                            product_ends[std::uniform_int_distribution<size_t>(0, 3)(rng)]});
    }
  }
  // A product with the empty code, which the writes of rows without a joined product are keyed by.
  s.products.push_back({"", "8806001000002", "옛이름", 1, "20261231"});
  std::shuffle(s.delivered.begin(), s.delivered.end(), rng);
  return s;
}

// The set-based merge and the collected synchronisation writes leave the master, 상품 and
// 사용약품 exactly as the statement-by-statement procedure does, with and without the full update.
TEST_F(ServerRunTest, SetBasedWritesEqualStatementByStatement) {
  const Scenario scenario = Generate(600);
  Deliver(scenario.delivered);
  auto run = [&](bool one_by_one, bool full_update) {
    std::string name = database_ + (one_by_one ? "_a" : "_b");
    admin_->Execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    EXPECT_TRUE(admin_->Execute("CREATE DATABASE " + name).ok());
    std::vector<std::string> tables;
    {
      server_ = Connect(name);
      EXPECT_TRUE(database::CreateServerPharmacy(*server_, database::SchemaOptions()).ok());
      server_->Begin();
      InsertPrices(*server_, "DBF심평원약", scenario.master);
      AddProducts(scenario.products);
      server_->Commit();
      program.settings.DATABASE = name;
      window.reset();
      program.store.reset();
      program.update_options.writes_one_by_one = one_by_one;
      // Each run is the first of its database: the record of applied files (kept in the
      // update-file folder on a server) must not hold the file from the run before.
      std::filesystem::remove(tree.Host("C:\\Tarnexa\\EDI\\약가파일적용기록.txt"));
      EXPECT_EQ(report::kExitUpdated, Run(full_update));
      program.update_options.writes_one_by_one = false;
      window.reset();
      program.store.reset();
      for (const char* sql :
           {"SELECT * FROM \"DBF심평원약\" ORDER BY 21, 2, 3, 1, 7, 8, 6, 20, 22, 23",
            "SELECT * FROM \"상품\" ORDER BY 1", "SELECT * FROM \"사용약품\" ORDER BY 1",
            "SELECT \"날짜\", \"참고\" FROM \"갱신정보\""}) {
        std::vector<std::string> rows = Rows(sql);
        tables.insert(tables.end(), rows.begin(), rows.end());
        tables.push_back("--");
      }
      server_.reset();
    }
    admin_->Execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    return tables;
  };
  for (bool full_update : {true, false}) {
    SCOPED_TRACE(full_update ? "full update" : "new notices");
    std::vector<std::string> reference = run(true, full_update);
    std::vector<std::string> fast = run(false, full_update);
    EXPECT_GT(reference.size(), 1000u);
    ASSERT_EQ(reference.size(), fast.size());
    for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(reference[i], fast[i]) << "row " << i;
  }
}

}  // namespace
