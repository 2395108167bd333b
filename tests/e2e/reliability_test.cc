// Runs killed with SIGKILL at chosen moments: the pharmacy must come out whole, and a second run
// must finish the work.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/engines.h"
#include "e2e/program_run.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr char kSuccess[] = "약가갱신 작업을 성공적으로 수행하였습니다.";
constexpr char kSyncStarts[] = "약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요";
// The note of an update that has not finished its synchronisation.
constexpr char kPendingNote[] = "C:\\Tarnexa\\Data\\약가갱신미완료.txt";
// Server mode has no database folder: its note lies in the update-file folder.
constexpr char kServerPendingNote[] = "C:\\Tarnexa\\DB\\약가갱신미완료.txt";
constexpr char kMasterRefresh[] = "심평원약가 마스터를 수정중입니다";

// Every column the synchronisation writes, without the codes of added products (which depend on
// when a run was interrupted), sorted.
constexpr char kProductValues[] =
    "\"표준코드\", \"상품명\", \"제조회사\", \"취급단위\", \"성분코드\", \"연합회코드\", "
    "\"기준일자1\", \"기준일자2\", \"약가1\", \"약가2\", \"복용구분\", \"약품구분\", \"코드구분\", "
    "\"급여구분\", \"바코드2\", \"바코드구분\", \"DUR여부\", \"제한연령\", \"연령구분\", "
    "\"저가약대체\", \"임의조제\", \"차액제외\", \"정리명\", \"청구규격\", \"사용구분\"";

std::string JournalMode(std::unique_ptr<db::Database> database) {
  return Rows(*database, "PRAGMA journal_mode").at(0);
}

