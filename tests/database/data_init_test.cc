/*
 * Tests the start-up database procedures mainDataInit and OpenDatabases on an embedded pharmacy
 * made by PharmacyTest. Each test prepares files in the suite tree and runs a procedure inside
 * EndStatus, which catches the ProgramEnd that ends the program. It then checks the recorded
 * message boxes, the wait-window texts, the error log and the derived paths. Failure tests take a
 * DatabaseFiles snapshot before the run and compare it afterwards, so a failure must leave every
 * database file as it was. The lock test holds the main file under an exclusive SQLite transaction
 * and checks the bounded wait with and without the lock being let go.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "database/data_init.h"
#include "database/open_databases.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "report/program_end.h"

namespace database {
namespace {

using testing_support::PharmacyTest;

// Mixes the fixture into a gtest test so TEST_F bodies reach tree, ui, program, data and the
// helpers directly.
class DataInitTest : public ::testing::Test, public PharmacyTest {};

TEST_F(DataInitTest, SetsThePathsAndOpensTheMainDatabase) {
  CreatePharmacy();
  // A delivered file with one notice date, so the update-file paths have a real file behind them.
  DeliverSqlite({20261201});
  program.program_folder = "C:\\Tarnexa\\SUBPRG";
  EXPECT_TRUE(mainDataInit(DbContext(), data));
  const config::Paths& paths = program.paths;
  EXPECT_TRUE(data.main_connected);
  EXPECT_NE(data.main_db, nullptr);
  EXPECT_EQ(paths.main_database, kMain);
  // The fixture stored kMain, three NULs and two spaces; after init the field is kMain plus two
  // spaces, so the NULs are dropped and the blanks kept, while paths.main_database holds the bare
  // path.
  EXPECT_EQ(program.settings.MAIN_DATABASE, std::string(kMain) + "  ");  // NULs stored back
  EXPECT_EQ(paths.database_folder, kDbFolder);
  EXPECT_EQ(paths.refer_database, kRefer);
  // The comp and EDI databases are named inside the database folder, with the EDI file in
  // upper-case ".MDB".
  EXPECT_EQ(paths.comp_database, "C:\\Tarnexa\\DB\\datComp.mdb");
  EXPECT_EQ(paths.temp_database, kTemp);
  EXPECT_EQ(paths.edi_database, "C:\\Tarnexa\\DB\\datEDI.MDB");
  // The update folder comes from EDI_DATABASE ("C:\Tarnexa\EDI\") with its trailing backslash
  // removed.
  EXPECT_EQ(paths.update_folder, "C:\\Tarnexa\\EDI");
  EXPECT_EQ(paths.delivered_file, kDelivered);
  EXPECT_EQ(paths.claims_dbf, "C:\\Tarnexa\\EDI\\심평원약.dbf");
  // The report folder is under the program folder, not the database folder.
  EXPECT_EQ(paths.report_folder, "C:\\Tarnexa\\SUBPRG\\Report");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DataInitTest, MissingReferenceDatabaseEndsWithoutConnecting) {
  CreatePharmacy();
  // Only the reference database is removed, so the main file still exists when the check fails.
  std::filesystem::remove(tree.Host(kRefer));
  program.wait_window = ui.ShowWaitWindow("wait");
  // kExitFailure shows the procedure ended the program through a thrown ProgramEnd instead of
  // returning.
  EXPECT_EQ(EndStatus([&] { mainDataInit(DbContext(), data); }), report::kExitFailure);
  // A busy notice first, then the missing-file box naming the file that failed.
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{"데이타베이스 사용중입니다.",
                                      "메인/참조/마감 데이타베이스 파일이 없습니다.\r\n"
                                      "없거나 읽을 수 없는 파일: C:\\Tarnexa\\DB\\datRefer.mdb"}));
  EXPECT_EQ(ui.messages[0].icon, ui::Icon::kNone);
  EXPECT_EQ(ui.messages[1].title, "데이타찾기에러");
  EXPECT_EQ(ui.messages[1].icon, ui::Icon::kInformation);
  EXPECT_EQ(data.main_db, nullptr);
  // A missing file is reported only in a box; no error-log entry is made.
  EXPECT_FALSE(tree.Exists(kErrorLog));
}

TEST_F(DataInitTest, MainDatabaseThatIsNoDatabaseFailsToConnect) {
  CreatePharmacy();
  // 4096 bytes of text in place of the main file, so the file exists but cannot be opened as a
  // database.
  tree.WriteFile(kMain, std::string(4096, 'x'));
  // Snapshot taken after the bad file is written, so the later comparison covers everything the
  // failed connect could touch.
  auto before = DatabaseFiles();
  EXPECT_EQ(EndStatus([&] { mainDataInit(DbContext(), data); }), report::kExitFailure);
  // The connect failure's record (shown by the log writer), then the two messages in order.
  auto texts = ui.MessageTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("modDatainit:mainDataConnect"), std::string::npos);
  EXPECT_NE(texts[0].find("3343"), std::string::npos);
  EXPECT_EQ(texts[1], "데이타베이스 사용중입니다.");
  // The file and the engine's cause follow the procedure's own text.
  EXPECT_EQ(
      texts[2].rfind("메인데이타베이스 연결에 실패하였습니다.\r\nC:\\Tarnexa\\DB\\datMain.mdb: "
                     "Unrecognized database format",
                     0),
      0u)
      << texts[2];
  EXPECT_EQ(ui.messages[2].title, "데이타연결실패");
  EXPECT_NE(FileBytes(kErrorLog).find("modDatainit:mainDataConnect"), std::string::npos);
  // The failed connect left every database file as it was.
  EXPECT_EQ(DatabaseFiles(), before);
}

TEST_F(DataInitTest, UnwritableErrorLogEndsWithTheFatalBox) {
  CreatePharmacy();
  tree.WriteFile(kMain, "not a database");
  // The log's folder does not exist, so writing the failure record cannot succeed.
  report::ErrorLog unwritable(tree.Host("C:\\Tarnexa\\NoSuchFolder\\Error.LOG"), &ui, &clock);
  database::DatabaseContext context = DbContext();
  // The same paths, drives and front end, but logging through the unwritable log.
  database::DatabaseContext unlogged{context.paths, context.drives, ui, unwritable, nullptr};
  EXPECT_EQ(EndStatus([&] { mainDataInit(unlogged, data); }), report::kExitFailure);
  // When the error record cannot be written, only the fatal box is shown, without the
  // connect-failure messages.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "에러핸들오류로 인하여 프로그램을 종료합니다.");
  EXPECT_EQ(ui.messages[0].title, std::string("에러핸들오류 문의 : ") + report::kMakerName);
}

TEST_F(DataInitTest, OpenDatabasesBuildsTheTemporaryDatabase) {
  CreatePharmacy();
  DeliverSqlite({20261201});
  // A temporary database left from an earlier run must be replaced, not reused.
  tree.WriteFile(kTemp, "left over from an earlier run");
  program.wait_window = ui.ShowWaitWindow("wait");
  database::DatabaseContext context = DbContext();
  // With a wait window in the context, each connection step shows its text there.
  context.wait = program.wait_window.get();
  program.store = database::OpenDatabases(context, program.settings);
  EXPECT_TRUE(ui.messages.empty()) << ui.MessageTexts()[0];
  EXPECT_EQ(ui.wait_texts.back(), "TEMP 데이타 연결중입니다. 잠시만 기다려 주십시요");
  ASSERT_NE(program.store, nullptr);
  // Table maps the logical name to a qualified one; the "delivered". prefix shows the temporary
  // price table is read from the delivered file.
  EXPECT_EQ(program.store->Table("DBF임시심평원약").rfind("\"delivered\".", 0), 0u);
}

TEST_F(DataInitTest, FailedStagingDeletesTheTemporaryDatabaseAndEnds) {
  CreatePharmacy();  // no delivered file
  auto before = DatabaseFiles();
  EXPECT_EQ(EndStatus([&] { OpenDatabases(); }), report::kExitFailure);
  EXPECT_EQ(ui.messages.back().text.rfind("임시데이타베이스 생성에 실패하였습니다.\r\n"
                                          "C:\\Tarnexa\\EDI\\심평원약.MDB: Could not find file",
                                          0),
            0u)
      << ui.messages.back().text;
  EXPECT_EQ(ui.messages.back().title, "데이타생성실패");
  // The half-built temporary database is deleted again on failure.
  EXPECT_FALSE(tree.Exists(kTemp));
  EXPECT_EQ(program.store, nullptr);
  EXPECT_EQ(DatabaseFiles(), before);
}

// A main database that another program holds locked at start-up is waited for with the update
// run's message and bound: a lock let go within the bound lets start-up go on; one held longer
// ends with one box that names the file and says what to do, and changes nothing.
TEST_F(DataInitTest, LockedMainDatabaseIsWaitedForThenToldInOneBox) {
  // The waiting text starts with this prefix and then shows the time against the bound.
  const std::string kWaitPrefix = "다른 프로그램이 약가 자료를 사용중입니다. 기다리는 중 ☞ ";
  CreatePharmacy();
  // Runs once with the lock let go within the bound and once with it held past the bound.
  for (bool let_go : {true, false}) {
    SCOPED_TRACE(let_go);
    ui.messages.clear();
    ui.wait_texts.clear();
    auto before = DatabaseFiles();
    std::unique_ptr<db::Database> holder;
    // A second connection to the main file, opened directly through SQLite on its host path.
    ASSERT_TRUE(db::OpenSqlite(tree.Host(kMain), false, &holder).ok());
    // The exclusive transaction plus a write keeps the file locked until ROLLBACK or the
    // connection closes.
    ASSERT_TRUE(holder->Execute("BEGIN EXCLUSIVE").ok());
    ASSERT_TRUE(holder->Execute("CREATE TABLE held_by_another_program (x)").ok());
    std::thread letting_go;
    if (let_go) {
      // Lets go after 1500 ms, well within the 10000 ms bound of this case.
      letting_go = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        holder->Execute("ROLLBACK");
      });
    }
    program.wait_window = ui.ShowWaitWindow("메인데이타 연결중입니다. 잠시만 기다려 주십시요");
    database::DatabaseContext context = DbContext();
    context.wait = program.wait_window.get();
    // The bounds differ so that the held case ends quickly. The wait text shows 1200 ms as "/ 2초",
    // so the bound is rounded up to whole seconds.
    context.lock_wait_ms = let_go ? 10000 : 1200;
    const auto started = std::chrono::steady_clock::now();
    const int status = EndStatus([&] { mainDataInit(context, data); });
    const auto waited = std::chrono::steady_clock::now() - started;
    // The thread is joined before holder is reset, so the thread never uses a closed connection.
    if (letting_go.joinable()) letting_go.join();
    holder.reset();
    // wait_texts[0] is the window's own text; [1] is the first waiting message.
    ASSERT_GE(ui.wait_texts.size(), 2u);
    EXPECT_EQ(ui.wait_texts[1].rfind(kWaitPrefix, 0), 0u) << ui.wait_texts[1];
    EXPECT_NE(ui.wait_texts[1].find(let_go ? "/ 10초" : "/ 2초"), std::string::npos);
    if (let_go) {
      // -1 means mainDataInit returned normally.
      EXPECT_EQ(status, -1);
      EXPECT_TRUE(ui.messages.empty()) << ui.MessageTexts()[0];
      // After the wait the window goes back to the text it had before.
      EXPECT_EQ(ui.wait_texts.back(), "메인데이타 연결중입니다. 잠시만 기다려 주십시요");
      EXPECT_GE(waited, std::chrono::milliseconds(1400));
    } else {
      EXPECT_EQ(status, report::kExitFailure);
      ASSERT_EQ(ui.messages.size(), 1u) << ui.MessageTexts()[0];
      EXPECT_EQ(ui.messages[0].title, "데이타연결실패");
      const std::string& text = ui.messages[0].text;
      // The box names the file both in its Windows form and in its host form.
      EXPECT_NE(
          text.find("잠그고 있습니다: C:\\Tarnexa\\DB\\datMain.mdb (" + tree.Host(kMain) + ")"),
          std::string::npos)
          << text;
      EXPECT_NE(text.find("닫은 뒤 다시 실행해 주십시요"), std::string::npos);
      EXPECT_GE(waited, std::chrono::milliseconds(1200));
      EXPECT_NE(FileBytes(kErrorLog).find("database is locked"), std::string::npos);
      EXPECT_EQ(DatabaseFiles(), before);
    }
    // Clears the connections and the wait window so the second case starts fresh.
    data = database::Handles{};
    program.wait_window.reset();
  }
}

TEST_F(DataInitTest, MainDatabaseInAFolderWithoutRights) {
  // Folder permissions do not stop root, so the test would not fail as intended.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  CreatePharmacy();
  auto before = DatabaseFiles();
  // With every permission removed, the folder can no longer be listed or entered.
  std::filesystem::permissions(tree.Host(kDbFolder), std::filesystem::perms::none);
  EXPECT_EQ(EndStatus([&] { OpenDatabases(); }), report::kExitFailure);
  // Rights are restored before the checks, so DatabaseFiles can read the folder and the tree can
  // be removed afterwards.
  std::filesystem::permissions(tree.Host(kDbFolder), std::filesystem::perms::owner_all);
  // An unreadable folder is reported with the same missing-file message as an absent file.
  EXPECT_EQ(ui.messages.back().text.rfind("메인/참조/마감 데이타베이스 파일이 없습니다.\r\n", 0),
            0u);
  EXPECT_EQ(DatabaseFiles(), before);
}

}  // namespace
}  // namespace database
