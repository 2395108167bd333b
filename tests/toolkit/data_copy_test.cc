// Rows copied between the embedded store and PostgreSQL, equal row for row; server administration
// and pg_dump backups on PostgreSQL; a killed move to the server leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "database/pharmacy_schema.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "e2e/program_run.h"
#include "support/query_rows.h"
#include "support/suite_tree.h"
#include "toolkit/backup.h"
#include "toolkit/data_copy.h"
#include "toolkit/kill_half_way.h"
#include "toolkit/migration.h"
#include "toolkit/server_admin.h"
#include "toolkit/table_checksum.h"

namespace {

namespace fs = std::filesystem;
using testing_support::QueryRows;

// One fixed column order shared by Contents and Sum, so tables on different engines are compared
// column for column.
constexpr char kColumns[] = "\"번호\", \"이름\", \"금액\", \"날짜\", \"메모\"";

// Korean text, apostrophes, NULLs in every column but the key, money with four places and none.
const std::vector<std::vector<db::Value>> kRows = {
    {1, "아세트아미노펜정500mg", 48.0, 20261201, "O'Neil Pharma Korea"},
    {2, "소화효소 '내복액'", 1234.5678, 20250101, ""},
    {3, db::Value(), db::Value(), db::Value(), db::Value()},
    {4, "''", -0.1, 99991231, "줄\n바꿈 ; -- 주석 아님"},
    {5, "겐타마이신황산염주사액80mg", 922337203685.4775, 19991231, "\\N"},
};

// The money column's type is passed in, REAL on the embedded store and NUMERIC(19,4) on
// PostgreSQL, and the table name is quoted by the target's own dialect.
void MakeTable(db::Database& database, const std::string& name, const std::string& money) {
  const std::string sql = "CREATE TABLE " + database.dialect().Quote(name) +
                          " (\"번호\" INTEGER, \"이름\" VARCHAR(100), \"금액\" " + money +
                          ", \"날짜\" INTEGER, \"메모\" VARCHAR(100))";
  ASSERT_TRUE(database.Execute(sql).ok()) << sql;
}

std::vector<std::string> Contents(db::Database& database, const std::string& table) {
  // Ordering by the key makes two tables compare equal whatever order their rows were inserted in.
  return QueryRows(database, std::string("SELECT ") + kColumns + " FROM " +
                                 database.dialect().Quote(table) + " ORDER BY \"번호\"");
}

toolkit::TableSum Sum(db::Database& database, const std::string& table) {
  toolkit::TableSum sum;
  const db::Status s =
      toolkit::SumTable(database, table, {"번호", "이름", "금액", "날짜", "메모"}, &sum);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void.
  EXPECT_TRUE(s.ok()) << s.ToString();
  return sum;
}

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source table 원본 lives in copy.mdb, and the copy functions are given this same file path.
    ASSERT_TRUE(db::OpenSqlite(tree_.root() + "/copy.mdb", true, &sqlite_).ok());
    MakeTable(*sqlite_, "원본", "REAL");
    for (const auto& row : kRows) {
      ASSERT_TRUE(sqlite_->Execute("INSERT INTO \"원본\" VALUES (?, ?, ?, ?, ?)", row).ok());
    }
  }
  bool ConnectServer() {
    // Returns false when no server is configured, and each caller then skips or stops.
    if (!e2e::ServerDatabase::Available()) return false;
    server_db_ = std::make_unique<e2e::ServerDatabase>();
    EXPECT_TRUE(server_db_->ok());
    return server_db_->ok() && db::OpenOdbc(server_db_->connection(), &server_).ok();
  }

  testing_support::SuiteTree tree_;
  std::unique_ptr<db::Database> sqlite_, server_;
  std::unique_ptr<e2e::ServerDatabase> server_db_;
  toolkit::NoProgress quiet_;
};

