/*
 * Tests the pharmacy schema scripts and the code that runs them, for the embedded SQLite files and
 * for a server database. Tables are checked through real queries: SelectColumns and HasTable run a
 * SELECT that matches no rows, so only the query's status counts. ExpectedTables lists the columns
 * the program uses. The script tests parse the CREATE TABLE statements with DeclaredColumns and
 * match each column's name, order and type against the records column descriptions through Fits.
 * The PostgreSQL test runs only when TX_PG_CONNECTION is set, and works inside a schema of its own
 * named after the process.
 */
#include "database/pharmacy_schema.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "db/dialects.h"
#include "db/engines.h"
#include "records/price_master_columns.h"
#include "records/product_columns.h"
#include "support/suite_tree.h"
#include "tools/product_generator.h"

namespace database {
namespace {

namespace fs = std::filesystem;
using Columns = std::vector<std::string>;

// Names taken from the same column descriptions the program reads and writes with, so the expected
// tables follow them.
const Columns kProductColumns = db::NamesOf(records::ProductColumns());
const Columns kMasterColumns = db::NamesOf(records::PriceMasterColumns());

// Every table the program names, with the columns it reads or writes; the master under its
// stored name in each store.
std::map<std::string, Columns> ExpectedTables(const std::string& master_name) {
  // The master is "DBF심평원약가" in the embedded refer file and "DBF심평원약" on a server, hence the
  // parameter.
  return {
      {master_name, kMasterColumns},
      {"상품", kProductColumns},
      {"사용약품", kProductColumns},
      {"갱신정보", {"날짜", "구분", "참고"}},
      {"상품설정이력",
       {"상품코드", "연합회코드", "설정일자", "사용자설정", "일련번호", "약가", "급여구분", "비고",
        "비고2"}},
      {"DBF원료약가",
       {"코드", "적용시작일", "적용종료일", "약품명", "규격단위", "업소명", "상한가", "저가가산금",
        "급여구분", "약품구분", "주성분코드", "기타1", "기타2"}},
      {"거래전표", {"전표구분", "입출구분", "전표일자", "전표번호"}},
      {"입출상품", {"전표일자", "전표번호", "상품코드", "수량"}},
      {"재고변경이력", {"상품코드", "날짜", "현재고"}},
  };
}

// Selecting the named columns fails unless the table has every one of them.
db::Status SelectColumns(db::Database& database, const std::string& table, const Columns& columns) {
  // "WHERE 1 = 0" returns no rows, but the engine still resolves every named column, so the status
  // alone tells whether all exist.
  const db::Dialect& dialect = database.dialect();
  std::string list;
  for (const std::string& column : columns)
    list += (list.empty() ? "" : ", ") + dialect.Quote(column);
  std::unique_ptr<db::Recordset> rows;
  return database.Query("SELECT " + list + " FROM " + dialect.Quote(table) + " WHERE 1 = 0", &rows);
}

// The same empty SELECT, on "*", so only the table's presence matters.
bool HasTable(db::Database& database, const std::string& table) {
  std::unique_ptr<db::Recordset> rows;
  return database.Query("SELECT * FROM " + database.dialect().Quote(table) + " WHERE 1 = 0", &rows)
      .ok();
}

// The comment line is dropped even though it holds a semicolon, an inline "-- note" inside a
// statement is kept, blank lines vanish and the last statement needs no semicolon.
TEST(SplitStatementsTest, SplitsAtLineEndSemicolonsAndDropsComments) {
  EXPECT_EQ(SplitStatements("-- head; not a statement\nCREATE TABLE a (x INTEGER);\n\n"
                            "CREATE TABLE b (\n  y TEXT -- note\n);\nCREATE INDEX i ON b (y)"),
            (std::vector<std::string>{"CREATE TABLE a (x INTEGER)",
                                      "CREATE TABLE b (\n  y TEXT -- note\n)",
                                      "CREATE INDEX i ON b (y)"}));
}

class EmbeddedPharmacyTest : public ::testing::Test {
 protected:
  // A subfolder of the tree, so each test writes into its own temporary area.
  std::string Folder() const { return tree_.root() + "/pharmacy"; }
  testing_support::SuiteTree tree_;
};

TEST_F(EmbeddedPharmacyTest, EachFileHoldsItsTablesWithEveryNamedColumn) {
  EmbeddedPharmacy pharmacy;
  const db::Status created = CreateEmbeddedPharmacy(Folder(), SchemaOptions(), &pharmacy);
  ASSERT_TRUE(created.ok()) << created.ToString();
  // These two tables belong in datRefer.mdb; every other expected table belongs in datMain.mdb.
  const std::set<std::string> in_refer = {"DBF심평원약가", "상품"};
  for (const auto& [table, columns] : ExpectedTables("DBF심평원약가")) {
    db::Database& home = in_refer.count(table) ? *pharmacy.refer : *pharmacy.main;
    db::Database& other = in_refer.count(table) ? *pharmacy.main : *pharmacy.refer;
    const db::Status status = SelectColumns(home, table, columns);
    EXPECT_TRUE(status.ok()) << table << ": " << status.ToString();
    // Each table lives in exactly one of the two files.
    EXPECT_FALSE(HasTable(other, table)) << table << " is in both files";
  }
  EXPECT_FALSE(HasTable(*pharmacy.refer, "DBF심평원약"));  // the master's stored name differs
}

// The update compares 적용시작일 and the like as numbers and 기준일자1/2 as text; the column
// types keep whatever is written in that form.
TEST_F(EmbeddedPharmacyTest, DatesKeepTheFormTheyAreComparedIn) {
  EmbeddedPharmacy pharmacy;
  ASSERT_TRUE(CreateEmbeddedPharmacy(Folder(), SchemaOptions(), &pharmacy).ok());
  // Text values go into number-compared columns; SQLite's column affinity should store them as
  // integers.
  ASSERT_TRUE(pharmacy.refer
                  ->Execute("INSERT INTO \"DBF심평원약가\" (\"적용시작일\", \"고시적용일\") "
                            "VALUES (?, ?)",
                            {"20260101", "20251201"})
                  .ok());
  // Integers go into the 기준일자 columns, which should store them as text.
  ASSERT_TRUE(pharmacy.refer
                  ->Execute("INSERT INTO \"상품\" (\"상품코드\", \"기준일자1\", \"기준일자2\") "
                            "VALUES (?, ?, ?)",
                            {"0000000001", 20260101, 99991231})
                  .ok());
  std::unique_ptr<db::Recordset> rows;
  ASSERT_TRUE(
      pharmacy.refer
          ->Query("SELECT typeof(\"적용시작일\"), typeof(\"고시적용일\") FROM \"DBF심평원약가\"",
                  &rows)
          .ok());
  EXPECT_EQ(rows->field(0).AsText(), "integer");
  EXPECT_EQ(rows->field(1).AsText(), "integer");
  ASSERT_TRUE(
      pharmacy.refer->Query("SELECT typeof(\"기준일자1\"), \"기준일자2\" FROM \"상품\"", &rows)
          .ok());
  EXPECT_EQ(rows->field(0).AsText(), "text");
  // 기준일자2 is read back as text as well, through the value itself rather than typeof.
  EXPECT_TRUE(rows->field(1).is_text());
}

TEST_F(EmbeddedPharmacyTest, OptionalIndexCanBeLeftOut) {
  for (const bool with_index : {true, false}) {
    SchemaOptions options;
    options.optional_indexes = with_index;
    // A separate folder per run, because creation refuses a folder that already holds the pharmacy
    // files.
    const std::string folder = Folder() + (with_index ? "/with" : "/without");
    EmbeddedPharmacy pharmacy;
    ASSERT_TRUE(CreateEmbeddedPharmacy(folder, options, &pharmacy).ok());
    std::unique_ptr<db::Recordset> rows;
    ASSERT_TRUE(pharmacy.refer
                    ->Query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                            "name = '상품_표준코드'",
                            &rows)
                    .ok());
    // 1 when the index was created, 0 when it was left out.
    EXPECT_EQ(rows->field(0).AsInt(), with_index ? 1 : 0);
  }
}

TEST_F(EmbeddedPharmacyTest, NeverOverwritesAnExistingPharmacy) {
  fs::create_directories(Folder());
  const std::string refer = Folder() + "/datRefer.mdb";
  // An existing refer file stands in for a pharmacy already in use.
  std::ofstream(refer) << "the pharmacy's own data";
  EmbeddedPharmacy pharmacy;
  const db::Status status = CreateEmbeddedPharmacy(Folder(), SchemaOptions(), &pharmacy);
  EXPECT_FALSE(status.ok());
  // The error names the file that blocked creation.
  EXPECT_NE(status.description().find("datRefer.mdb"), std::string::npos);
  // The main file is not made either, so the check comes before anything is created.
  EXPECT_FALSE(fs::exists(Folder() + "/datMain.mdb"));
  std::ifstream in(refer);
  // The existing file keeps its contents byte for byte.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the pharmacy's own data");
}

// A failing statement leaves no table behind.
TEST(RunSchemaTest, FailureRollsBackTheWholeScript) {
  testing_support::SuiteTree tree;
  std::unique_ptr<db::Database> database;
  ASSERT_TRUE(db::OpenSqlite(tree.root() + "/x.db", true, &database).ok());
  // The second statement fails on the table the first just made; the whole script must then be
  // undone.
  const db::Status status = RunSchema(
      *database, "CREATE TABLE \"a\" (x INTEGER);\nCREATE TABLE \"a\" (y INTEGER);\n", {});
  EXPECT_FALSE(status.ok());
  // The failed run leaves no transaction open on the connection.
  EXPECT_FALSE(database->in_transaction());
  EXPECT_FALSE(HasTable(*database, "a"));
}

// A real PostgreSQL, when the test script provides one; the tables go into a schema of their own
// so that other tests on the same server are not disturbed.
TEST(ServerPharmacyTest, PostgreSqlHasEveryTableWithEveryNamedColumn) {
  // Skipped when the variable is unset or empty, so the suite runs without a server.
  const char* connection = std::getenv("TX_PG_CONNECTION");
  if (connection == nullptr || *connection == '\0') GTEST_SKIP() << "TX_PG_CONNECTION not set";
  std::unique_ptr<db::Database> server;
  const db::Status opened = db::OpenOdbc(connection, &server);
  ASSERT_TRUE(opened.ok()) << opened.ToString();
  ASSERT_EQ(server->dialect().name(), "PostgreSQL");
  // The process id keeps parallel runs on one server from sharing a schema.
  const std::string schema = "tx_tools_test_" + std::to_string(::getpid());
  ASSERT_TRUE(server->Execute("CREATE SCHEMA " + schema).ok());
  // Unqualified table names in the script and the queries now resolve inside the new schema.
  ASSERT_TRUE(server->Execute("SET search_path TO " + schema).ok());

  const db::Status created = CreateServerPharmacy(*server, SchemaOptions());
  EXPECT_TRUE(created.ok()) << created.ToString();
  for (const auto& [table, columns] : ExpectedTables("DBF심평원약")) {
    const db::Status status = SelectColumns(*server, table, columns);
    EXPECT_TRUE(status.ok()) << table << ": " << status.ToString();
  }
  // Products go in through the same connection, both tables in one transaction.
  tools::ProductOptions products;
  // With 20 products and a share of 0.5, 10 rows of 사용약품 should have 사용구분 = 1, as checked below.
  products.count = 20;
  products.in_use_share = 0.5;
  tools::ProductCounts counts;
  // The same connection is passed for both product tables.
  const db::Status filled = tools::FillProducts(*server, *server, {}, products, &counts);
  EXPECT_TRUE(filled.ok()) << filled.ToString();
  std::unique_ptr<db::Recordset> rows;
  ASSERT_TRUE(server
                  ->Query("SELECT (SELECT count(*) FROM \"상품\"), "
                          "(SELECT count(*) FROM \"사용약품\" WHERE \"사용구분\" = 1)",
                          &rows)
                  .ok());
  EXPECT_EQ(rows->field(0).AsInt(), 20);
  // Half of the 20 products, from in_use_share = 0.5.
  EXPECT_EQ(rows->field(1).AsInt(), 10);
  // A second run fails on the existing tables and changes nothing.
  EXPECT_FALSE(CreateServerPharmacy(*server, SchemaOptions()).ok());
  // CASCADE drops every table the test made along with the schema.
  EXPECT_TRUE(server->Execute("DROP SCHEMA " + schema + " CASCADE").ok());
}

TEST(ServerSchemaTest, ChosenByDialect) {
  // Each server dialect has its own script; SQLite gets none because the embedded files use their
  // own scripts.
  EXPECT_NE(ServerSchema(db::PostgresDialect()), nullptr);
  ASSERT_NE(ServerSchema(db::SqlServerDialect()), nullptr);
  // The SQL Server script declares its text columns as NVARCHAR.
  EXPECT_NE(std::string(ServerSchema(db::SqlServerDialect())).find("NVARCHAR"), std::string::npos);
  EXPECT_EQ(ServerSchema(db::SqliteDialect()), nullptr);
}

// The columns of `table` as a script declares them: name and type, in order.
std::vector<std::pair<std::string, std::string>> DeclaredColumns(const std::string& script,
                                                                 const std::string& table) {
  // Parses only the statement that begins with CREATE TABLE "table" (. On each following line the
  // name is the first quoted text and the type the next word after it. For example `  "상한가"
  // NUMERIC(19,4) NOT NULL,` gives ("상한가", "NUMERIC(19,4)"). Lines without two quotes, such as the
  // closing ")", are skipped.
  std::vector<std::pair<std::string, std::string>> columns;
  for (const std::string& statement : SplitStatements(script)) {
    const std::string head = "CREATE TABLE \"" + table + "\" (";
    if (statement.rfind(head, 0) != 0) continue;
    std::istringstream lines(statement.substr(head.size()));
    std::string line;
    while (std::getline(lines, line)) {
      const size_t open = line.find('"'), close = line.find('"', open + 1);
      if (open == std::string::npos || close == std::string::npos) continue;
      // The type is taken from two characters past the closing quote, that is after one space.
      std::string type = line.substr(close + 2);
      type = type.substr(0, type.find(' '));
      // A type at the end of its line keeps the separating comma, which is removed here.
      if (!type.empty() && type.back() == ',') type.pop_back();
      columns.emplace_back(line.substr(open + 1, close - open - 1), type);
    }
  }
  return columns;
}

// The type a script may declare for a column the program holds as `type`; text widths are free.
bool Fits(db::ColumnType type, std::string declared) {
  // Widths are dropped: "VARCHAR(50)" becomes "VARCHAR". "(19,4)" is put back, so "NUMERIC(19,4)"
  // stays whole while any other NUMERIC width does not match.
  declared = declared.substr(0, declared.find('(')) +
             (declared.find("(19,4)") != std::string::npos ? "(19,4)" : "");
  using T = db::ColumnType;
  // The declared types allowed for each column type; a type not listed here makes at() throw
  // std::out_of_range and fails the test.
  static const std::map<T, std::set<std::string>> kAllowed = {
      {T::kText, {"TEXT", "VARCHAR", "NVARCHAR"}}, {T::kTextDate, {"TEXT", "VARCHAR", "NVARCHAR"}},
      {T::kInt16, {"INTEGER", "SMALLINT"}},        {T::kInt32, {"INTEGER"}},
      {T::kDouble, {"REAL", "DOUBLE", "FLOAT"}},   {T::kCurrency, {"REAL", "NUMERIC(19,4)"}},
  };
  return kAllowed.at(type).count(declared) > 0;
}

// Each script declares the product tables and the price master with exactly the described
// columns, in order, each with a type that holds its values.
TEST(SchemaScriptTest, TablesMatchTheColumnDescriptions) {
  struct Case {
    const char* script_name;
    std::string script;
    std::string table;
    std::span<const db::ColumnDef> columns;
  };
  // The embedded scripts and both server scripts, each for the two product tables and the price
  // master under its stored name.
  const Case cases[] = {
      {"datRefer.sql", SqliteReferSchema(), "상품", records::ProductColumns()},
      {"datMain.sql", SqliteMainSchema(), "사용약품", records::ProductColumns()},
      {"datRefer.sql", SqliteReferSchema(), "DBF심평원약가", records::PriceMasterColumns()},
      {"postgresql.sql", ServerSchema(db::PostgresDialect()), "상품", records::ProductColumns()},
      {"postgresql.sql", ServerSchema(db::PostgresDialect()), "사용약품",
       records::ProductColumns()},
      {"postgresql.sql", ServerSchema(db::PostgresDialect()), "DBF심평원약",
       records::PriceMasterColumns()},
      {"sqlserver.sql", ServerSchema(db::SqlServerDialect()), "상품", records::ProductColumns()},
      {"sqlserver.sql", ServerSchema(db::SqlServerDialect()), "사용약품",
       records::ProductColumns()},
      {"sqlserver.sql", ServerSchema(db::SqlServerDialect()), "DBF심평원약",
       records::PriceMasterColumns()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script_name) + " " + c.table);
    const auto declared = DeclaredColumns(c.script, c.table);
    // The counts must match before the loop, so indexing both lists stays in range.
    ASSERT_EQ(declared.size(), c.columns.size());
    for (size_t i = 0; i < declared.size(); ++i) {
      // Names are compared by position, so the declared order must match the description's order.
      EXPECT_EQ(declared[i].first, c.columns[i].name);
      EXPECT_TRUE(Fits(c.columns[i].type, declared[i].second))
          << declared[i].first << " declared " << declared[i].second;
    }
  }
}

}  // namespace
}  // namespace database