std::vector<std::string> SortedValues(db::Database& database, const std::string& table) {
  std::vector<std::string> rows =
      Rows(database, std::string("SELECT ") + kProductValues + " FROM \"" + table + "\"");
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The demo pharmacy and list: 3,016 rows, whose synchronisation takes about three seconds because
// of the pause every 300 rows. A run killed a second into it and run again ends like a run that
// was never interrupted, product for product.
//
// The telling products are those of codes with several periods that the killed run added: an
// uninterrupted run adds one from the first period and leaves it so (the later periods find no
// product in the join), and so must the second run, although it finds the product stored.
TEST(ReliabilityTest, KilledSynchronisationCompletesOnTheNextRun) {
  ProgramTree whole(nullptr, {"--demo"});
  whole.DeliverFixture("price-demo.MDB");
  const RunResult reference = whole.RunUpdate(/*full=*/false);
  ASSERT_EQ(reference.exit_status, 0) << reference.err;

  ProgramTree killed(nullptr, {"--demo"});
  const std::string highest_code =
      Rows(*killed.OpenProducts(), "SELECT MAX(\"상품코드\") FROM \"상품\"").at(0);
  killed.DeliverFixture("price-demo.MDB");
  const RunResult first = killed.RunUpdate(false, KillPlan{kSyncStarts, milliseconds(1000)});
  ASSERT_TRUE(first.killed);
  ASSERT_EQ(first.signal, SIGKILL);
  ASSERT_EQ(first.err.find(kSuccess), std::string::npos) << "the run ended before the kill";
  EXPECT_TRUE(Rows(*killed.OpenMain(), "SELECT * FROM \"갱신정보\"").empty());
  ASSERT_TRUE(killed.tree().Exists(kPendingNote));
  EXPECT_NE(killed.tree().ReadFile(kPendingNote).find("\nresume\n"), std::string::npos)
      << "no batch was committed before the kill";
  EXPECT_NE(Rows(*killed.OpenProducts(),
                 "SELECT COUNT(*) FROM \"상품\" WHERE \"상품코드\" > '" + highest_code +
                     "' AND \"표준코드\" IN (SELECT \"표준코드\" FROM \"DBF심평원약가\" "
                     "GROUP BY \"표준코드\" HAVING COUNT(*) > 1)"),
            std::vector<std::string>{"0"})
      << "the killed run added no product of a code with several periods";
  // The synchronisation had both files in its write-ahead log; the kill left them so.
  EXPECT_EQ(JournalMode(killed.OpenProducts()), "wal");
  EXPECT_EQ(JournalMode(killed.OpenMain()), "wal");

  killed.DeliverFixture("price-demo.MDB");  // the first run moved it into the update-file folder
  const RunResult second = killed.RunUpdate(false);
  ASSERT_EQ(second.exit_status, 0) << second.err;
  EXPECT_NE(second.err.find(kSuccess), std::string::npos);
  EXPECT_FALSE(killed.tree().Exists(kPendingNote));
  EXPECT_EQ(JournalMode(killed.OpenProducts()), "delete");
  EXPECT_EQ(JournalMode(killed.OpenMain()), "delete");

  EXPECT_EQ(Rows(*killed.OpenProducts(), "SELECT COUNT(*) FROM \"상품\""),
            Rows(*whole.OpenProducts(), "SELECT COUNT(*) FROM \"상품\""));
  ExpectSameRows(SortedValues(*killed.OpenProducts(), "상품"),
                 SortedValues(*whole.OpenProducts(), "상품"));
  ExpectSameRows(SortedValues(*killed.OpenMain(), "사용약품"),
                 SortedValues(*whole.OpenMain(), "사용약품"));
}

// Server mode writes the synchronisation in one transaction, after the merge of the master has
// committed. A run killed between the two leaves the products as they were, and the next run, whose
// master already holds the delivered notice, must still synchronise every row the first run chose.
TEST(ReliabilityTest, ServerRunKilledAfterTheMergeCompletesOnTheNextRun) {
  if (!ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  ServerDatabase whole_database, killed_database;
  ASSERT_TRUE(whole_database.ok() && killed_database.ok());
  ProgramTree whole(&whole_database);
  whole.DeliverFixture("price-demo.MDB");
  const RunResult reference = whole.RunUpdate(/*full=*/false);
  ASSERT_EQ(reference.exit_status, 0) << reference.err;

  ProgramTree killed(&killed_database);
  killed.DeliverFixture("price-demo.MDB");
  const RunResult first = killed.RunUpdate(false, KillPlan{kSyncStarts, milliseconds(0)});
  ASSERT_TRUE(first.killed);
  ASSERT_EQ(first.err.find(kSuccess), std::string::npos) << "the run ended before the kill";
  EXPECT_EQ(Rows(*killed.OpenProducts(), "SELECT COUNT(*) FROM \"상품\""),
            std::vector<std::string>{"0"});
  EXPECT_TRUE(killed.tree().Exists(kServerPendingNote));

  killed.DeliverFixture("price-demo.MDB");
  const RunResult second = killed.RunUpdate(false);
  ASSERT_EQ(second.exit_status, 0) << second.err;
  EXPECT_FALSE(killed.tree().Exists(kServerPendingNote));
  ExpectSameRows(SortedValues(*killed.OpenProducts(), "상품"),
                 SortedValues(*whole.OpenProducts(), "상품"));
}

// The success message comes when nothing of the run is left to do. A run killed the moment it
// shows the message has given the files their journal modes back and removed its note; the next
// run, with nothing delivered, finds the notice applied instead of taking it up again, so the
// notice is applied once (one run record).
TEST(ReliabilityTest, RunKilledAtItsSuccessMessageLeavesNothingToRedo) {
  ForEachStore([](const ServerDatabase* server) {
    const bool server_mode = server != nullptr;
    ProgramTree program(
        server, server_mode ? std::vector<std::string>{} : std::vector<std::string>{"--demo"});
    program.DeliverFixture("price-demo.MDB");
    const RunResult first = program.RunUpdate(false, KillPlan{kSuccess, milliseconds(0)});
    ASSERT_NE(first.err.find(kSuccess), std::string::npos) << first.err;
    EXPECT_FALSE(program.tree().Exists(server_mode ? kServerPendingNote : kPendingNote));
    if (!server_mode) {
      EXPECT_EQ(JournalMode(program.OpenMain()), "delete");
      EXPECT_EQ(JournalMode(program.OpenProducts()), "delete");
    }
    const std::string records = "SELECT COUNT(*) FROM \"갱신정보\"";
    EXPECT_EQ(Rows(*program.OpenMain(), records), std::vector<std::string>{"1"});

    const RunResult second = program.RunUpdate(false);
    EXPECT_EQ(second.exit_status, 1) << second.err;
    EXPECT_NE(second.err.find("약가 갱신이 이미 완료되었습니다"), std::string::npos) << second.err;
    EXPECT_EQ(Rows(*program.OpenMain(), records), std::vector<std::string>{"1"});
  });
}

// A row whose statement fails, in an unattended run: --yes alone stops the run at it (status 1, the
// note kept for the next run); --continue-on-error goes on past it, and still ends with status 1.
// Either way the summary names the failed row and Error.LOG holds it.
TEST(ReliabilityTest, FailedRowInAnUnattendedRun) {
  for (bool go_on : {false, true}) {
    SCOPED_TRACE(go_on ? "--continue-on-error" : "--yes");
    ProgramTree program(nullptr, {"--demo"});
    auto refer = program.OpenProducts();
    // The last standard code the synchronisation takes (codes descending) cannot be written.
    for (const char* event : {"INSERT", "UPDATE"}) {
      ASSERT_TRUE(refer
                      ->Execute(std::string("CREATE TRIGGER \"실패") + event + "\" BEFORE " +
                                event +
                                " ON \"상품\" WHEN NEW.\"표준코드\" = (SELECT MIN(\"표준코드\") "
                                "FROM \"DBF심평원약가\" WHERE \"표준코드\" <> '') BEGIN SELECT "
                                "RAISE(ABORT, '쓰기 거부'); END")
                      .ok());
    }
    refer.reset();
    program.DeliverFixture("price-demo.MDB");
    std::vector<std::string> args = {"--console", "--yes", "--start"};
    if (go_on) args.push_back("--continue-on-error");
    const RunResult run = program.Run(args);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.err.find(kSuccess), std::string::npos);
    EXPECT_EQ(run.err.find("약가 갱신 작업을 계속 진행 합니까?"), std::string::npos);
    EXPECT_NE(run.err.find(go_on ? "건의 자료에서 오류가 발생하였습니다."
                                 : "오류가 발생하여 약가갱신을 중단합니다."),
              std::string::npos)
        << run.err;
    // The last code has several periods: --continue-on-error meets each of its rows.
    EXPECT_TRUE(
        std::regex_search(run.out, std::regex(go_on ? ", 오류 [1-9][0-9]*건 \\(Error\\.LOG\\)"
                                                    : ", 오류 1건 \\(Error\\.LOG\\)")))
        << run.out;
    EXPECT_NE(program.tree().ReadFile("C:\\Tarnexa\\SUBPRG\\Error.LOG").find("쓰기 거부"),
              std::string::npos);
    EXPECT_TRUE(program.tree().Exists(kPendingNote));
    EXPECT_TRUE(Rows(*program.OpenMain(), "SELECT * FROM \"갱신정보\"").empty());
  }
}

// A count and sums over the master that tell a whole list from a part of it.
std::vector<std::string> Digest(db::Database& database, const std::string& table) {
  return Rows(database,
              "SELECT COUNT(*), TOTAL(\"상한가\"), TOTAL(LENGTH(\"약품명\")), "
              "MIN(\"코드\"), MAX(\"코드\") FROM \"" +
                  table + "\"");
}

class MasterKillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(std::filesystem::temp_directory_path() /
                              ("tx-e2e-list-" + std::to_string(getpid())));
    std::filesystem::create_directories(*folder_);
    const RunResult made = RunTool(TX_GENERATE_BINARY, {"--rows", "200000", "--seed", "7", List()});
    ASSERT_EQ(made.exit_status, 0) << made.err;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }
  static std::string List() { return *folder_ + "/price-200k.db"; }
  static std::string* folder_;
};
std::string* MasterKillTest::folder_ = nullptr;