TEST_F(CopyTest, EmbeddedToEmbeddedWithColumnsAndBoundWhere) {
  MakeTable(*sqlite_, "사본", "REAL");
  std::string error;
  // Copies only 번호 and the bracketed 이름. The bound values give 번호 >= 2 and 이름 <> ''. Trace: row
  // 3's NULL name compares as NULL and is dropped, row 4's name equals the bound '' and is
  // dropped, so rows 2 and 5 remain.
  ASSERT_TRUE(toolkit::DBDataCopy_MDBTOMDB(*sqlite_, "원본", "사본", "", tree_.root() + "/copy.mdb",
                                           "번호, [이름]", "WHERE \"번호\" >= ? AND \"이름\" <> ?",
                                           &error, {2, "''"}))
      << error;
  // Columns outside the copied list arrive as NULL.
  EXPECT_EQ(QueryRows(*sqlite_, "SELECT * FROM \"사본\" ORDER BY 1"),
            (std::vector<std::string>{"2\t소화효소 '내복액'\tNULL\tNULL\tNULL",
                                      "5\t겐타마이신황산염주사액80mg\tNULL\tNULL\tNULL"}));

  // A column the target lacks fails the copy as a whole: no row is added.
  ASSERT_TRUE(sqlite_->Execute("CREATE TABLE \"좁은\" (\"번호\" INTEGER)").ok());
  // With no column list every source column is copied, and 좁은 has only 번호, so the whole copy
  // fails.
  EXPECT_FALSE(toolkit::DBDataCopy_MDBTOMDB(*sqlite_, "원본", "좁은", "",
                                            tree_.root() + "/copy.mdb", "", "", &error));
  EXPECT_FALSE(error.empty());
  // No partial rows were left in the narrow table.
  EXPECT_EQ(QueryRows(*sqlite_, "SELECT COUNT(*) FROM \"좁은\""), std::vector<std::string>{"0"});
}

