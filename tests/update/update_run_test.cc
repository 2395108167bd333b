// End-to-end runs of the update procedures on an embedded pharmacy built from the schema, with a
// delivered price list written as a SQLite file (the reader accepts either kind) or taken from the
// Access fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/open_databases.h"
#include "db/column_values.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "price_rows.h"
#include "records/price_master_columns.h"
#include "records/product_record.h"
#include "report/program_end.h"
#include "support/query_rows.h"
#include "update/update_window.h"

namespace {

using db::Value;
using testing_support::PharmacyTest;

constexpr char kNote[] = "C:\\Tarnexa\\DB\\약가갱신미완료.txt";

using update_test::InsertPrices;
using update_test::MasterColumns;
using update_test::Price;
using update_test::Product;

class UpdateRunTest : public ::testing::Test, public PharmacyTest {
 protected:
  void SetUp() override { CreatePharmacy(); }

  // The delivered file as a SQLite database with a full price table and notice 20261201.
  void Deliver(const std::vector<Price>& rows, const std::string& notice = "20261201") {
    std::unique_ptr<db::Database> file;
    ASSERT_TRUE(db::OpenSqlite(tree.Host(kDelivered), true, &file).ok());
    ASSERT_TRUE(file->Execute("CREATE TABLE \"DBF심평원약\" (" + MasterColumns() + ")").ok());
    InsertPrices(*file, "DBF심평원약", rows);
    ASSERT_TRUE(file->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" TEXT)").ok());
    ASSERT_TRUE(file->Execute("INSERT INTO \"고시적용일\" VALUES (?)", {notice}).ok());
  }

  void AddProducts(const std::vector<Product>& products) {
    auto refer = Open(kRefer);
    auto main = Open(kMain);
    for (const Product& p : products) {
      for (auto* d : {refer.get(), main.get()}) {
        if (d == main.get() && p.in_use == 0) continue;
        std::string table = d == refer.get() ? "상품" : "사용약품";
        ASSERT_TRUE(d->Execute("INSERT INTO \"" + table +
                                   "\" (상품코드, 상품명, 표준코드, 사용구분, 기준일자2, 약가1) "
                                   "VALUES (?, ?, ?, ?, ?, 1)",
                               {p.code, p.name, p.standard, p.in_use, p.end})
                        .ok());
      }
    }
  }

  // Opens the databases as start-up does and presses start; the exit status.
  int Run(bool full_update = true) {
    ui.full_update_on_run = full_update;
    return StartUpdate(window);
  }

  // Rows of a query as tab-joined texts.
  std::vector<std::string> Rows(const std::string& windows_path, const std::string& sql) {
    return testing_support::QueryRows(*Open(windows_path), sql);
  }

  // Makes inserts into a table of the reference database fail where `condition` holds.
  void FailInserts(const std::string& table, const std::string& condition,
                   const std::string& message) {
    db::Status s =
        Open(kRefer)->Execute("CREATE TRIGGER 실패 BEFORE INSERT ON " + table + " WHEN " +
                              condition + " BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
    ASSERT_TRUE(s.ok()) << s.ToString();
  }

  // An empty pharmacy again, without delivered file, note or error log.
  void StartAfresh() {
    window.reset();
    program.store.reset();
    std::filesystem::remove_all(tree.Host(kDbFolder));
    std::filesystem::remove(tree.Host(kDelivered));
    std::filesystem::remove(tree.Host(kErrorLog));
    CreatePharmacy();
  }

  std::vector<std::string> RunRecords() {
    return Rows(kMain, "SELECT 날짜, 구분, 참고 FROM 갱신정보");
  }

  std::unique_ptr<update::frm보험약품갱신> window;
};

TEST_F(UpdateRunTest, PastCurrentFutureRowsLeaveTheProductWithTheFutureRow) {
  Price past, current, future;
  past.start = 20230101, past.end = 20231231, past.upper = 51.0;
  current.start = 20240101, current.end = 20261231, current.upper = 50.0;
  future.start = 20270101, future.end = 99991231, future.upper = 48.0, future.bonus = 2.5;
  Deliver({future, past, current});
  AddProducts({{"0000000007", "8806419000108", "옛이름", 1}});

  EXPECT_EQ(report::kExitUpdated, Run());
  const char* sql =
      "SELECT 상품명, 기준일자1, 기준일자2, 약가1, 약가2, 바코드2, 바코드구분, 코드구분, 복용구분 "
      "FROM %s WHERE 상품코드 = '0000000007'";
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, sql, "상품");
  EXPECT_EQ(
      Rows(kRefer, buffer),
      std::vector<std::string>{"아세트아미노펜정500mg\t20270101\t99991231\t48\t2.5\t0\t0\t3\t0"});
  std::snprintf(buffer, sizeof buffer, sql, "사용약품");
  EXPECT_EQ(
      Rows(kMain, buffer),
      std::vector<std::string>{"아세트아미노펜정500mg\t20270101\t99991231\t48\t2.5\t0\t0\t3\t0"});
  EXPECT_EQ(RunRecords(), std::vector<std::string>{"20261201\t0\t20261201 전체약품 상품자료갱신"});
  EXPECT_EQ(ui.MessageTexts().back(), "약가갱신 작업을 성공적으로 수행하였습니다.");
  EXPECT_EQ(window->summary().master_rows, 3);
  // Three price rows rewrote one product: one product changed.
  EXPECT_EQ(window->summary().changes.changed(), 1);
  // Behind the success message the window shows the run as done.
  EXPECT_EQ(ui.window->progress_label, "TX60 20261201일자 약가갱신 총건수 ☞3 / 3건 완료.");
  EXPECT_FALSE(ui.window->animation_visible);
  EXPECT_FALSE(ui.window->busy);
}

