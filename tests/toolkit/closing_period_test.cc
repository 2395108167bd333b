/*
 * Checks the closing-period export of cls데이타베이스: rows dated inside the period go to a new closing
 * file, while the 환자 and 세대 tables are copied whole. The fixture seeds an embedded main database
 * with rows on both sides of March 2024. It also opens a temp database and points the tool at the
 * closing file with inclusive bounds 20240301 to 20240331. ExportAll keeps the order the tool
 * needs: MDBOPEN, then one MDBTable내보내기 per table with done checked after each, then MDBClose. The
 * other tests cover refused opens, a failed table copy, and TempCreate linking the copied tables
 * into the temp database.
 */
#include <gtest/gtest.h>

#include "database/pharmacy_schema.h"
#include "database/temp_database.h"
#include "db/engines.h"
#include "support/query_rows.h"
#include "toolkit/database_exports.h"
#include "toolkit/toolkit_fixture.h"

namespace {

using testing_support::FakeUi;
using testing_support::QueryRows;
using testing_support::SuiteTree;
using toolkit_test::RecordingReporter;

// The closing file does not exist when a test starts; MDBOPEN creates it, and a test that finds it
// already present expects a refusal.
constexpr char kClosingFile[] = "C:\\Tarnexa\\마감\\202403.mdb";

// Rows inside and outside March 2024 in every table a closing period copies.
constexpr char kRows[] = R"(
INSERT INTO "거래전표" VALUES ('20240229', 1, 1, 1), ('20240301', 2, 1, 1), ('20240331', 3, 1, 2),
  ('20240401', 4, 1, 1);
INSERT INTO "입출상품" VALUES ('20240315', 2, 'P1', 3), ('20240401', 4, 'P1', 1);
INSERT INTO "재고변경이력" VALUES ('P1', '20240310', 5), ('P1', '20240402', 4);
INSERT INTO "처방조제1" VALUES ('20240310', 1, 'H1'), ('20230310', 1, 'H1');
INSERT INTO "처방조제2" VALUES ('20240310', 1, 'P1', 2);
INSERT INTO "직접조제" VALUES ('20240311', 1, 'P1', 1);
INSERT INTO "처방목록" VALUES ('20240312', 1, '감기');
INSERT INTO "조제투약" VALUES ('20240312', 1, 3), ('20240501', 2, 3);
INSERT INTO "환자" VALUES ('H1', '김약사', 'F1'), ('H2', '이환자', 'F1');
INSERT INTO "세대" VALUES ('F1', '김약사')
)";

class ClosingPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing a placeholder makes the closing folder exist while the closing file inside it is
    // still absent.
    tree_.WriteFile("C:\\Tarnexa\\마감\\.keep", "");
    database::EmbeddedPharmacy pharmacy;
    ASSERT_TRUE(database::CreateEmbeddedPharmacy(tree_.Host("C:\\Tarnexa"), {}, &pharmacy).ok());
    main_ = std::move(pharmacy.main);
    // Seeds every copied table with at least one row dated inside March 2024, so each table linked
    // later is non-empty.
    toolkit_test::RunAll(*main_, kRows);
    std::unique_ptr<db::Database> temp;
    ASSERT_TRUE(db::OpenSqlite(tree_.Host("C:\\Tarnexa\\datTemp.mdb"), true, &temp).ok());
    // TempCreate later registers its links in this wrapped temp database, which the last test
    // inspects through temp_.
    temp_ = std::make_unique<database::TempDatabase>(std::move(temp));
    tool_ = std::make_unique<toolkit::cls데이타베이스>(
        toolkit::ExportContext{*main_, temp_.get(), tree_.drives(), ui_, errors_});
    tool_->access_path = kClosingFile;
    // Both bounds are inclusive: 거래전표 rows dated 20240301 and 20240331 are copied, while 20240229
    // and 20240401 are not.
    tool_->period_start = "20240301";
    tool_->period_end = "20240331";
  }

  void ExportAll() {
    ASSERT_TRUE(tool_->MDBOPEN());
    for (const char* table : {"거래전표", "처방조제1", "처방조제2", "직접조제", "처방목록",
                              "조제투약", "입출상품", "재고변경이력", "환자", "세대"}) {
      // The table name is streamed into the assertion so a failure names the table that did not
      // copy.
      tool_->MDBTable내보내기(table);
      ASSERT_TRUE(tool_->done) << table;
    }
    tool_->MDBClose();
  }

  SuiteTree tree_;
  FakeUi ui_;
  RecordingReporter errors_;
  std::unique_ptr<db::Database> main_;
  std::unique_ptr<database::TempDatabase> temp_;
  std::unique_ptr<toolkit::cls데이타베이스> tool_;
};