TEST_F(CopyTest, EmbeddedToPostgresAndBackEqualRowForRow) {
  if (!ConnectServer()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  MakeTable(*server_, "서버", "NUMERIC(19,4)");
  MakeTable(*sqlite_, "돌아옴", "REAL");
  std::string error;
  // Sends the embedded rows to the server, then CopyRows brings them back into 돌아옴, so the round
  // trip can be compared with the source.
  ASSERT_TRUE(toolkit::DBDataCopy_MDBTOSQL(*server_, "원본", "서버", tree_.root() + "/copy.mdb", "",
                                           "", "", &error))
      << error;
  ASSERT_TRUE(toolkit::CopyRows(*server_, *sqlite_, {"서버", "돌아옴", {}, "", {}}, quiet_).ok());

  EXPECT_EQ(Contents(*sqlite_, "돌아옴"), Contents(*sqlite_, "원본"));
  // The checksum agrees across engines even though money is NUMERIC on the server and REAL on the
  // embedded side.
  EXPECT_EQ(Sum(*server_, "서버"), Sum(*sqlite_, "원본"));
  EXPECT_EQ(Sum(*sqlite_, "돌아옴"), Sum(*sqlite_, "원본"));
  // The checksum sees a change of one value.
  ASSERT_TRUE(server_->Execute("UPDATE \"서버\" SET \"메모\" = 'x' WHERE \"번호\" = 3").ok());
  EXPECT_NE(Sum(*server_, "서버"), Sum(*sqlite_, "원본"));
}

TEST_F(CopyTest, PostgresToPostgres) {
  if (!ConnectServer()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  MakeTable(*server_, "서버", "NUMERIC(19,4)");
  MakeTable(*server_, "서버사본", "NUMERIC(19,4)");
  std::string error;
  // Fills the server table so a server-to-server copy has a source.
  ASSERT_TRUE(toolkit::DBDataCopy_MDBTOSQL(*server_, "원본", "서버", tree_.root() + "/copy.mdb", "",
                                           "", "", &error));
  const std::string host = std::getenv("TX_PG_HOST"), port = std::getenv("TX_PG_PORT");
  // Host and port are passed joined with a comma. The bound 0 makes the filter 금액 > 0: rows 1, 2
  // and 5 pass, row 3's NULL and row 4's -0.1 do not.
  ASSERT_TRUE(toolkit::DBDataCopy_SQLTOSQL(*server_, host + "," + port, server_db_->name(),
                                           std::getenv("TX_PG_USER"), std::getenv("TX_PG_PASSWORD"),
                                           "서버", "서버사본", "", "WHERE \"금액\" > ?", &error,
                                           "PostgreSQL Unicode", {0}))
      << error;
  EXPECT_EQ(QueryRows(*server_, "SELECT \"번호\" FROM \"서버사본\" ORDER BY 1"),
            (std::vector<std::string>{"1", "2", "5"}));
  // A wrong password fails with the server's message.
  EXPECT_FALSE(toolkit::DBDataCopy_SQLTOSQL(*server_, host + "," + port, server_db_->name(),
                                            std::getenv("TX_PG_USER"), "wrong", "서버", "서버사본",
                                            "", "", &error, "PostgreSQL Unicode"));
  // The error text carries the server's own message, which mentions the password.
  EXPECT_NE(error.find("password"), std::string::npos) << error;
}

// An empty statement from AdminStatement means the dialect has no such operation; SQL Server has
// all six, PostgreSQL only rename, shrink and list, and SQLite only shrink and list.
TEST_F(CopyTest, ServerAdministrationSaysWhatTheServerLacks) {
  struct Case {
    db::AdminOperation op;
    bool on_sqlite, on_postgres;
  };
  const Case cases[] = {
      {db::AdminOperation::kAttach, false, false}, {db::AdminOperation::kDetach, false, false},
      {db::AdminOperation::kRename, false, true},  {db::AdminOperation::kSingleUser, false, false},
      {db::AdminOperation::kShrink, true, true},   {db::AdminOperation::kList, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(!db::SqliteDialect().AdminStatement(c.op, "x", "y").sql.empty(), c.on_sqlite);
    EXPECT_EQ(!db::PostgresDialect().AdminStatement(c.op, "x", "y").sql.empty(), c.on_postgres);
    EXPECT_FALSE(db::SqlServerDialect().AdminStatement(c.op, "x", "y").sql.empty());
  }
  // Attach on the embedded store is reported as unavailable on this server, and shrink as done.
  EXPECT_EQ(toolkit::DBSqlATTACH(*sqlite_, "x", "/tmp/x.mdf"), toolkit::kNotOnThisServer);
  EXPECT_EQ(toolkit::DBSQL데이터축소(*sqlite_, "main"), toolkit::kDone);
  // The name goes into SQL Server's statements quoted, and the path bound.
  const db::BoundSql attach =
      db::SqlServerDialect().AdminStatement(db::AdminOperation::kAttach, "a]'b", "C:\\d'.mdf");
  // No apostrophe appears in the SQL text, so both quote-bearing values reach the server only as
  // parameters, name first and path second.
  EXPECT_EQ(attach.sql.find("'"), std::string::npos);
  EXPECT_EQ(attach.params, (std::vector<db::Value>{"a]'b", "C:\\d'.mdf"}));

  // Returns rather than skips, so the dialect checks above still count when no server is set.
  if (!ConnectServer()) return;
  std::vector<std::string> names;
  ASSERT_TRUE(toolkit::DBSQL_DBName(*server_, &names));
  EXPECT_NE(std::find(names.begin(), names.end(), server_db_->name()), names.end());
  // PostgreSQL renames without a single-user mode; it refuses the database in use.
  EXPECT_EQ(toolkit::DBSqlDataReName(*server_, server_db_->name(), "tx_other"), toolkit::kFailed);
  // The process id keeps the name distinct between test processes running at once.
  ASSERT_TRUE(server_->Execute("CREATE DATABASE tx_rename_me_" + std::to_string(getpid())).ok());
  const std::string old_name = "tx_rename_me_" + std::to_string(getpid());
  EXPECT_EQ(toolkit::DBSqlDataReName(*server_, old_name, old_name + "_done"), toolkit::kDone);
  // Cleanup only; its result is not checked.
  server_->Execute("DROP DATABASE " + old_name + "_done");
  EXPECT_EQ(toolkit::DBSQL데이터축소(*server_, server_db_->name()), toolkit::kDone);
}

TEST_F(CopyTest, PostgresBackupThroughPgDump) {
  if (!ConnectServer()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  const std::string host = std::getenv("TX_PG_HOST"), port = std::getenv("TX_PG_PORT");
  const std::string user = std::getenv("TX_PG_USER");
  toolkit::BackupRequest request;
  request.host_folder = tree_.root() + "/backups";
  // tm_year counts from 1900, so 126 is 2026. With tm_mon and the time fields left at zero, the
  // name becomes 20260103000000.dump.
  request.now.tm_year = 126;
  request.now.tm_mday = 3;
  std::string made;
  db::DumpLogin login{host, port, server_db_->name(), user, std::getenv("TX_PG_PASSWORD")};
  const db::Status s = toolkit::DBGoBackUp(*server_, login, request, quiet_, &made);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(fs::path(made).filename(), "20260103000000.dump");
  ASSERT_EQ(toolkit::ListBackups(request.host_folder).size(), 1u);
  // pg_restore --list prints the dump's table of contents, which should include the 상품 table.
  const e2e::RunResult listed = e2e::RunTool("/usr/bin/pg_restore", {"--list", made});
  EXPECT_NE(listed.out.find("상품"), std::string::npos) << listed.err;

  EXPECT_TRUE(fs::exists(made + ".manifest"));

  // A refused login leaves no file behind: the first dump and its manifest only.
  login.password = "wrong";
  EXPECT_FALSE(toolkit::DBGoBackUp(*server_, login, request, quiet_, &made).ok());
  // Exactly two entries remain, the first dump and its manifest, so the refused login wrote
  // nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(request.host_folder), fs::directory_iterator()),
            2);
}

// The move to a server runs in one transaction: killed half-way, the server keeps nothing.
TEST_F(CopyTest, KilledMoveToServerLeavesNoRows) {
  if (!ConnectServer()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  const std::string folder = tree_.root() + "/pharmacy";
  {
    database::EmbeddedPharmacy pharmacy;
    ASSERT_TRUE(database::CreateEmbeddedPharmacy(folder, {}, &pharmacy).ok());
    for (int n = 0; n < 3000; ++n) {
      ASSERT_TRUE(pharmacy.refer
                      ->Execute("INSERT INTO \"상품\" (\"상품코드\", \"상품명\") VALUES (?, ?)",
                                {std::to_string(n), "약품"})
                      .ok());
    }
  }
  const toolkit::EmbeddedFiles files{folder + "/datMain.mdb", folder + "/datRefer.mdb"};
  const std::string connection = server_db_->connection();
  // The child opens its own server connection and exits with 2 if it cannot. Its HangingProgress
  // signals the pipe at the first Advance and then pauses until the parent kills it. The assertion
  // holds only if the move reached that point and died by SIGKILL.
  ASSERT_TRUE(toolkit_test::KillHalfWay([&](int fd) {
    std::unique_ptr<db::Database> server;
    if (!db::OpenOdbc(connection, &server).ok()) _exit(2);
    toolkit_test::HangingProgress hang(fd);
    std::vector<toolkit::MovedTable> moved;
    toolkit::MoveToServer(files, *server, hang, &moved);
  }));
  // Nothing the killed move sent is visible on the server.
  EXPECT_EQ(QueryRows(*server_, "SELECT COUNT(*) FROM \"상품\""), std::vector<std::string>{"0"});

  // The move then goes through on the tables left empty.
  std::vector<toolkit::MovedTable> moved;
  // A fresh move over the still-empty server tables copies all 3000 products.
  const db::Status s = toolkit::MoveToServer(files, *server_, quiet_, &moved);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(QueryRows(*server_, "SELECT COUNT(*) FROM \"상품\""), std::vector<std::string>{"3000"});
  // A second move finds rows on the server and is refused.
  EXPECT_FALSE(toolkit::MoveToServer(files, *server_, quiet_, &moved).ok());
}

// A table the schema does not know moves with its own columns; a value too long for its server
// column stops the move before anything is copied, naming the table, the product and the column.
TEST_F(CopyTest, MoveTakesEveryTableAndNamesAValueThatDoesNotFit) {
  // Besides the schema's tables, the main file gets a 메모 table of its own, and one product name is
  // 300 characters long.
  if (!ConnectServer()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  const std::string folder = tree_.root() + "/pharmacy";
  {
    database::EmbeddedPharmacy pharmacy;
    ASSERT_TRUE(database::CreateEmbeddedPharmacy(folder, {}, &pharmacy).ok());
    ASSERT_TRUE(
        pharmacy.main->Execute("CREATE TABLE \"메모\" (\"번호\" INTEGER, \"내용\" TEXT)").ok());
    ASSERT_TRUE(pharmacy.main->Execute("INSERT INTO \"메모\" VALUES (1, '월요일 재고 확인')").ok());
    ASSERT_TRUE(pharmacy.refer
                    ->Execute("INSERT INTO \"상품\" (\"상품코드\", \"상품명\") VALUES (?, ?)",
                              {"0000000042", std::string(300, 'x')})
                    .ok());
  }
  const toolkit::EmbeddedFiles files{folder + "/datMain.mdb", folder + "/datRefer.mdb"};
  std::vector<toolkit::MovedTable> moved;
  // The too-long name stops the move, and the error names the table, the product's 상품코드, the
  // column and the length.
  db::Status s = toolkit::MoveToServer(files, *server_, quiet_, &moved);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.description().find("table 상품, 상품코드 0000000042, column 상품명: 300 characters"),
            std::string::npos)
      << s.ToString();

  std::unique_ptr<db::Database> refer;
  ASSERT_TRUE(db::OpenSqlite(files.refer, false, &refer).ok());
  // Shortens every name through a separate connection, and the reset closes that connection before
  // the move reopens the file.
  ASSERT_TRUE(refer->Execute("UPDATE \"상품\" SET \"상품명\" = '짧은 이름'").ok());
  refer.reset();
  s = toolkit::MoveToServer(files, *server_, quiet_, &moved);
  ASSERT_TRUE(s.ok()) << s.ToString();
  // 메모, which the schema does not define, arrived with its own columns and row.
  EXPECT_EQ(QueryRows(*server_, "SELECT \"번호\", \"내용\" FROM \"메모\""),
            std::vector<std::string>{"1\t월요일 재고 확인"});
}

}  // namespace
