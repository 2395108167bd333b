/*
 * Checks that Kvo_Ado::TableCopy copies a table's columns and its own indexes, renamed for the new
 * table, on SQLite and also on PostgreSQL when TX_PG_HOST is set. CopyWithIndexes is the shared
 * body. It creates both tables from kTables, copies 입출상품, and compares a summary text built by
 * Describe. It then inserts one row twice to see the copied unique key refuse the second insert.
 * The PostgreSQL fixture connects through ODBC and gives each process its own schema, which
 * TearDown drops.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "db/catalog.h"
#include "db/engines.h"
#include "toolkit/kvo_ado.h"
#include "toolkit/toolkit_fixture.h"

namespace {

using testing_support::SuiteTree;
using toolkit::Kvo_Ado;

// Two tables with indexes of their own: a copy of 입출상품 must get 입출상품's indexes, not
// 거래전표's.
constexpr char kTables[] = R"(
CREATE TABLE "거래전표" ("전표일자" VARCHAR(10) NOT NULL, "전표번호" INTEGER NOT NULL, "비고" VARCHAR(20));
CREATE UNIQUE INDEX "거래전표_키" ON "거래전표" ("전표일자", "전표번호");
CREATE TABLE "입출상품" ("전표일자" VARCHAR(10) NOT NULL, "전표번호" INTEGER, "상품코드" VARCHAR(20),
  "수량" NUMERIC(12,2));
CREATE UNIQUE INDEX "입출상품_키" ON "입출상품" ("전표일자", "전표번호", "상품코드");
CREATE INDEX "상품별" ON "입출상품" ("상품코드")
)";

// Builds the summary from the catalog. Each column appears as name:size, with "!" when it is NOT
// NULL. Each index follows as "| name", then "unique" if it is unique, then its columns in order.
// For example, the copied 전표일자 column reads "전표일자:10! ". If a catalog call fails, the status text
// is returned instead, so the comparison fails and shows the error.
std::string Describe(db::Database& database, const std::string& table) {
  std::vector<db::CatalogColumn> columns;
  std::vector<db::CatalogIndex> indexes;
  db::Status status = db::ListColumns(database, table, &columns);
  // ListIndexes runs only after ListColumns succeeded, so the first failure is the one reported.
  if (status.ok()) status = db::ListIndexes(database, table, &indexes);
  if (!status.ok()) return status.ToString();
  std::string out;
  for (const auto& c : columns) {
    out += c.name + ":" + std::to_string(c.size) + (c.nullable ? "" : "!") + " ";
  }
  for (const auto& index : indexes) {
    out += "| " + index.name + (index.unique ? " unique" : "");
    for (const auto& column : index.columns) out += " " + column;
  }
  return out;
}

void CopyWithIndexes(Kvo_Ado& ado, db::Database& database) {
  toolkit_test::RunAll(database, kTables);
  // An ASSERT inside a void helper returns only from the helper, so the calling test goes on after
  // a failed copy.
  ASSERT_TRUE(ado.TableCopy(database, "입출상품", "입출상품_2024").ok());
  // The expected text holds 입출상품's two indexes, each prefixed with the copy's name, and none of
  // 거래전표's indexes.
  EXPECT_EQ(Describe(database, "입출상품_2024"),
            // Indexes come by name.
            "전표일자:10! 전표번호:0 상품코드:20 수량:12 | 입출상품_2024_상품별 상품코드"
            "| 입출상품_2024_키 unique 전표일자 전표번호 상품코드");
  // The copy is empty and keeps the uniqueness of its key.
  const std::string insert = "INSERT INTO \"입출상품_2024\" VALUES ('20240301', 1, 'P1', 2.5)";
  EXPECT_TRUE(database.Execute(insert).ok());
  // The identical row must be refused the second time, which shows the copied unique index is in
  // force.
  EXPECT_FALSE(database.Execute(insert).ok());
}

TEST(TableCopy, CopiesTheTableWithItsOwnIndexesInSqlite) {
  SuiteTree tree;
  // The SQLite file lives at a Windows path of the tree, and DBConnection_MDB opens it by that
  // same path through the tree's drives.
  auto store = toolkit_test::MakeSqlite(tree, "C:\\data\\store.mdb", "PRAGMA user_version = 1");
  Kvo_Ado ado(tree.drives());
  Kvo_Ado::Connection connection;
  ASSERT_TRUE(ado.DBConnection_MDB(connection, "C:\\data\\store.mdb", "", 0));
  CopyWithIndexes(ado, *connection);
}

class PostgresToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* host = std::getenv("TX_PG_HOST");
    // GTEST_SKIP in SetUp skips the test body, but TearDown still runs; the empty connection_
    // keeps TearDown from executing anything.
    if (!host || !*host) GTEST_SKIP() << "TX_PG_HOST is not set";
    ado_.odbc_driver = "PostgreSQL Unicode";
    // Host and port are joined with a comma into the server argument. On failure, the toolkit's
    // last error description is printed.
    ASSERT_TRUE(ado_.DBConnection_SQL(
        connection_, std::string(host) + "," + std::getenv("TX_PG_PORT"),
        std::getenv("TX_PG_DATABASE"), std::getenv("TX_PG_USER"), std::getenv("TX_PG_PASSWORD")))
        << ado_.last_error().description;
    // Each test starts from a schema of its own process, so tests running at the same time do
    // not see each other's tables.
    toolkit_test::RunAll(*connection_, "DROP SCHEMA IF EXISTS " + schema_ +
                                           " CASCADE; CREATE SCHEMA " + schema_ +
                                           "; SET search_path TO " + schema_);
  }
  void TearDown() override {
    if (connection_) connection_->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }
  // The process id keeps concurrent test processes apart. The name is fixed for the fixture's
  // lifetime, so SetUp and TearDown use the same schema.
  const std::string schema_ = "toolkit_test_" + std::to_string(::getpid());
  platform::DriveMap drives_;
  // Members are initialised in declaration order, so drives_ already exists when ado_ is built
  // from it.
  Kvo_Ado ado_{drives_};
  Kvo_Ado::Connection connection_;
};

TEST_F(PostgresToolkit, CopiesTheTableWithItsOwnIndexes) {
  EXPECT_EQ(ado_.DataType(), Kvo_Ado::kSqlServer);
  CopyWithIndexes(ado_, *connection_);
  // After the copy, the table list must hold exactly the two source tables and the copy,
  // comma-separated in this order.
  EXPECT_EQ(ado_.TableNameGet(), "거래전표,입출상품,입출상품_2024");
}

TEST_F(PostgresToolkit, ATypeChangeKeepsTheValues) {
  toolkit_test::RunAll(*connection_,
                       "CREATE TABLE t (id INTEGER, \"수량\" VARCHAR(10));"
                       "INSERT INTO t VALUES (1, '12'), (2, NULL)");
  // The check below expects the column to become integer while keeping '12' and NULL.
  ASSERT_TRUE(ado_.FieldTypeChange("t", "수량", 13).ok());
  EXPECT_EQ(ado_.FieldInfo("t", "수량", Kvo_Ado::FieldInfoKind::kTypeName).AsText(), "integer");
  std::unique_ptr<db::Recordset> rows;
  ASSERT_TRUE(connection_->Query("SELECT \"수량\" + 1 FROM t ORDER BY id", &rows).ok());
  // The result is 13 only if the text '12' survived the type change as the number 12.
  EXPECT_EQ(rows->field(0).AsInt(), 13);
  // This creates a new table with one column; the precision read back must be the 8 passed here.
  ASSERT_TRUE(ado_.TableAdd("u", "코드", 1, 8));
  EXPECT_EQ(ado_.FieldInfo("u", "코드", Kvo_Ado::FieldInfoKind::kPrecision).AsInt(), 8);
}

}  // namespace
