/*
 * Exercises Kvo_Ado connections to an embedded store file, an Access file, an Excel workbook and a
 * dBASE folder. Each DBConnection_* fills the Connection and sets the DataType and read_only state
 * that later calls act on, such as TableNameGet, TableFind and TableAdd. Failed opens must leave
 * the Connection empty and fill last_error with a number, a description and a source. Other tests
 * check type names by code and engine, and schema edits on an embedded store, including type
 * changes that keep their values.
 */
#include <gtest/gtest.h>

#include "db/ddl.h"
#include "support/query_rows.h"
#include "toolkit/database_exports.h"
#include "toolkit/kvo_ado.h"
#include "toolkit/toolkit_fixture.h"

namespace {

using testing_support::QueryRows;
using testing_support::SuiteTree;
using toolkit::Kvo_Ado;

TEST(KvoAdoConnections, EachKindOpensAndLists) {
  SuiteTree tree;
  // Two tables, so the listing is expected to be 상품,b.
  toolkit_test::MakeSqlite(tree, "C:\\data\\store.mdb",
                           "CREATE TABLE \"상품\" (\"상품코드\" TEXT); CREATE TABLE \"b\" (x INT)");
  tree.CopyFixture("price-small.MDB", "C:\\data\\price.MDB");
  tree.CopyFixture("sheets.xls", "C:\\data\\sheets.xls");
  {
    // Builds the dBASE folder by exporting table t as REFER, so the folder case has a file to
    // open. The block ends the exporter before Kvo_Ado reads the folder.
    auto source = toolkit_test::MakeSqlite(
        tree, "C:\\data\\src.db",
        "CREATE TABLE t (\"코드\" NVARCHAR(4), n INTEGER); INSERT INTO t VALUES ('가나', 7)");
    testing_support::FakeUi ui;
    toolkit_test::RecordingReporter errors;
    toolkit::cls데이타베이스 exporter({*source, nullptr, tree.drives(), ui, errors});
    tree.WriteFile("C:\\dbf\\.keep", "");
    exporter.dbase_folder = "C:\\dbf";
    exporter.source_table = "t";
    ASSERT_TRUE(exporter.DBOpen().ok());
    exporter.Table내보내기("REFER");
    ASSERT_TRUE(exporter.done);
  }
  struct Case {
    const char* name;
    std::function<bool(Kvo_Ado&, Kvo_Ado::Connection&)> open;
    int kind;
    bool read_only;
    std::string tables;
    // Rows are joined with | and columns with tabs; an empty string means the rows are not
    // checked.
    std::string first_rows;  // the rows of the first table, as QueryRows gives them
  } cases[] = {
      {"embedded store file",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         return a.DBConnection_MDB(c, "C:\\data\\store.mdb", "", 0);
       },
       0, false, "상품,b", ""},
      {"Access file",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         return a.DBConnection_MDB(c, "C:\\data\\price.MDB", "pw", 1);
       },
       0, true, "", ""},
      {"Excel workbook",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         return a.DBConnection_EXCEL(c, "C:\\data\\sheets.xls", "C:\\data");
       },
       2, true, "약품,Sheet2", "A001\t타이레놀\t1200|A002\t아스피린\t350.5"},
      {"dBASE folder",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) { return a.DBConnection_FOX(c, "C:\\dbf"); }, 2, true,
       "REFER", "가나\t7"},
  };
  // One Kvo_Ado serves every case, and DataType and read_only follow whichever open ran last.
  Kvo_Ado ado(tree.drives());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kvo_Ado::Connection connection;
    ASSERT_TRUE(c.open(ado, connection)) << ado.last_error().description;
    ASSERT_TRUE(connection);
    EXPECT_EQ(ado.DataType(), c.kind);
    EXPECT_EQ(ado.read_only(), c.read_only);
    int count = 0;
    // Table names come back comma-joined, with their number in count.
    const std::string tables = ado.TableNameGet(&count);
    // An empty expectation skips the check; the Access file's listing is not compared.
    if (!c.tables.empty()) {
      EXPECT_EQ(tables, c.tables);
    }
    EXPECT_GT(count, 0);
    // The text before the first comma, or the whole string when there is only one table.
    std::string first = tables.substr(0, tables.find(','));
    EXPECT_TRUE(ado.TableFind(first));
    EXPECT_FALSE(ado.TableFind("없는표"));
    if (!c.first_rows.empty()) {
      std::string rows;
      for (const std::string& row :
           QueryRows(*connection, "SELECT * FROM " + connection->dialect().Quote(first))) {
        rows += (rows.empty() ? "" : "|") + row;
      }
      EXPECT_EQ(rows, c.first_rows);
    }
    // A read-only connection refuses every change; the store takes it.
    EXPECT_EQ(ado.TableAdd("새표", "코드", 1, 10), !c.read_only);
  }
}