TEST_F(UpdateRunTest, NewProductsAreNumberedFromTheHighestCode) {
  AddProducts({{"0000001233", "8800000000000"}});
  Price a, a2, b, c, d, e;
  a.standard = "8806000000002", a.name = "세파클러 캡슐 250mg", a.maker = "  O'Neil  ";
  a2 = a, a2.start = 20270101;  // same code, no product: no second product
  b.standard = "8806000000001", b.name = "겐타마이신 주사액", b.benefit = Value();
  c.standard = "8806000000003", c.name = "내복용 정장주사 혼합";
  d.standard = "8806000000004", d.name = "포비돈 외용액", d.short_name = "포비돈";
  e.standard = "8806000000005", e.name = "주사 외용 겔", e.start = Value();
  Deliver({a, a2, b, c, d, e});

  EXPECT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(Rows(kRefer,
                 "SELECT 상품코드, 표준코드, 상품명, 제조회사, 바코드, 복용구분, 급여구분, 정리명, "
                 "이월일자, 기준일자1, 바코드2, 사용구분 FROM 상품 WHERE 상품코드 <> '0000001233' "
                 "ORDER BY 상품코드"),
            (std::vector<std::string>{
                "0000001234\t8806000000005\t주사외용겔\t한빛제약(주)"
                "\t0000001234\t1\t1\t주사외용겔\t20261201\t\t0\t0",
                "0000001235\t8806000000004\t포비돈외용액\t한빛제약(주)"
                "\t0000001235\t1\t1\t포비돈\t20261201\t20240101\t0\t0",
                "0000001236\t8806000000003\t내복용정장주사혼합\t한빛제약(주)"
                "\t0000001236\t0\t1\t내복용정장주사혼합\t20261201\t20240101\t0\t0",
                "0000001237\t8806000000002\t세파클러캡슐250mg\tO'"
                "Neil\t0000001237\t0\t1\t세파클러캡슐250mg\t20261201\t20240101\t0\t0",
                "0000001238\t8806000000001\t겐타마이신주사액\t한빛제약(주)"
                "\t0000001238\t2\t\t겐타마이신주사액\t20261201\t20240101\t0\t0",
            }));
  EXPECT_EQ(Rows(kMain, "SELECT COUNT(*) FROM 사용약품"), std::vector<std::string>{"0"});
  EXPECT_EQ(window->summary().products_added, 5);
}

TEST_F(UpdateRunTest, InUseRulesAndTarnRow) {
  Price used, unused, tarn;
  used.standard = "8806000000001", used.upper = 70.0;
  unused.standard = "8806000000002", unused.upper = 71.0;
  tarn.standard = "TARN0101", tarn.upper = 72.0;
  Deliver({used, unused, tarn});
  AddProducts({{"0000000001", "8806000000001", "a", 1},
               {"0000000002", "8806000000002", "b", 0},
               {"0000000003", "TARN0101", "c", 1}});
  auto main = Open(kMain);  // a 사용약품 row for the unused product that must stay as it is
  ASSERT_TRUE(
      main->Execute("INSERT INTO 사용약품 (상품코드, 상품명, 약가1) VALUES ('0000000002', 'b', 1)")
          .ok());
  main.reset();

  EXPECT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(Rows(kRefer, "SELECT 상품코드, 약가1 FROM 상품 ORDER BY 상품코드"),
            (std::vector<std::string>{"0000000001\t70", "0000000002\t71", "0000000003\t72"}));
  EXPECT_EQ(Rows(kMain, "SELECT 상품코드, 약가1 FROM 사용약품 ORDER BY 상품코드"),
            (std::vector<std::string>{"0000000001\t70", "0000000002\t1", "0000000003\t1"}));
}