// Killed at a few moments of the refresh of a large master, the master is either the old one or
// the delivered list, never empty or partial.
TEST_F(MasterKillTest, KilledRefreshLeavesTheMasterWhole) {
  std::unique_ptr<db::Database> list;
  ASSERT_TRUE(db::OpenSqlite(List(), false, &list).ok());
  const std::vector<std::string> delivered = Digest(*list, "DBF심평원약");
  list.reset();

  bool saw_old = false;
  for (int delay : {0, 300, 700, 1500}) {
    SCOPED_TRACE("killed " + std::to_string(delay) + " ms into the refresh");
    ProgramTree program;
    auto refer = program.OpenProducts();
    ASSERT_TRUE(refer
                    ->Execute("INSERT INTO \"DBF심평원약가\" (\"코드\", \"약품명\", \"상한가\", "
                              "\"고시적용일\") VALUES ('OLD1', '옛약', 10, 20241201), "
                              "('OLD2', '옛약품', 20.5, 20241201)")
                    .ok());
    const std::vector<std::string> old = Digest(*refer, "DBF심평원약가");
    refer.reset();
    program.DeliverFile(List());

    const RunResult run = program.RunUpdate(true, KillPlan{kMasterRefresh, milliseconds(delay)});
    ASSERT_TRUE(run.killed) << run.err;
    ASSERT_NE(run.err.find(kMasterRefresh), std::string::npos);

    refer = program.OpenProducts();
    EXPECT_EQ(Rows(*refer, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    const std::vector<std::string> now = Digest(*refer, "DBF심평원약가");
    if (now == old) {
      saw_old = true;
    } else {
      EXPECT_EQ(now, delivered) << "the master is neither the old one nor the delivered list";
    }
  }
  EXPECT_TRUE(saw_old) << "no kill landed before the refresh was committed";
}

}  // namespace
}  // namespace e2e
