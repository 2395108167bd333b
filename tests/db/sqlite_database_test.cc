/*
 * Exercises the SQLite Database opened through OpenSqlite: typed values bound as parameters and
 * read back by name or index, reused prepared statements, nested transactions, engine errors
 * mapped to Status numbers, lock waits that end busy, the dialect's SQL pieces, and second
 * connections opened alongside a writer that see its attached files and mounted mdb tables. Each
 * test works in its own temporary directory, named by process id and test name, created in SetUp
 * and removed in TearDown.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "db/engines.h"
#include "db/sqlite_database.h"

namespace db {
namespace {

namespace fs = std::filesystem;

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps concurrent runs and tests apart, and remove_all clears
    // anything a previous run left.
    dir_ = fs::temp_directory_path() /
           ("tx_sqlite_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Creates the file when absent; on failure it records the status text as a non-fatal failure and
  // returns null.
  std::unique_ptr<Database> OpenNew(const std::string& name = "test.db") {
    std::unique_ptr<Database> db;
    Status status = OpenSqlite(Path(name), true, &db);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return db;
  }

  fs::path dir_;
};

TEST_F(SqliteTest, RoundTripsTypedValuesThroughBoundParameters) {
  auto db = OpenNew();
  ASSERT_TRUE(
      db->Execute("CREATE TABLE \"상품\" (\"코드\" TEXT, n INTEGER, price REAL, memo TEXT)").ok());
  // Parameters carry a single quote, a 64-bit integer and a null without any escaping in the SQL
  // text.
  ASSERT_TRUE(db->Execute("INSERT INTO \"상품\" VALUES (?, ?, ?, ?)",
                          {"한빛's (주)", int64_t{99991231}, 312.5, Value()})
                  .ok());
  // This row stores empty text in both text columns, which must come back as empty text, not null.
  ASSERT_TRUE(db->Execute("INSERT INTO \"상품\" VALUES (?, ?, ?, ?)", {"", 1, 2.5, ""}).ok());

  std::unique_ptr<Recordset> rs;
  // Descending on n puts 99991231 first and the row with 1 second.
  ASSERT_TRUE(db->Query("SELECT * FROM \"상품\" WHERE n > ? ORDER BY n DESC", {0}, &rs).ok());
  ASSERT_FALSE(rs->eof());
  EXPECT_EQ(rs->field("코드"), Value("한빛's (주)"));
  EXPECT_EQ(rs->field("N"), Value(int64_t{99991231}));  // case-insensitive name
  EXPECT_EQ(rs->field("price"), Value(312.5));
  EXPECT_TRUE(rs->field("memo").is_null());
  EXPECT_TRUE(rs->field("no such column").is_null());
  ASSERT_TRUE(rs->MoveNext().ok());
  EXPECT_EQ(rs->field(0), Value(""));
  EXPECT_EQ(rs->field(3), Value(""));
  // Moving past the last row succeeds and sets eof.
  ASSERT_TRUE(rs->MoveNext().ok());
  EXPECT_TRUE(rs->eof());

  ASSERT_TRUE(db->Query("SELECT * FROM \"상품\" WHERE n < 0", &rs).ok());
  EXPECT_TRUE(rs->eof());
  // An empty result still reports its four columns.
  EXPECT_EQ(rs->column_count(), 4);
}

TEST_F(SqliteTest, PreparedStatementReusesAndCountsRows) {
  auto db = OpenNew();
  ASSERT_TRUE(db->Execute("CREATE TABLE t (a INTEGER, b TEXT)").ok());
  std::unique_ptr<Statement> insert;
  ASSERT_TRUE(db->Prepare("INSERT INTO t VALUES (?, ?)", &insert).ok());
  for (int i = 0; i < 100; ++i) {
    std::string text = "row " + std::to_string(i);
    ASSERT_TRUE(insert->Execute({i, text}).ok());
  }
  int64_t affected = 0;
  ASSERT_TRUE(db->Execute("UPDATE t SET b = NULL WHERE a >= ?", {90}, &affected).ok());
  // Rows with a from 90 to 99 match, so ten are counted.
  EXPECT_EQ(affected, 10);
  std::unique_ptr<Recordset> rs;
  ASSERT_TRUE(
      db->Query("SELECT count(*), count(b), max(a) FILTER (WHERE b IS NOT NULL) FROM t", &rs).ok());
  EXPECT_EQ(rs->field(0).AsInt(), 100);
  EXPECT_EQ(rs->field(1).AsInt(), 90);
  // FILTER restricts max to rows whose b is still set, giving 89 rather than 99.
  EXPECT_EQ(rs->field(2).AsInt(), 89);
  // A failing execution leaves the statement usable.
  ASSERT_TRUE(db->Execute("CREATE UNIQUE INDEX ta ON t(a)").ok());
  // Under the new unique index, a=1 duplicates an existing row.
  EXPECT_FALSE(insert->Execute({1, "dup"}).ok());
  EXPECT_TRUE(insert->Execute({1000, "new"}).ok());
}

TEST_F(SqliteTest, TransactionsRollBackAndNest) {
  auto db = OpenNew();
  ASSERT_TRUE(db->Execute("CREATE TABLE t (a INTEGER)").ok());
  auto count = [&] {
    std::unique_ptr<Recordset> rs;
    EXPECT_TRUE(db->Query("SELECT count(*) FROM t", &rs).ok());
    return rs->field(0).AsInt();
  };
  ASSERT_TRUE(db->Begin().ok());
  EXPECT_TRUE(db->in_transaction());
  ASSERT_TRUE(db->Execute("INSERT INTO t VALUES (1)").ok());
  // Begin inside a transaction opens an inner level; the Rollback below undoes only row 2, and the
  // outer Commit keeps row 1.
  ASSERT_TRUE(db->Begin().ok());
  ASSERT_TRUE(db->Execute("INSERT INTO t VALUES (2)").ok());
  ASSERT_TRUE(db->Rollback().ok());  // inner level only
  EXPECT_EQ(count(), 1);
  ASSERT_TRUE(db->Commit().ok());
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(count(), 1);

  ASSERT_TRUE(db->Begin().ok());
  ASSERT_TRUE(db->Execute("INSERT INTO t VALUES (3)").ok());
  ASSERT_TRUE(db->Rollback().ok());
  EXPECT_EQ(count(), 1);
  // The Rollback above ended the only level, so Commit has nothing to end.
  EXPECT_EQ(db->Commit().number(), Status::kNoTransaction);
}

TEST_F(SqliteTest, MapsErrors) {
  auto db = OpenNew();
  Status status = db->Execute("SELECT * FROM \"DBF심평원약가\"");
  EXPECT_EQ(status.number(), Status::kTableNotFound);
  // The description keeps the table name as written.
  EXPECT_NE(status.description().find("DBF심평원약가"), std::string::npos);
  std::unique_ptr<Recordset> rs;
  EXPECT_EQ(db->Query("SELECT * FROM missing", &rs).number(), Status::kTableNotFound);
  // A failed Query leaves the recordset null.
  EXPECT_EQ(rs, nullptr);
  status = db->Execute("SELEC 1");
  // A syntax error keeps SQLite's own SQLITE_ERROR code and its message.
  EXPECT_EQ(status.number(), SQLITE_ERROR);
  EXPECT_NE(status.description().find("syntax error"), std::string::npos);

  std::unique_ptr<Database> other;
  // With create false, a missing file fails as SQLITE_CANTOPEN and is not created.
  status = OpenSqlite(Path("absent.db"), false, &other);
  EXPECT_EQ(status.number(), SQLITE_CANTOPEN);
  EXPECT_NE(status.description().find("absent.db"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("absent.db")));

  std::ofstream(Path("text.db")) << "this is no database, just a text file of some length\n";
  status = OpenSqlite(Path("text.db"), false, &other);
  // A text file fails as kNotADatabase whether or not creation is allowed, leaving the output
  // null.
  EXPECT_EQ(status.number(), Status::kNotADatabase) << status.ToString();
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(OpenSqlite(Path("text.db"), true, &other).number(), Status::kNotADatabase);
}

// A lock another connection holds: the wait is the one asked for, and the failure says busy, so a
// caller can try again; once the lock is let go the same call succeeds.
TEST_F(SqliteTest, LockHeldElsewhereIsBusyAfterTheWait) {
  auto holder = OpenNew();
  auto waiter = OpenNew();
  ASSERT_TRUE(holder->Execute("CREATE TABLE t (a)").ok());
  ASSERT_TRUE(holder->Execute("BEGIN EXCLUSIVE").ok());
  EXPECT_EQ(waiter->SetLockWait(50), 10000);
  const auto started = std::chrono::steady_clock::now();
  Status status = waiter->Begin();
  // The two-second bound checks that the waiter gives up after the short wait asked for rather
  // than a longer one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_TRUE(status.busy()) << status.ToString();
  // A busy Begin leaves no transaction open, and a plain syntax error is not reported as busy.
  EXPECT_FALSE(waiter->in_transaction());
  EXPECT_FALSE(waiter->Execute("SELEC 1").busy());
  ASSERT_TRUE(holder->Execute("COMMIT").ok());
  // Once the holder commits, the same call succeeds.
  EXPECT_TRUE(waiter->Begin().ok());
  EXPECT_TRUE(waiter->Commit().ok());
}

TEST_F(SqliteTest, DialectAndHandle) {
  auto db = OpenNew();
  const Dialect& d = db->dialect();
  EXPECT_EQ(d.name(), "SQLite");
  EXPECT_EQ(d.Quote("a\"b"), "\"a\"\"b\"");
  // SQLite takes no TOP, so the prefix is empty and the limit comes as a suffix with a leading
  // space.
  EXPECT_EQ(d.TopPrefix(1) + "|" + d.LimitSuffix(1), "| LIMIT 1");
  ASSERT_NE(SqliteHandle(*db), nullptr);
  // NULL lowest: first ascending, last descending.
  ASSERT_TRUE(
      db->Execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (2), (NULL), (1)").ok());
  std::unique_ptr<Recordset> rs;
  ASSERT_TRUE(db->Query("SELECT a FROM t ORDER BY " + d.Ascending("a"), &rs).ok());
  EXPECT_TRUE(rs->field(0).is_null());
  ASSERT_TRUE(db->Query("SELECT a FROM t ORDER BY " + d.Descending("a"), &rs).ok());
  // The descending order starts with 2, putting the null last.
  EXPECT_EQ(rs->field(0), Value(2));
}

// The second connection reads the attached files under their own names, and a cursor on a work
// table of its own does not hold back the copying of the writer's log into the file.
TEST_F(SqliteTest, ConnectionAlongsideReadsTheAttachedFilesWithoutHoldingTheLog) {
  auto refer = OpenNew("refer.db");
  // WAL mode on the referenced file gives the checkpoint below a log to copy.
  ASSERT_TRUE(refer->Execute("PRAGMA journal_mode=WAL").ok());
  ASSERT_TRUE(refer->Execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2)").ok());
  std::unique_ptr<SqliteDatabase> writer;
  ASSERT_TRUE(OpenSqliteMemory("writer", &writer).ok());
  ASSERT_TRUE(writer->Execute("ATTACH DATABASE ? AS \"참조\"", {Value(Path("refer.db"))}).ok());

  std::unique_ptr<Database> alongside;
  ASSERT_TRUE(OpenSqliteAlongside(*writer, &alongside).ok());
  ASSERT_TRUE(
      alongside->Execute("CREATE TEMP TABLE w AS SELECT a FROM \"참조\".t ORDER BY a").ok());
  std::unique_ptr<Recordset> cursor;
  ASSERT_TRUE(alongside->Query("SELECT a FROM w", &cursor).ok());
  EXPECT_EQ(cursor->field(0), Value(1));

  ASSERT_TRUE(writer->Execute("INSERT INTO \"참조\".t VALUES (3)").ok());
  int logged = 0, copied = 0;
  // A passive checkpoint on the file's own connection copies every logged frame, copied equal to
  // logged, so the open cursor holds nothing back.
  ASSERT_EQ(sqlite3_wal_checkpoint_v2(SqliteHandle(*refer), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                      &logged, &copied),
            SQLITE_OK);
  EXPECT_GT(logged, 0);
  EXPECT_EQ(copied, logged);
  // The cursor then goes on to its second row.
  ASSERT_TRUE(cursor->MoveNext().ok());
  EXPECT_EQ(cursor->field(0), Value(2));
}

// The Access tables the writer has mounted are mounted on the second connection under the same
// names, and both declare their columns alike: a table's column with its declared type, an
// expression with none.
TEST_F(SqliteTest, ConnectionAlongsideReadsTheMountedAccessTables) {
  std::unique_ptr<SqliteDatabase> writer;
  ASSERT_TRUE(OpenSqliteMemory("writer", &writer).ok());
  // The mdb module has to be registered before a virtual table can be created with it.
  ASSERT_TRUE(RegisterMdbModule(*writer).ok());
  ASSERT_TRUE(writer
                  ->Execute("CREATE VIRTUAL TABLE temp.\"약가\" USING mdb('" +
                            std::string(TX_FIXTURES_DIR) + "/price-demo.MDB', 'DBF심평원약')")
                  .ok());
  std::unique_ptr<Database> alongside;
  Status status = OpenSqliteAlongside(*writer, &alongside);
  ASSERT_TRUE(status.ok()) << status.ToString();

  const std::string sql = "SELECT count(*), sum(\"상한가\"), max(\"표준코드\") FROM temp.\"약가\"";
  std::unique_ptr<Recordset> mine, theirs;
  ASSERT_TRUE(writer->Query(sql, {}, &mine).ok());
  ASSERT_TRUE(alongside->Query(sql, &theirs).ok());
  EXPECT_GT(mine->field(0).AsInt(), 0);
  // Count, sum and max must agree column by column on both connections.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(theirs->field(i), mine->field(i)) << i;

  std::vector<std::string> types;
  const std::string columns =
      "SELECT \"표준코드\", \"적용시작일\", \"상한가\", 1 + 1 FROM temp.\"약가\"";
  ASSERT_TRUE(DeclaredTypes(*alongside, columns, &types).ok());
  // The expression 1 + 1 has no declared type, so its entry is empty.
  EXPECT_EQ(types, (std::vector<std::string>{"TEXT", "INTEGER", "REAL", ""}));
  ASSERT_TRUE(DeclaredTypes(*writer, columns, &types).ok());
  EXPECT_EQ(types, (std::vector<std::string>{"TEXT", "INTEGER", "REAL", ""}));
}

}  // namespace
}  // namespace db