// A list without a single price row is no notice: refused, and nothing recorded as applied.
TEST_F(UpdateRunTest, AListWithoutAPriceRowIsNoNotice) {
  DeliverFixture("price-empty.MDB");
  auto before = DatabaseFiles();
  EXPECT_EQ(report::kExitFailure, Run(/*full_update=*/true));
  EXPECT_TRUE(RunRecords().empty());
  EXPECT_EQ(DatabaseFiles(), before);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().title, "약가파일 확인");
  EXPECT_NE(ui.messages.back().text.find("약가 행이 하나도 없습니다"), std::string::npos);
}

TEST_F(UpdateRunTest, OnlyNewNoticesAreSynchronisedWithoutTheFullUpdate) {
  Price old_notice, new_notice;
  old_notice.standard = "8806000000001", old_notice.notice = 20241201;
  new_notice.standard = "8806000000002", new_notice.notice = 20261201;
  InsertPrices(*Open(kRefer), "DBF심평원약가", {old_notice});  // previous notice 20241201
  Deliver({old_notice, new_notice});
  EXPECT_EQ(report::kExitUpdated, Run(/*full_update=*/false));
  EXPECT_EQ(Rows(kRefer, "SELECT 표준코드 FROM 상품"), std::vector<std::string>{"8806000000002"});
  EXPECT_EQ(Rows(kRefer, "SELECT COUNT(*) FROM DBF심평원약가"), std::vector<std::string>{"2"});
}

// A failed row: asked, the user decides; unattended, the run stops unless told to go on. Any run
// with a failed row ends without a run record and without status 0, keeps the resume note, and
// Error.LOG holds the row.
TEST_F(UpdateRunTest, AfterAFailedRow) {
  using Answers = ui::RunOptions::Answers;
  const struct {
    const char* name;
    Answers answers;
    bool continue_on_error;
    ui::Answer answer;  // to "계속 진행 합니까?", when asked
    int status;
    bool good_row_written;
    const char* last_message;
  } cases[] = {
      {"asked, No", Answers::kAsk, false, ui::Answer::kNo, report::kExitCancelled, false,
       "약가갱신 작업 취소."},
      {"asked, Yes", Answers::kAsk, false, ui::Answer::kYes, report::kExitFailure, true,
       "약가갱신 작업을 마쳤으나 1건의 자료에서 오류가 발생하였습니다."},
      {"--yes", Answers::kYes, false, ui::Answer::kYes, report::kExitFailure, false,
       "오류가 발생하여 약가갱신을 중단합니다."},
      {"--yes --continue-on-error", Answers::kYes, true, ui::Answer::kNo, report::kExitFailure,
       true, "약가갱신 작업을 마쳤으나 1건의 자료에서 오류가 발생하였습니다."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    Price bad, good;
    bad.standard = "8806000000002", good.standard = "8806000000001";
    Deliver({bad, good});
    FailInserts("상품", "NEW.표준코드 = '8806000000002'", "넣기 실패");
    ui.messages.clear();
    ui.answers.clear();
    ui.default_answer = c.answer;
    program.options.answers = c.answers;
    program.options.continue_on_error = c.continue_on_error;

    EXPECT_EQ(c.status, Run());
    EXPECT_TRUE(RunRecords().empty());
    EXPECT_EQ(Rows(kRefer, "SELECT 표준코드 FROM 상품"),
              c.good_row_written ? std::vector<std::string>{"8806000000001"}
                                 : std::vector<std::string>{});
    std::vector<std::string> texts = ui.MessageTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back().rfind(c.last_message, 0), 0u) << texts.back();
    const bool asked =
        std::find(texts.begin(), texts.end(), "약가 갱신 작업을 계속 진행 합니까?") != texts.end();
    EXPECT_EQ(asked, c.answers == Answers::kAsk);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "약가 갱신중 오류가 발생하였습니다."),
              texts.end());
    const std::string details = texts[texts.size() - (asked ? 3 : 2)];
    EXPECT_NE(
        details.find("오류 발생한 약품의 정보는 다음과 같습니다.\r\n성분코드   ☞ 101301ATB\r\n"),
        std::string::npos);
    EXPECT_NE(details.find("오류내용   ☞ 넣기 실패"), std::string::npos);
    EXPECT_NE(tree.ReadFile(kErrorLog).find("넣기 실패 [1번째 자료, 표준코드 8806000000002"),
              std::string::npos);
    EXPECT_TRUE(tree.Exists(kNote));
    EXPECT_EQ(window->summary().rows_failed, 1);
  }
}

