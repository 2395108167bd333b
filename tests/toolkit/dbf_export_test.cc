/*
 * Checks that cls데이타베이스 exports a table from the embedded store to a dBASE file in a folder,
 * deriving field types and widths from the columns and their values. The exported Korean text must
 * be readable by an outside dbfdump in CP949. DBOpen must succeed on the folder before Table내보내기
 * writes one file, named by its argument. Failures must show a single error message, leave done
 * false and touch no file.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "db/dbf_file.h"
#include "platform/text.h"
#include "toolkit/database_exports.h"
#include "toolkit/toolkit_fixture.h"

namespace {

using testing_support::FakeUi;
using testing_support::SuiteTree;
using toolkit_test::RecordingReporter;

// The columns cover text, integer, real, fixed decimal, date and boolean, plus two long names that
// cut to the same first ten bytes.
constexpr char kSourceSql[] = R"(
CREATE TABLE "청구" ("코드" NVARCHAR(12), "약품명" TEXT, "수량" INTEGER, "단가" REAL,
  "금액" NUMERIC(10,2), "조제일" DATE, "급여" BOOLEAN, "아주긴컬럼이름입니다" TEXT,
  "아주긴컬럼이름이다" TEXT);
INSERT INTO "청구" VALUES ('A001', '타이레놀정500밀리그램', 30, 12.5, 375.25, '2024-03-02', 1, 'x', 'y');
INSERT INTO "청구" VALUES ('A002', NULL, -7, NULL, NULL, NULL, 0, NULL, NULL)
)";

// Runs a shell command and returns everything it wrote to standard output, or an empty string when
// the pipe cannot be opened.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

class DbfExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("C:\\청구\\keep.txt", "");
    source_ = toolkit_test::MakeSqlite(tree_, "C:\\Tarnexa\\datMain.mdb", kSourceSql);
    tool_ = std::make_unique<toolkit::cls데이타베이스>(
        toolkit::ExportContext{*source_, nullptr, tree_.drives(), ui_, errors_});
    tool_->dbase_folder = "C:\\청구";
    tool_->source_table = "청구";
  }

  SuiteTree tree_;
  FakeUi ui_;
  RecordingReporter errors_;
  std::unique_ptr<db::Database> source_;
  std::unique_ptr<toolkit::cls데이타베이스> tool_;
};

TEST_F(DbfExportTest, WritesTheTableWithFieldsFromItsColumns) {
  ASSERT_TRUE(tool_->DBOpen().ok());
  tool_->Table내보내기("CLAIM");
  ASSERT_TRUE(tool_->done);
  EXPECT_TRUE(ui_.messages.empty());

  std::unique_ptr<db::DbfFile> file;
  ASSERT_TRUE(
      db::DbfFile::Open(tree_.Host("C:\\청구\\CLAIM.dbf"), db::DbfFile::Mode::kReadOnly, &file)
          .ok());
  using F = db::DbfField;
  // 약품명 is 21 wide: 타이레놀정 takes 10 CP949 bytes, 500 takes 3 and 밀리그램 takes 8. 코드 keeps its
  // declared 12, and both long names cut to 아주긴컬럼 (10 bytes), so the second becomes 아주긴컬1.
  const std::vector<F> expected = {
      F::Character("코드", 12),     F::Character("약품명", 21),  // the longest value, in CP949
      F::Numeric("수량", 11),       F::Numeric("단가", 20, 5),
      F::Numeric("금액", 12, 2),    F::Date("조제일"),
      F::Logical("급여"),           F::Character("아주긴컬럼", 1),
      F::Character("아주긴컬1", 1),  // cut names kept apart
  };
  EXPECT_EQ(file->fields(), expected);
  ASSERT_EQ(file->record_count(), 2);
  std::vector<db::Value> row;
  ASSERT_TRUE(file->Read(0, &row).ok());
  // The date is read back as YYYYMMDD text and the boolean as 1.
  EXPECT_EQ(row, (std::vector<db::Value>{"A001", "타이레놀정500밀리그램", 30, 12.5, 375.25,
                                         "20240302", 1, "x", "y"}));
  ASSERT_TRUE(file->Read(1, &row).ok());
  // Null text reads back as an empty string, while null numbers and the null date stay null.
  EXPECT_EQ(row, (std::vector<db::Value>{"A002", "", -7, db::Value(), db::Value(), db::Value(), 0,
                                         "", ""}));
}

TEST_F(DbfExportTest, ShapelibsOwnDumpReadsTheKoreanText) {
  ASSERT_TRUE(tool_->DBOpen().ok());
  tool_->Table내보내기("CLAIM");
  ASSERT_TRUE(tool_->done);
  // The path is single-quoted for the shell, and the output is converted from CP949 before the
  // search.
  const std::string dump =
      platform::Cp949ToUtf8(Output("dbfdump '" + tree_.Host("C:\\청구\\CLAIM.dbf") + "'"));
  EXPECT_NE(dump.find("타이레놀정500밀리그램"), std::string::npos) << dump;
  EXPECT_NE(dump.find("A002"), std::string::npos) << dump;
}

TEST_F(DbfExportTest, FailuresShowTheMessageAndLeaveTheFlagDown) {
  struct Case {
    const char* name;
    bool open;
    const char* source_table;
  } cases[] = {
      {"folder not opened", false, "청구"},
      {"file exists already", true, "청구"},
      {"source table missing", true, "없는표"},
  };
  // An existing CLAIM.dbf that no failing case may overwrite.
  tree_.WriteFile("C:\\청구\\CLAIM.dbf", "keep me");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.messages.clear();
    // Closing first resets the tool, so the unopened case really runs without a folder.
    tool_->DBClose();
    if (c.open) {
      ASSERT_TRUE(tool_->DBOpen().ok());
    }
    tool_->source_table = c.source_table;
    // Only the existing-file case targets CLAIM; the others write to OTHER, which must never
    // appear.
    const std::string target = std::string(c.name) == "file exists already" ? "CLAIM" : "OTHER";
    tool_->Table내보내기(target);
    EXPECT_FALSE(tool_->done);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "청구기초자료생성을 실패하였습니다.");
    EXPECT_EQ(ui_.messages[0].title, "에러");
  }
  EXPECT_EQ(tree_.ReadFile("C:\\청구\\CLAIM.dbf"), "keep me");
  EXPECT_FALSE(tree_.Exists("C:\\청구\\OTHER.dbf"));
}

TEST_F(DbfExportTest, OpenRefusesAFolderThatIsMissing) {
  // DBOpen fails when the folder is missing.
  tool_->dbase_folder = "C:\\없는폴더";
  EXPECT_FALSE(tool_->DBOpen().ok());
}

}  // namespace