TEST(KvoAdoConnections, TheAccessFileShowsItsPriceTable) {
  SuiteTree tree;
  tree.CopyFixture("price-small.MDB", "C:\\data\\price.MDB");
  Kvo_Ado ado(tree.drives());
  Kvo_Ado::Connection connection;
  ASSERT_TRUE(ado.DBConnection_MDB(connection, "C:\\data\\price.MDB", "", 0));
  EXPECT_TRUE(ado.TableFind("DBF심평원약"));
  EXPECT_TRUE(ado.FieldFind("DBF심평원약", "표준코드"));
  // Code 13 is named LONG, the same name the Access engine gives it in the table below.
  EXPECT_EQ(ado.FieldTypeName(13), "LONG");
}

TEST(KvoAdoConnections, FailedOpensFillTheLastError) {
  SuiteTree tree;
  // Files of plain x bytes, which are neither a database nor a workbook.
  tree.WriteFile("C:\\data\\junk.mdb", std::string(4096, 'x'));
  tree.WriteFile("C:\\data\\junk.xls", std::string(4096, 'x'));
  struct Case {
    const char* name;
    std::function<bool(Kvo_Ado&, Kvo_Ado::Connection&)> open;
    int32_t number;
    const char* text;  // a part of the description
  } cases[] = {
      {"missing store file",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         return a.DBConnection_MDB(c, "C:\\data\\none.mdb", "", 0);
       },
       db::Status::kFileNotFound, "none.mdb"},
      {"not a database",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         return a.DBConnection_MDB(c, "C:\\data\\junk.mdb", "", 0);
       },
       db::Status::kNotADatabase, "junk.mdb"},
      {"not a workbook",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         return a.DBConnection_EXCEL(c, "C:\\data\\junk.xls", "");
       },
       db::Status::kNotADatabase, "junk.xls"},
      {"missing dBASE folder",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) { return a.DBConnection_FOX(c, "C:\\none"); },
       db::Status::kFileNotFound, "none"},
      {"Paradox",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) { return a.DBConnection_PARADOXS(c, "C:\\px"); },
       Kvo_Ado::kNotSupported, "Paradox data cannot be opened"},
      {"server with a driver given by path",
       [](Kvo_Ado& a, Kvo_Ado::Connection& c) {
         // A driver given as a file path is refused as an unknown driver, with kFileNotFound.
         a.odbc_driver = "/tmp/evil.so";
         return a.DBConnection_SQL(c, "127.0.0.1", "db", "sa", "secret");
       },
       db::Status::kFileNotFound, "unknown ODBC driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kvo_Ado ado(tree.drives());
    Kvo_Ado::Connection connection;
    EXPECT_FALSE(c.open(ado, connection));
    EXPECT_FALSE(connection);
    // On every failure the number matches, the description contains the case's text and the source
    // is non-empty.
    EXPECT_EQ(ado.last_error().number, c.number);
    EXPECT_NE(ado.last_error().description.find(c.text), std::string::npos)
        << ado.last_error().description;
    EXPECT_FALSE(ado.last_error().source.empty());
  }
}

// A code the engine has no type for gives an empty name, such as 3 on Access and 99 on SQL Server.
TEST(KvoAdoTypeNames, ByCodeAndEngine) {
  using db::TypeNames;
  struct Case {
    int code;
    TypeNames names;
    const char* expected;
  } cases[] = {
      {0, TypeNames::kAccess, "CHAR"},
      {1, TypeNames::kAccess, "NVARCHAR"},
      {1, TypeNames::kSqlServer, "NVARCHAR"},
      {2, TypeNames::kAccess, "MEMO"},
      {2, TypeNames::kSqlServer, "TEXT"},
      {10, TypeNames::kSqlServer, "BIT"},
      {11, TypeNames::kSqlServer, "TINYINT"},
      {12, TypeNames::kSqlServer, "SmallINT"},
      {13, TypeNames::kAccess, "LONG"},
      {13, TypeNames::kSqlServer, "INT"},
      {21, TypeNames::kAccess, "DECIMAL"},
      {22, TypeNames::kSqlServer, "FLOAT"},
      {23, TypeNames::kAccess, "DateTime"},
      {24, TypeNames::kSqlServer, "MONEY"},
      {22, TypeNames::kPostgres, "DOUBLE PRECISION"},
      {10, TypeNames::kPostgres, "BOOLEAN"},
      {2, TypeNames::kSqlite, "TEXT"},
      {24, TypeNames::kSqlite, "REAL"},
      {3, TypeNames::kAccess, ""},
      {99, TypeNames::kSqlServer, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db::FieldTypeName(c.code, c.names), c.expected) << c.code;
  }
}

class KvoAdoSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = toolkit_test::MakeSqlite(tree_, "C:\\data\\store.mdb", "PRAGMA user_version = 1");
    ASSERT_TRUE(ado_.DBConnection_MDB(connection_, "C:\\data\\store.mdb", "", 0));
  }
  SuiteTree tree_;
  std::unique_ptr<db::Database> store_;
  Kvo_Ado ado_{tree_.drives()};
  Kvo_Ado::Connection connection_;
};

TEST_F(KvoAdoSchema, TablesAndColumnsAreMadeListedAndDropped) {
  // A name with a quote and a space stays one identifier.
  const std::string table = "it\"s 표";
  // Type code 1 with size 10 gives the NVARCHAR column of precision 10 checked below.
  ASSERT_TRUE(ado_.TableAdd(table, "코드", 1, 10));
  ASSERT_TRUE(ado_.FieldAdd(table, "수량", 13));
  ASSERT_TRUE(ado_.FieldAdd(table, "비고", 2));
  // Code 99 has no type name, so the column is not added.
  EXPECT_FALSE(ado_.FieldAdd(table, "x", 99));  // no such type code
  int count = 0;
  EXPECT_EQ(ado_.FieldNameGet(table, &count), "코드,수량,비고");
  EXPECT_EQ(count, 3);
  // An unknown table gives the text ERR rather than an empty list.
  EXPECT_EQ(ado_.FieldNameGet("없는표"), "ERR");
  EXPECT_EQ(ado_.FieldInfo(table, "코드", Kvo_Ado::FieldInfoKind::kTypeName).AsText(), "NVARCHAR");
  EXPECT_EQ(ado_.FieldInfo(table, "코드", Kvo_Ado::FieldInfoKind::kPrecision).AsInt(), 10);
  EXPECT_EQ(ado_.FieldInfo(table, "코드", Kvo_Ado::FieldInfoKind::kIsNullable).AsText(), "YES");
  // An unknown column gives a null value.
  EXPECT_TRUE(ado_.FieldInfo(table, "없음", Kvo_Ado::FieldInfoKind::kTypeName).is_null());
  // Text columns get a quoted literal with its apostrophe doubled. Integer columns take digits
  // bare, but anything else is quoted as a string, so 1; DROP TABLE x stays a literal.
  EXPECT_EQ(ado_.FieldTypeGetSql(table, "코드", "O'Neil"), "'O''Neil'");
  EXPECT_EQ(ado_.FieldTypeGetSql(table, "수량", "12"), "12");
  EXPECT_EQ(ado_.FieldTypeGetSql(table, "수량", "1; DROP TABLE x"), "'1; DROP TABLE x'");
  // Dropping a column leaves the table's other columns in place.
  ASSERT_TRUE(ado_.FieldDelete(table, "비고").ok());
  EXPECT_FALSE(ado_.FieldFind(table, "비고"));
  ASSERT_TRUE(ado_.TableDelete(table).ok());
  EXPECT_FALSE(ado_.TableFind(table));
}

TEST_F(KvoAdoSchema, ATypeChangeKeepsTheValues) {
  toolkit_test::RunAll(*connection_,
                       "CREATE TABLE t (id INTEGER, \"수량\" TEXT, \"코드\" INTEGER);"
                       "INSERT INTO t VALUES (1, '12', 7), (2, NULL, 123456)");
  // 수량 changes from TEXT to code 13: '12' becomes integer 12 and NULL stays null.
  ASSERT_TRUE(ado_.FieldTypeChange("t", "수량", 13).ok());
  // 코드 changes from INTEGER to NVARCHAR(10): 7 and 123456 become text, and column order is kept.
  ASSERT_TRUE(ado_.FieldTypeChange("t", "코드", 1, 10).ok());
  EXPECT_EQ(ado_.FieldNameGet("t"), "id,수량,코드");
  EXPECT_EQ(ado_.FieldInfo("t", "코드", Kvo_Ado::FieldInfoKind::kTypeName).AsText(), "NVARCHAR");
  EXPECT_EQ(QueryRows(*connection_,
                      "SELECT id, \"수량\", typeof(\"수량\"), \"코드\", typeof(\"코드\") FROM t "
                      "ORDER BY id"),
            (std::vector<std::string>{"1\t12\tinteger\t7\ttext", "2\tNULL\tnull\t123456\ttext"}));
  // A failed change leaves the table as it was.
  EXPECT_FALSE(ado_.FieldTypeChange("t", "없음", 13).ok());
  // The failed change on a missing column left the columns unchanged.
  EXPECT_EQ(ado_.FieldNameGet("t"), "id,수량,코드");
}

}  // namespace
