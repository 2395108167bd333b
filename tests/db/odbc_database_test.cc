/*
 * Runs the ODBC Database against a PostgreSQL server named by TX_PG_CONNECTION, skipping every
 * test when it is unset or empty. SetUp opens the connection and makes a fresh table with Korean
 * column names, unique to the process and test; TearDown drops it. The tests round-trip typed
 * values and NULLs, fetch rows in blocks, and load rows through BulkLoader in the background. They
 * also compare QueryTableRows with a plain SELECT, and check nested transactions, error mapping
 * and the dialect.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "db/bulk_loader.h"
#include "db/column_values.h"
#include "db/engines.h"
#include "db/row_texts.h"

namespace db {
namespace {

// Runs against the server scripts/with-postgres.sh starts; skipped without one.
class OdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* connection = std::getenv("TX_PG_CONNECTION");
    if (!connection || !*connection) GTEST_SKIP() << "TX_PG_CONNECTION is not set";
    // If this fails, the ASSERT ends SetUp, and TearDown then only checks db_.
    Status status = OpenOdbc(connection, &db_);
    ASSERT_TRUE(status.ok()) << status.ToString();
    // Tests of other suites may share the server: a table of our own.
    table_ = db_->dialect().Quote("약가_" + std::to_string(::getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Drops first so that a table left by an earlier run under the same process id and test name
    // cannot make CREATE fail.
    ASSERT_TRUE(db_->Execute("DROP TABLE IF EXISTS " + table_).ok());
    // 코드 holds at most nine characters; the loader test relies on this to make the server refuse a
    // row.
    Status created = db_->Execute("CREATE TABLE " + table_ +
                                  " (\"코드\" VARCHAR(9), \"적용시작일\" INTEGER, "
                                  "\"상한가\" NUMERIC(19,4), \"약품명\" TEXT, \"DUR여부\" TEXT)");
    ASSERT_TRUE(created.ok()) << created.ToString();
  }
  void TearDown() override {
    // Runs even after a skip, when db_ was never opened; the result of the drop is ignored.
    if (db_) db_->Execute("DROP TABLE IF EXISTS " + table_);
  }

  // Returns -1 when the query gave no recordset.
  int64_t Count() {
    std::unique_ptr<Recordset> rs;
    EXPECT_TRUE(db_->Query("SELECT count(*) FROM " + table_, &rs).ok());
    return rs ? rs->field(0).AsInt() : -1;
  }

  std::unique_ptr<Database> db_;
  std::string table_;
};

TEST_F(OdbcTest, RoundTripsKoreanNullsAndMoney) {
  const std::string long_name(5000, 'x');
  std::unique_ptr<Statement> insert;
  ASSERT_TRUE(db_->Prepare("INSERT INTO " + table_ + " VALUES (?, ?, ?, ?, ?)", &insert).ok());
  Status status = insert->Execute({"641900010", 20261201, 312.5, "세파클러캡슐 250mg", ""});
  ASSERT_TRUE(status.ok()) << status.ToString();
  // The apostrophe goes in as a parameter, not into the SQL text; Value() stores NULL, and the
  // last column gets 5001 characters.
  ASSERT_TRUE(insert->Execute({"O'Neil", Value(), 2.5, Value(), long_name + "한"}).ok());
  ASSERT_TRUE(insert->Execute({"TARN0101", int64_t{99991231}, 1234567.1234, "😀", "N"}).ok());

  std::unique_ptr<Recordset> rs;
  // All three rows match: two by a date above 0, and O'Neil by its code despite its NULL date. The
  // expected order is the NULL date, then 20261201, then 99991231.
  status =
      db_->Query("SELECT * FROM " + table_ + " WHERE \"적용시작일\" > ? OR \"코드\" = ? ORDER BY " +
                     db_->dialect().Ascending("\"적용시작일\""),
                 {0, "O'Neil"}, &rs);
  ASSERT_TRUE(status.ok()) << status.ToString();
  ASSERT_FALSE(rs->eof());
  EXPECT_EQ(rs->field("코드"), Value("O'Neil"));  // NULL sorts first
  EXPECT_TRUE(rs->field("적용시작일").is_null());
  EXPECT_EQ(rs->field("상한가"), Value(2.5));
  EXPECT_TRUE(rs->field("약품명").is_null());
  // Looked up in lower case although the column was created as DUR여부, so the test expects name
  // lookup to ignore ASCII case.
  EXPECT_EQ(rs->field("dur여부"), Value(long_name + "한"));
  ASSERT_TRUE(rs->MoveNext().ok());
  EXPECT_EQ(rs->field(1), Value(int64_t{20261201}));
  EXPECT_EQ(rs->field(2), Value(312.5));
  EXPECT_EQ(rs->field(3), Value("세파클러캡슐 250mg"));
  EXPECT_EQ(rs->field(4), Value(""));  // empty text is not NULL
  ASSERT_TRUE(rs->MoveNext().ok());
  EXPECT_EQ(rs->field(2), Value(1234567.1234));
  EXPECT_EQ(rs->field(3), Value("😀"));
  ASSERT_TRUE(rs->MoveNext().ok());
  EXPECT_TRUE(rs->eof());

  int64_t affected = -1;
  // '%1%' matches 641900010 and TARN0101 but not O'Neil, hence 2.
  ASSERT_TRUE(db_->Execute("UPDATE " + table_ + " SET \"DUR여부\" = ? WHERE \"코드\" LIKE ?",
                           {"Y", "%1%"}, &affected)
                  .ok());
  EXPECT_EQ(affected, 2);
  // A statement matching nothing reports 0 affected, not -1.
  ASSERT_TRUE(
      db_->Execute("DELETE FROM " + table_ + " WHERE \"코드\" = ?", {"none"}, &affected).ok());
  EXPECT_EQ(affected, 0);
}

// Rows arrive in blocks: values must follow their rows across block boundaries, and a text longer
// than its slot in the block is read whole.
TEST_F(OdbcTest, ReadsManyRowsInBlocks) {
  std::unique_ptr<Recordset> rs;
  // For g = 170 the text is 5000 letters, not 170 % 7 = 2, and the third value is 85, since 170 %
  // 3 = 2.
  Status status = db_->Query(
      "SELECT g, repeat('가', CASE WHEN g = 170 THEN 5000 ELSE g % 7 END), "
      "CASE WHEN g % 3 = 0 THEN NULL ELSE g * 0.5 END FROM generate_series(1, 300) AS g",
      &rs);
  ASSERT_TRUE(status.ok()) << status.ToString();
  int64_t rows = 0;
  while (!rs->eof()) {
    const int64_t g = rs->field(0).AsInt();
    // Incrementing inside the check proves rows arrive in order with none skipped or repeated.
    ASSERT_EQ(g, ++rows);
    std::string text;
    for (int64_t i = 0; i < (g == 170 ? 5000 : g % 7); ++i) text += "가";
    EXPECT_EQ(rs->field(1), Value(text)) << g;
    EXPECT_EQ(rs->field(2), g % 3 == 0 ? Value() : Value(g * 0.5)) << g;
    ASSERT_TRUE(rs->MoveNext().ok());
  }
  EXPECT_EQ(rows, 300);
}

// Batches sent behind the caller, several of them, arrive whole and in order; a batch the server
// refuses is told by the loader, not lost.
TEST_F(OdbcTest, LoaderSendsBatchesBehindTheCaller) {
  const std::vector<std::string> columns = {"코드", "적용시작일", "약품명"};
  const std::string name(2000, 'x');
  {
    // kBehind sends batches while Add keeps taking rows; Flush returns only after all are sent.
    BulkLoader loader(*db_, table_, columns, BulkLoader::Sending::kBehind);
    for (int64_t i = 0; i < 6000; ++i) {
      // Each name is 2001 characters, which the min(length) check below confirms.
      ASSERT_TRUE(loader.Add({std::to_string(i), i, name + "가"}).ok()) << i;
    }
    ASSERT_TRUE(loader.Flush().ok());
    EXPECT_EQ(loader.rows(), 6000);
  }
  std::unique_ptr<Recordset> rs;
  ASSERT_TRUE(
      db_->Query("SELECT count(*), sum(\"적용시작일\"), min(length(\"약품명\")) FROM " + table_,
                 &rs)
          .ok());
  EXPECT_EQ(rs->field(0).AsInt(), 6000);
  // The sum of 0 through 5999 is 6000 × 5999 / 2 = 17,997,000.
  EXPECT_EQ(rs->field(1).AsInt(), 6000 * 5999 / 2);
  EXPECT_EQ(rs->field(2).AsInt(), 2001);

  BulkLoader refused(*db_, table_, columns, BulkLoader::Sending::kBehind);
  Status status;
  // With sending behind, the refusal of row 10 may surface on a later Add or only at Flush; the
  // loop stops at the first failing status.
  for (int64_t i = 0; i < 6000 && status.ok(); ++i) {
    // 코드 holds nine characters: the first batch already fails on the server.
    status = refused.Add({i == 10 ? std::string(20, '9') : std::to_string(i), i, name});
  }
  if (status.ok()) status = refused.Flush();
  EXPECT_FALSE(status.ok());
}

// Rows read as row texts give what a SELECT of the same columns gives, value for value, whatever
// the texts hold; a table with a column of another type is read by the SELECT itself.
TEST_F(OdbcTest, TableRowsComeAsSelectGivesThem) {
  // This table is separate from table_ and is dropped only at the end of this test.
  const std::string table = db_->dialect().Quote("행_" + std::to_string(::getpid()));
  ASSERT_TRUE(db_->Execute("DROP TABLE IF EXISTS " + table).ok());
  ASSERT_TRUE(db_->Execute("CREATE TABLE " + table +
                           " (\"w\" SMALLINT, \"정수\" BIGINT, \"금액\" NUMERIC(19,4), "
                           "\"실수\" DOUBLE PRECISION, \"짧은\" REAL, \"이름\" VARCHAR(300), "
                           "\"코드\" CHAR(4), \"메모\" TEXT)")
                  .ok());
  const std::string long_text = std::string(5000, '(') + "한\"";
  // The first row takes extremes and quoting characters, the second SMALLINT's minimum, 1e300,
  // padded and long texts, and the third all NULLs.
  ASSERT_TRUE(
      db_->Execute("INSERT INTO " + table + " VALUES (?, ?, ?, ?, ?, ?, ?, ?), " +
                       "(?, ?, ?, ?, ?, ?, ?, ?), (NULL, NULL, NULL, NULL, NULL, NULL, "
                       "NULL, NULL)",
                   {1, INT64_MAX, 922337203685.4775, 0.1, 2.5, "O'Neil \"A\", (주) \\N", "ab", "",
                    -32768, -1, 17011.5, 1e300, -0.125, " 앞뒤 ", "가", long_text})
          .ok());
  // With -5 bound, the INT64_MAX and -1 rows pass the comparison and the NULL row passes IS NULL,
  // so three rows plus the name row make four.
  const std::string where = "WHERE \"정수\" IS NULL OR \"정수\" > ?";
  auto read_all = [&](const std::vector<std::string>& columns, bool as_texts) {
    std::unique_ptr<Recordset> rs;
    // An empty column list means every column.
    const std::string list = columns.empty() ? "*" : QuotedList(db_->dialect(), columns);
    const Status s = as_texts
                         ? QueryTableRows(*db_, table, columns, where, {-5}, &rs)
                         : db_->Query("SELECT " + list + " FROM " + table + " " + where, {-5}, &rs);
    EXPECT_TRUE(s.ok()) << s.ToString();
    // The column names first, then the rows.
    std::vector<std::vector<Value>> rows(1);
    for (int i = 0; rs && i < rs->column_count(); ++i) rows[0].push_back(rs->column_name(i));
    while (rs && !rs->eof()) {
      rows.emplace_back();
      for (int i = 0; i < rs->column_count(); ++i) rows.back().push_back(rs->field(i));
      if (!rs->MoveNext().ok()) ADD_FAILURE();
    }
    return rows;
  };
  for (const std::vector<std::string>& columns :
       {std::vector<std::string>{}, std::vector<std::string>{"메모", "w", "금액"}}) {
    const auto expected = read_all(columns, false);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(read_all(columns, true), expected);
  }

  // The BOOLEAN column is NULL in every row; both forms of read are compared again.
  ASSERT_TRUE(db_->Execute("ALTER TABLE " + table + " ADD COLUMN \"여부\" BOOLEAN").ok());
  EXPECT_EQ(read_all({}, true), read_all({}, false));
  EXPECT_EQ(read_all({"여부", "w"}, true), read_all({"여부", "w"}, false));
  // Not reached if an ASSERT above fails; the result is ignored.
  db_->Execute("DROP TABLE " + table);
}

TEST_F(OdbcTest, TransactionsRollBack) {
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table_ + " (\"코드\") VALUES (?)", {"a"}).ok());
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table_ + " (\"코드\") VALUES (?)", {"b"}).ok());
  // The inner Begin nests, so this undoes only the insert of b, and the Commit keeps a.
  ASSERT_TRUE(db_->Rollback().ok());  // the inner level only
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(Count(), 1);
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Execute("DELETE FROM " + table_).ok());
  ASSERT_TRUE(db_->Rollback().ok());
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(Count(), 1);
  // A Rollback with no open transaction reports kNoTransaction.
  EXPECT_EQ(db_->Rollback().number(), Status::kNoTransaction);
}

TEST_F(OdbcTest, MapsErrorsAndPicksTheDialect) {
  std::unique_ptr<Recordset> rs;
  Status status = db_->Query("SELECT * FROM \"DBF심평원약\"", &rs);
  // A missing table maps to kTableNotFound, and the description names the table.
  EXPECT_EQ(status.number(), Status::kTableNotFound) << status.ToString();
  EXPECT_NE(status.description().find("DBF심평원약"), std::string::npos) << status.description();
  // For a syntax error only a nonzero number and some description are required.
  status = db_->Execute("SELEC 1");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.number(), 0);
  EXPECT_FALSE(status.description().empty());

  const Dialect& d = db_->dialect();
  EXPECT_EQ(d.name(), "PostgreSQL");
  // On PostgreSQL TopPrefix is empty and LimitSuffix is " LIMIT 1".
  EXPECT_EQ(d.TopPrefix(1) + "|" + d.LimitSuffix(1), "| LIMIT 1");
  ASSERT_TRUE(
      db_->Execute("INSERT INTO " + table_ + " (\"적용시작일\") VALUES (2), (NULL), (1)").ok());
  // Built from both TopPrefix and LimitSuffix, so the same text fits a dialect using either.
  ASSERT_TRUE(db_->Query("SELECT " + d.TopPrefix(1) + "\"적용시작일\" FROM " + table_ +
                             " ORDER BY " + d.Descending("\"적용시작일\"") + d.LimitSuffix(1),
                         &rs)
                  .ok());
  EXPECT_EQ(rs->field(0), Value(2));  // NULL sorts last descending, as on Jet

  std::unique_ptr<Database> bad;
  status =
      OpenOdbc("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=x;Pwd=x;", &bad);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(bad, nullptr);
}

}  // namespace
}  // namespace db
