/*
 * Tests how the temporary database is staged over a pharmacy's main and reference databases and
 * the delivered price file. The TempDataTest fixture builds a pharmacy in which one product's code
 * and standard code appear in the main and reference databases. Each test then delivers an Access
 * or SQLite price file and calls OpenDatabases, or runs mainDataInit before tempDataInit or
 * tempDataCreate directly. The checks cover the names the Store resolves, a join across all three
 * sources, the link catalog written to the temporary file, and failures that end the run, are
 * recorded once in the error log and leave the database files unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "database/data_init.h"
#include "database/open_databases.h"
#include "db/engines.h"
#include "pharmacy_fixture.h"
#include "report/program_end.h"

namespace database {
namespace {

using testing_support::PharmacyTest;

// Combines gtest's fixture with PharmacyTest, whose tree, program, ui, data and file helpers the
// tests use directly.
class TempDataTest : public ::testing::Test, public PharmacyTest {
 protected:
  // A pharmacy with one product known in all three places by its standard code.
  void SetUpPharmacy() {
    // The same product and standard code go into the main database's table and the reference
    // database's product table, so joins on the standard code match one row on each side.
    CreatePharmacy();
    ASSERT_TRUE(Open(kMain)
                    ->Execute("INSERT INTO \"사용약품\" (\"상품코드\", \"표준코드\") VALUES (?, ?)",
                              {"0000000001", "8806419000108"})
                    .ok());
    ASSERT_TRUE(Open(kRefer)
                    ->Execute("INSERT INTO \"상품\" (\"상품코드\", \"표준코드\") VALUES (?, ?)",
                              {"0000000001", "8806419000108"})
                    .ok());
  }

  // Collects the first column of every row as text. A failed query fails the test; a failed
  // MoveNext just ends the loop, returning the rows read so far.
  std::vector<std::string> Column(db::Database& database, const std::string& sql) {
    std::vector<std::string> values;
    std::unique_ptr<db::Recordset> rows;
    db::Status status = database.Query(sql, &rows);
    EXPECT_TRUE(status.ok()) << status.ToString();
    for (; status.ok() && !rows->eof(); status = rows->MoveNext()) {
      values.push_back(rows->field(0).AsText());
    }
    return values;
  }

  // Counts occurrences of tag in the error log; each search restarts one byte after the last
  // match, so one record written twice counts as 2.
  int CountRecords(const std::string& tag) {
    std::string log = FileBytes(kErrorLog);
    int count = 0;
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) ++count;
    return count;
  }
};

// The links resolve to their sources and one statement joins the three databases, with the
// delivered file either a real Access file or a SQLite database.
TEST_F(TempDataTest, LinksResolveAndJoinAcrossTheSources) {
  // delivered_schema is the schema the notice-date table must resolve into for that kind of
  // delivered file.
  struct Case {
    const char* name;
    std::function<void(PharmacyTest&)> deliver;
    const char* delivered_schema;
    size_t delivered_rows;  // rows of the delivered list with the product's standard code
  };
  // With one matching row in main and one in reference, the three-way join yields one row per
  // matching delivered row: 3 for the Access fixture, 1 for the SQLite file.
  const Case cases[] = {
      {"Access", [](PharmacyTest& t) { t.DeliverFixture("price-small.MDB"); }, "temp", 3},
      {"SQLite", [](PharmacyTest& t) { t.DeliverSqlite({20261201}); }, "delivered", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no database folder and no delivered file, so nothing from the previous
    // case carries over.
    std::filesystem::remove_all(tree.Host(kDbFolder));
    std::filesystem::remove(tree.Host(kDelivered));
    SetUpPharmacy();
    c.deliver(*this);
    OpenDatabases();
    // An empty message list means staging showed nothing; otherwise the first text is printed.
    ASSERT_TRUE(ui.messages.empty()) << ui.MessageTexts()[0];
    database::Store& temp = *program.store;
    // Table returns a quoted schema and table; linked names point into the source database, and a
    // link whose source table has another name resolves to that source name.
    EXPECT_EQ(temp.Table("사용약품"), "\"datMain\".\"사용약품\"");
    EXPECT_EQ(temp.Table("DBF심평원약"), "\"datRefer\".\"DBF심평원약가\"");
    EXPECT_EQ(temp.Table("상품"), "\"datRefer\".\"상품\"");
    // Only the schema prefix is checked here; the value read further down checks the table itself.
    EXPECT_EQ(temp.Table("고시적용일").rfind(std::string("\"") + c.delivered_schema + "\".", 0),
              0u);
    EXPECT_EQ(temp.Table("갱신정보"), "\"datMain\".\"갱신정보\"");  // no link: in datMain

    auto codes = Column(
        temp.db(), "SELECT u.\"상품코드\" FROM " + temp.Table("사용약품") + " u JOIN " +
                       temp.Table("상품") + " s ON s.\"표준코드\" = u.\"표준코드\" JOIN " +
                       temp.Table("DBF임시심평원약") + " d ON d.\"표준코드\" = s.\"표준코드\"");
    EXPECT_EQ(codes, std::vector<std::string>(c.delivered_rows, "0000000001"));
    EXPECT_EQ(Column(temp.db(), "SELECT \"고시적용일\" FROM " + temp.Table("고시적용일")),
              std::vector<std::string>{"20261201"});
    // Dropping the store closes its connections before the next case deletes the files they use.
    program.store.reset();
  }
}

// Once released, the delivered Access file is read through no connection, new or old, and the
// pharmacy's own tables stay readable.
TEST_F(TempDataTest, ReleasedDeliveredFileIsReadNoMore) {
  SetUpPharmacy();
  DeliverFixture("price-small.MDB");
  OpenDatabases();
  ASSERT_TRUE(ui.messages.empty()) << ui.MessageTexts()[0];
  database::Store& store = *program.store;
  std::unique_ptr<DeliveredFile> delivered;
  // A separate handle on the delivered file; the count through it must return one row before it is
  // released.
  ASSERT_TRUE(store.OpenDelivered("", &delivered).ok());
  const std::string list = "SELECT COUNT(*) FROM " + delivered->Table("DBF심평원약");
  EXPECT_EQ(Column(delivered->db(), list).size(), 1u);

  // After Release neither this handle nor a reader opened later can query the delivered table,
  // while the reference tables stay readable through the new reader.
  delivered->Release();
  std::unique_ptr<db::Recordset> rows;
  EXPECT_FALSE(delivered->db().Query(list, &rows).ok());
  std::unique_ptr<db::Database> reader = store.OpenSecondReader();
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(reader->Query(list, &rows).ok());
  EXPECT_EQ(Column(*reader, "SELECT \"상품코드\" FROM " + store.Table("상품")),
            std::vector<std::string>{"0000000001"});
}

TEST_F(TempDataTest, CatalogRecordsTheFiveLinksWithoutPasswords) {
  SetUpPharmacy();
  DeliverSqlite({20261201});
  OpenDatabases();
  // Reads the temporary file directly, outside the store.
  auto temp_file = Open(kTemp);
  // Each catalog row joins the link name, its connect string and its source table with '|'; the
  // connect strings carry only a DATABASE path, no password.
  auto connects = Column(*temp_file,
                         "SELECT name || '|' || connect || '|' || source_table "
                         "FROM link_catalog ORDER BY rowid");
  EXPECT_EQ(connects, (std::vector<std::string>{
                          "사용약품|;DATABASE=C:\\Tarnexa\\DB\\datMain.mdb|사용약품",
                          "DBF심평원약|;DATABASE=C:\\Tarnexa\\DB\\datRefer.mdb|DBF심평원약가",
                          "상품|;DATABASE=C:\\Tarnexa\\DB\\datRefer.mdb|상품",
                          "DBF임시심평원약|;DATABASE=C:\\Tarnexa\\EDI\\심평원약.MDB|DBF심평원약",
                          "고시적용일|;DATABASE=C:\\Tarnexa\\EDI\\심평원약.MDB|고시적용일"}));
  // After OpenDatabases the init steps run again over the same data, and PrepareTextFields must
  // then succeed.
  ASSERT_TRUE(mainDataInit(DbContext(), data));
  ASSERT_TRUE(tempDataInit(DbContext(), data));
  EXPECT_TRUE(PrepareTextFields(data));
}

TEST_F(TempDataTest, MissingFolderOfTheTemporaryDatabaseIsCreated) {
  SetUpPharmacy();
  DeliverSqlite({20261201});
  database::DatabaseContext context = DbContext();
  ASSERT_TRUE(mainDataInit(context, data));
  // The folder of this path does not exist yet; tempDataInit must create it along with the file.
  program.paths.temp_database = "C:\\Tarnexa\\Work\\Temp\\datTemp.mdb";
  EXPECT_TRUE(tempDataInit(context, data));
  EXPECT_TRUE(tree.Exists("C:\\Tarnexa\\Work\\Temp\\datTemp.mdb"));
  // Five links, the same number the catalog test lists.
  EXPECT_EQ(data.temp_db->links().size(), 5u);
}

TEST_F(TempDataTest, MissingDeliveredFileRollsBackAndLeavesNoCatalog) {
  SetUpPharmacy();
  // No price file is delivered here, so tempDataCreate fails, leaves temp_db unset and logs its
  // error once.
  ASSERT_TRUE(mainDataInit(DbContext(), data));
  EXPECT_FALSE(tempDataCreate(DbContext(), data));
  EXPECT_EQ(data.temp_db, nullptr);
  EXPECT_EQ(CountRecords("modDatainit:tempDataCreate"), 1);
  EXPECT_NE(FileBytes(kErrorLog).find("3024"), std::string::npos);
  auto temp_file = Open(kTemp);
  // An empty sqlite_master shows that the rollback removed the catalog and every other table from
  // the temporary file.
  EXPECT_TRUE(Column(*temp_file, "SELECT name FROM sqlite_master").empty());
}

// A reference database that the repair cannot cure is repaired once, then the failure is
// reported once and staging gives up; the file itself is left as it was.
TEST_F(TempDataTest, IncurableReferenceDatabaseFailsAfterOneRepair) {
  // number is the error number the log entry must show for that case.
  struct Case {
    const char* name;
    std::function<void(TempDataTest&)> spoil;
    const char* number;
  };
  const Case cases[] = {
      {"not a database",
       [](TempDataTest& t) { t.tree.WriteFile(kRefer, std::string(8192, '\x5a')); }, "3343"},
      {"master missing",
       [](TempDataTest& t) {
         // Removes the price master table, so the reference database opens but lacks a table that
         // staging needs.
         ASSERT_TRUE(t.Open(kRefer)->Execute("DROP TABLE \"DBF심평원약가\"").ok());
       },
       "3078"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears the folder, the log, the delivered file and the messages so that the counts
    // below see only this case.
    std::filesystem::remove_all(tree.Host(kDbFolder));
    std::filesystem::remove(tree.Host(kErrorLog));
    std::filesystem::remove(tree.Host(kDelivered));
    ui.messages.clear();
    SetUpPharmacy();
    DeliverSqlite({20261201});
    c.spoil(*this);
    // A snapshot of the database files, compared after the failed run to prove none was changed.
    auto before = DatabaseFiles();
    EXPECT_EQ(EndStatus([&] { OpenDatabases(); }), report::kExitFailure);
    EXPECT_EQ(CountRecords("modDatainit:tempDataCreate"), 1);
    // The log labels the error number with a fixed heading; the number must be the case's own.
    EXPECT_NE(FileBytes(kErrorLog).find(std::string("에러번호     : ") + c.number),
              std::string::npos);
    // The damaged file is named as itself, never as the temporary database that read it.
    EXPECT_EQ(FileBytes(kErrorLog).find("datTemp.mdb"), std::string::npos) << FileBytes(kErrorLog);
    // The message must open with the failure text followed by the reference database's path,
    // naming the damaged file.
    EXPECT_EQ(ui.messages.back().text.rfind("임시데이타베이스 생성에 실패하였습니다.\r\n"
                                            "C:\\Tarnexa\\DB\\datRefer.mdb: ",
                                            0),
              0u)
        << ui.messages.back().text;
    EXPECT_EQ(DatabaseFiles(), before);
    // The failed staging leaves no temporary database file behind.
    EXPECT_FALSE(tree.Exists(kTemp));
  }
}

// Delivered files that cannot serve as a price list stop the run before anything is written.
TEST_F(TempDataTest, BadDeliveredFileEndsAndLeavesThePharmacyAsItWas) {
  struct Case {
    const char* name;
    std::function<void(TempDataTest&)> deliver;
  };
  // The delivered files are empty, not a database, an Access fixture cut to 4096 bytes, a SQLite
  // file cut to 2000 bytes, a SQLite file without the notice-date table, or an Access file whose
  // price table is a view.
  const Case cases[] = {
      {"empty", [](TempDataTest& t) { t.DeliverBytes(""); }},
      {"not a database", [](TempDataTest& t) { t.DeliverBytes("Standard Jet DB? no.\n"); }},
      {"truncated Access",
       [](TempDataTest& t) {
         t.DeliverFixture("price-small.MDB");
         std::filesystem::resize_file(t.tree.Host(kDelivered), 4096);
       }},
      {"truncated SQLite",
       [](TempDataTest& t) {
         t.DeliverSqlite({20261201});
         std::filesystem::resize_file(t.tree.Host(kDelivered), 2000);
       }},
      {"no 고시적용일", [](TempDataTest& t) { t.DeliverSqlite({}, /*with_notice_table=*/false); }},
      // Linked, the recursive view would run at the first row read and never end.
      {"price table a view", [](TempDataTest& t) { t.DeliverFixture("price-view.MDB"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tree.Host(kDbFolder));
    std::filesystem::remove(tree.Host(kDelivered));
    ui.messages.clear();
    SetUpPharmacy();
    c.deliver(*this);
    auto before = DatabaseFiles();
    EXPECT_EQ(EndStatus([&] { OpenDatabases(); }), report::kExitFailure);
    // After the procedure's own text, a line says that the delivered file is what is wrong.
    EXPECT_EQ(ui.messages.back().text.rfind("임시데이타베이스 생성에 실패하였습니다.\r\n"
                                            "C:\\Tarnexa\\EDI\\심평원약.MDB: ",
                                            0),
              0u)
        << ui.messages.back().text;
    // None of the pharmacy's database files changed, since the delivered file is refused before
    // anything is written.
    EXPECT_EQ(DatabaseFiles(), before);
  }
}

}  // namespace
}  // namespace database