TEST_F(ClosingPeriodTest, CopiesThePeriodsRowsAndThePatientTablesWhole) {
  // Trace for 거래전표: numbers 1 to 4 are dated 20240229, 20240301, 20240331 and 20240401, so only 2
  // and 3 fall inside the period.
  ExportAll();
  // A successful export shows no message at all.
  EXPECT_TRUE(ui_.messages.empty());
  std::unique_ptr<db::Database> closing;
  ASSERT_TRUE(db::OpenSqlite(tree_.Host(kClosingFile), false, &closing).ok());
  EXPECT_EQ(QueryRows(*closing, "SELECT \"전표번호\" FROM \"거래전표\" ORDER BY 1"),
            (std::vector<std::string>{"2", "3"}));
  // Of the dates 20240310 and 20240402, only the first lies inside the period.
  EXPECT_EQ(QueryRows(*closing, "SELECT \"날짜\" FROM \"재고변경이력\""),
            (std::vector<std::string>{"20240310"}));
  // 조제투약 has rows dated 20240312 and 20240501, so one row remains.
  EXPECT_EQ(QueryRows(*closing, "SELECT count(*) FROM \"조제투약\""),
            (std::vector<std::string>{"1"}));
  // 환자 is copied whole, with no date filter, so both patients arrive.
  EXPECT_EQ(QueryRows(*closing, "SELECT \"환자번호\", \"환자명\" FROM \"환자\" ORDER BY 1"),
            (std::vector<std::string>{"H1\t김약사", "H2\t이환자"}));
  EXPECT_EQ(QueryRows(*closing, "SELECT count(*) FROM \"세대\""), (std::vector<std::string>{"1"}));
}

// A missing bound fails silently and creates no file. An existing closing file fails with a
// message naming its path and is left as it was.
TEST_F(ClosingPeriodTest, OpenRefusesAMissingPeriodOrAnExistingFile) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    bool file_exists;
    const char* message;  // "" when none is shown
  } cases[] = {
      {"no start", "", "20240331", false, ""},
      {"no end", "20240301", "", false, ""},
      {"file exists", "20240301", "20240331", true, "C:\\Tarnexa\\마감\\202403.mdb 이 존재합니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.messages.clear();
    if (c.file_exists) tree_.WriteFile(kClosingFile, "old closing");
    tool_->period_start = c.start;
    tool_->period_end = c.end;
    EXPECT_FALSE(tool_->MDBOPEN());
    EXPECT_EQ(ui_.MessageTexts(),
              c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(tree_.Exists(kClosingFile), c.file_exists);
  }
  // The refused open did not overwrite the existing file.
  EXPECT_EQ(tree_.ReadFile(kClosingFile), "old closing");
}

TEST_F(ClosingPeriodTest, AFailedCopyIsShownAndReported) {
  ASSERT_TRUE(tool_->MDBOPEN());
  // A table that does not exist makes the copy fail.
  tool_->MDBTable내보내기("없는표");
  EXPECT_FALSE(tool_->done);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{"청구기초자료생성을 실패하였습니다."});
  // The failure is also reported, tagged with the class and method names.
  EXPECT_EQ(errors_.tags, std::vector<std::string>{"cls데이타베이스:MDBTable내보내기"});
}

// TempCreate registers eight links in link_catalog, one per dated table; 환자 and 세대 are not linked.
TEST_F(ClosingPeriodTest, TempCreateLinksTheEightClosingTables) {
  ExportAll();
  // A link left by an earlier closing is replaced, not doubled.
  ASSERT_TRUE(temp_->db()
                  .Execute("CREATE TABLE link_catalog (name TEXT PRIMARY KEY, connect TEXT NOT "
                           "NULL, source_table TEXT NOT NULL)")
                  .ok());
  // A stale entry for 마감거래전표 pointing at another file. The final count of eight, with every
  // connect string equal, shows that TempCreate replaced it.
  ASSERT_TRUE(temp_->db()
                  .Execute("INSERT INTO link_catalog VALUES ('마감거래전표', ';DATABASE=old', "
                           "'거래전표')")
                  .ok());
  ASSERT_TRUE(tool_->TempCreate().ok());
  const std::pair<const char*, const char*> links[] = {
      {"마감거래전표", "거래전표"},   {"마감처방조제1", "처방조제1"},
      {"마감처방조제2", "처방조제2"}, {"마감직접조제", "직접조제"},
      {"마감처방목록", "처방목록"},   {"마감조제투약", "조제투약"},
      {"마감입출상품", "입출상품"},   {"마감재고변경이력", "재고변경이력"},
  };
  for (const auto& [name, source] : links) {
    SCOPED_TRACE(name);
    // Each link resolves to the source table inside a schema named closing.
    EXPECT_EQ(temp_->Table(name), std::string("\"closing\".\"") + source + "\"");
    // Every linked table has rows, because the seed data puts a dated row inside March 2024 in
    // each of the eight.
    EXPECT_EQ(QueryRows(temp_->db(), "SELECT count(*) > 0 FROM " + temp_->Table(name)),
              std::vector<std::string>{"1"});
  }
  // Equal min and max prove all eight connect strings point at the closing file.
  EXPECT_EQ(QueryRows(temp_->db(), "SELECT count(*), min(connect), max(connect) FROM link_catalog"),
            std::vector<std::string>{"8\t;DATABASE=" + std::string(kClosingFile) +
                                     "\t;DATABASE=" + kClosingFile});
}

}  // namespace