// A main database the program may not write (its header asks for a newer writer): the products
// are synchronised, but without its run record the run fails and says why.
TEST_F(UpdateRunTest, ReadOnlyMainDatabaseFailsTheRun) {
  Deliver({Price()});
  {
    std::fstream file(tree.Host(kMain), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(18);  // the file format's write version
    file.put(3);
  }
  EXPECT_EQ(report::kExitFailure, Run());
  EXPECT_TRUE(RunRecords().empty());
  const std::string last = ui.MessageTexts().back();
  EXPECT_EQ(last.rfind("갱신정보에 작업 기록을 쓰지 못하여 약가갱신을 마치지 못했습니다.", 0), 0u);
  EXPECT_NE(last.find("readonly"), std::string::npos) << last;
  EXPECT_TRUE(tree.Exists(kNote));
  EXPECT_FALSE(window->summary().completed);
}

// A NULL standard code equals nothing, not even the empty code of the row before: each such row
// adds a product (stored with an empty code). (A code holding a NUL never gets this far: the checks
// before the run refuse the file.)
TEST_F(UpdateRunTest, NullStandardCodes) {
  Price empty, null_a, null_b, next;
  empty.standard = "", empty.code = "E";
  null_a.standard = Value(), null_a.code = "N1";
  null_b.standard = Value(), null_b.code = "N2", null_b.start = 20250101;
  next.standard = "8806000000001", next.code = "NEXT";
  Deliver({next, empty, null_a, null_b});

  EXPECT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(Rows(kRefer, "SELECT 연합회코드, 표준코드 FROM 상품 ORDER BY 상품코드"),
            (std::vector<std::string>{"NEXT\t8806000000001", "E\t", "N1\t", "N2\t"}));
  EXPECT_EQ(window->summary().rows_failed, 0);
}

// Holding each batch's writes and sending every product's last values leaves the products and the
// in-use products as writing each row's statements in turn does: products written by several
// periods of their code (some in the product's own period, which keeps its 표준코드), and the
// product of the empty code, which the later rows of codes without a product write, across batches.
TEST_F(UpdateRunTest, HeldWritesEqualStatementByStatement) {
  std::vector<Price> rows;
  std::vector<Product> products = {{"", "8806000000000", "옛이름", 1, "20261231"}};
  const Value starts[] = {20230101, 20240101, 20270101};
  const Value ends[] = {20231231, 20261231, 99991231};
  const char* product_ends[] = {"", "20261231", "99991231"};
  for (int c = 0; c < 200; ++c) {
    Price p;
    p.standard = "88060" + std::to_string(10000000 + c);
    p.code = "6419" + std::to_string(10000 + c);
    for (int i = 0; i <= c % 3; ++i) {
      p.start = starts[(c + i) % 3], p.end = ends[(c + i) % 3], p.upper = 10.0 + c + i;
      rows.push_back(p);
    }
    if (c % 4 == 0) continue;
    char code[16];
    std::snprintf(code, sizeof code, "%010d", c + 1);
    products.push_back({code, p.standard.AsText(), "옛이름", c % 2, product_ends[c % 3]});
  }
  auto run = [&](bool one_by_one) {
    StartAfresh();
    Deliver(rows);
    AddProducts(products);
    program.update_options.writes_one_by_one = one_by_one;
    EXPECT_EQ(report::kExitUpdated, Run());
    program.update_options.writes_one_by_one = false;
    window.reset();
    program.store.reset();
    std::vector<std::string> tables = Rows(kRefer, "SELECT * FROM 상품 ORDER BY 상품코드");
    std::vector<std::string> in_use = Rows(kMain, "SELECT * FROM 사용약품 ORDER BY 상품코드");
    tables.insert(tables.end(), in_use.begin(), in_use.end());
    return tables;
  };
  const std::vector<std::string> reference = run(true);
  EXPECT_GT(reference.size(), 300u);
  EXPECT_EQ(run(false), reference);
}

TEST_F(UpdateRunTest, FailedCopyLeavesTheOldMasterWhole) {
  Price kept, bad;
  kept.code = "KEPT";
  bad.code = "BAD";
  InsertPrices(*Open(kRefer), "DBF심평원약가", {kept});
  Deliver({Price(), bad});
  FailInserts("DBF심평원약가", "NEW.코드 = 'BAD'", "복사 실패");
  EXPECT_EQ(report::kExitFailure, Run());
  EXPECT_EQ(Rows(kRefer, "SELECT 코드 FROM DBF심평원약가"), std::vector<std::string>{"KEPT"});
  EXPECT_TRUE(RunRecords().empty());
}

TEST_F(UpdateRunTest, MissingUpdateFileChangesNothing) {
  Deliver({Price()});
  InsertPrices(*Open(kRefer), "DBF심평원약가", {Price()});
  ui.full_update_on_run = true;
  OpenDatabases();
  std::filesystem::remove(tree.Host(kDelivered));
  window = std::make_unique<update::frm보험약품갱신>(WindowContext());
  int status = ShowStatus(*window);
  EXPECT_EQ(report::kExitFailure, status);
  EXPECT_EQ(ui.MessageTexts().back(), "심평원약.MDB 자료를 찾을수 없어요");
  EXPECT_EQ(Rows(kRefer, "SELECT COUNT(*) FROM DBF심평원약가"), std::vector<std::string>{"1"});
}

TEST(NewCodeTest, TenDigitsFromTheHighestStoredCode) {
  std::unique_ptr<db::Database> d;
  ASSERT_TRUE(db::OpenSqlite(":memory:", true, &d).ok());
  ASSERT_TRUE(d->Execute("CREATE TABLE 상품 (상품코드 TEXT)").ok());
  std::string code;
  ASSERT_TRUE(records::cls상품::New코드_mdb(*d, "상품", &code).ok());
  EXPECT_EQ(code, "0000000001");
  ASSERT_TRUE(d->Execute("INSERT INTO 상품 VALUES ('0000000099'), ('0000000012')").ok());
  ASSERT_TRUE(records::cls상품::New코드(*d, &code).ok());
  EXPECT_EQ(code, "0000000100");
  ASSERT_TRUE(d->Execute("INSERT INTO 상품 VALUES ('99999')").ok());  // text order: highest
  ASSERT_TRUE(records::cls상품::New코드(*d, &code).ok());
  EXPECT_EQ(code, "0000100000");
  EXPECT_FALSE(records::cls상품::New코드_mdb(*d, "없는표", &code).ok());
}

}  // namespace

namespace {

// The national list as delivered (Access file): rows tying on standard code and start date keep
// their stored order, so the later-stored period wins; an apostrophe is stored as it is.
TEST_F(UpdateRunTest, AccessFileTiesKeepStoredOrder) {
  DeliverFixture("price-small.MDB");
  AddProducts({{"0000000010", "8806633000800", "메트포르민", 1}});
  EXPECT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(
      Rows(kRefer, "SELECT 기준일자1, 기준일자2, 약가1 FROM 상품 WHERE 상품코드 = '0000000010'"),
      std::vector<std::string>{"20261201\t99991231\t85"});
  EXPECT_EQ(Rows(kRefer, "SELECT 제조회사 FROM 상품 WHERE 표준코드 = '8806521000507'"),
            std::vector<std::string>{"O'Neil Pharma Korea"});
  EXPECT_EQ(Rows(kRefer, "SELECT COUNT(*) FROM DBF심평원약가"), std::vector<std::string>{"16"});
}

// A delivered table whose columns are declared otherwise than the master's is read in the order
// of the master's stored values: an empty start date stays text in the master, after the numbers,
// while a date delivered as text would sort before them.
TEST_F(UpdateRunTest, RowsDeclaredOtherwiseSortAsTheMasterHoldsThem) {
  Price empty_start, dated;
  empty_start.start = "", empty_start.name = "빈시작일";
  dated.start = "20240101", dated.name = "날짜시작";
  Deliver({empty_start, dated});
  AddProducts({{"0000000007", "8806419000108"}});
  EXPECT_EQ(report::kExitUpdated, Run());
  EXPECT_EQ(Rows(kRefer, "SELECT 상품명, 기준일자1 FROM 상품 WHERE 상품코드 = '0000000007'"),
            std::vector<std::string>{"빈시작일\t"});
}

}  // namespace
