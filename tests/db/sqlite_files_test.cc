#include "db/sqlite_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "db/dialects.h"
#include "db/engines.h"

namespace db {
namespace {

namespace fs = std::filesystem;

class SqliteFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sqlite-files-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<Database> Open(const std::string& name) {
    std::unique_ptr<Database> database;
    EXPECT_TRUE(OpenSqlite(Path(name), /*create=*/true, &database).ok());
    return database;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(SqliteFilesTest, ListsAttachedFilesAndSwitchesTheirModes) {
  std::unique_ptr<Database> main = Open("main.db");
  ASSERT_TRUE(main->Execute("ATTACH DATABASE ? AS \"그 파일\"", {Path("other.db")}).ok());
  std::vector<SqliteFile> files;
  ASSERT_TRUE(ListSqliteFiles(*main, &files).ok());
  ASSERT_EQ(files.size(), 2u);  // temp is listed once it holds a table
  EXPECT_EQ(files[0].schema, "main");
  EXPECT_EQ(files[1].schema, "그 파일");
  EXPECT_EQ(fs::path(files[1].path), fs::path(Path("other.db")));
  EXPECT_EQ(SqliteFileOf(*main, "그 파일"), files[1].path);
  EXPECT_EQ(SqliteFileOf(*main, "none"), "");

  EXPECT_EQ(JournalMode(*main, "그 파일"), "delete");
  EXPECT_EQ(SetJournalMode(*main, "그 파일", "WAL"), "wal");
  EXPECT_EQ(JournalMode(*main, "그 파일"), "wal");
  EXPECT_EQ(JournalMode(*main, "main"), "delete");  // only the file named changed
  ASSERT_TRUE(SetSynchronousLevel(*main, "그 파일", "normal").ok());
  EXPECT_EQ(SynchronousLevel(*main, "그 파일"), "1");
  ASSERT_TRUE(SetAutoCheckpointPages(*main, "0").ok());
  EXPECT_EQ(AutoCheckpointPages(*main), "0");

  ASSERT_TRUE(DetachSqliteFile(*main, "그 파일").ok());
  EXPECT_EQ(SetJournalMode(*main, "", "truncate"), "truncate");
  EXPECT_EQ(SetJournalMode(*Open("other.db"), "", "delete"), "delete");
}

// A file named but not yet written exists once its header is written; an attached file's tables
// are listed without the engine's own; a read-only connection refuses writes but still reads.
TEST_F(SqliteFilesTest, WritesTheHeaderListsTablesAndTurnsReadOnly) {
  std::unique_ptr<Database> main = Open("main.db");
  ASSERT_TRUE(WriteSqliteFileHeader(*main).ok());
  EXPECT_GT(fs::file_size(Path("main.db")), 0u);
  ASSERT_TRUE(main->Execute("ATTACH DATABASE ? AS \"그 파일\"", {Path("other.db")}).ok());
  ASSERT_TRUE(
      main->Execute("CREATE TABLE \"그 파일\".\"상품\" (v INTEGER PRIMARY KEY AUTOINCREMENT)")
          .ok());
  ASSERT_TRUE(main->Execute("CREATE TABLE \"그 파일\".a (v TEXT)").ok());
  std::vector<std::string> tables{"left over"};
  ASSERT_TRUE(ListSqliteTables(*main, "그 파일", &tables).ok());
  EXPECT_EQ(tables, (std::vector<std::string>{"a", "상품"}));  // no sqlite_sequence
  ASSERT_TRUE(ListSqliteTables(*main, "main", &tables).ok());
  EXPECT_TRUE(tables.empty());

  ASSERT_TRUE(MakeSqliteReadOnly(*main).ok());
  EXPECT_FALSE(main->Execute("INSERT INTO a VALUES ('x')").ok());
  std::unique_ptr<Recordset> rows;
  EXPECT_TRUE(main->Query("SELECT COUNT(*) FROM a", &rows).ok());
}

// A setting's value may come from a file (the resume note notes each file's journal mode): any
// value that is not a setting's name is refused before it reaches a statement.
TEST_F(SqliteFilesTest, RefusesValuesThatAreNoSetting) {
  std::unique_ptr<Database> main = Open("main.db");
  ASSERT_TRUE(main->Execute("CREATE TABLE t (v TEXT)").ok());
  for (const std::string value :
       {"", "wal; DROP TABLE t", "1; DROP TABLE t", "0 ; DROP TABLE t", "normal--", "-1", "wal2"}) {
    EXPECT_EQ(SetJournalMode(*main, "main", value), "") << value;
    EXPECT_FALSE(SetSynchronousLevel(*main, "main", value).ok()) << value;
    EXPECT_FALSE(SetAutoCheckpointPages(*main, value).ok()) << value;
  }
  std::unique_ptr<Recordset> rows;
  EXPECT_TRUE(main->Query("SELECT COUNT(*) FROM t", &rows).ok());
  EXPECT_EQ(JournalMode(*main, "main"), "delete");
}

// A damaged index is found, and the rebuild puts it right.
TEST_F(SqliteFilesTest, FindsAndRebuildsADamagedIndex) {
  int64_t index_page = 0;
  {
    std::unique_ptr<Database> file = Open("damaged.db");
    ASSERT_TRUE(file->Execute("CREATE TABLE t (v TEXT)").ok());
    ASSERT_TRUE(file->Execute("CREATE INDEX i ON t (v)").ok());
    for (int row = 0; row < 20; ++row) {
      ASSERT_TRUE(file->Execute("INSERT INTO t VALUES (?)", {"row " + std::to_string(row)}).ok());
    }
    EXPECT_TRUE(CheckSqliteIntegrity(*file).ok());
    std::unique_ptr<Recordset> page;
    ASSERT_TRUE(file->Query("SELECT rootpage FROM sqlite_schema WHERE name = 'i'", &page).ok());
    index_page = page->field(0).AsInt();
  }
  {
    // The index's cells fill its page from the end: the last bytes are a key's text.
    std::fstream bytes(Path("damaged.db"), std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(index_page * 4096 - 8);
    bytes.put('~');
  }
  std::unique_ptr<Database> file;
  ASSERT_TRUE(OpenSqlite(Path("damaged.db"), /*create=*/false, &file).ok());
  const Status found = CheckSqliteIntegrity(*file);
  EXPECT_TRUE(found.damaged()) << found.ToString();
  ASSERT_TRUE(RebuildSqliteFile(*file).ok());
  EXPECT_TRUE(CheckSqliteIntegrity(*file).ok());
}

// Each capability the dialect states as a boolean comes with its statement, and only then.
TEST(DialectCapabilityTest, StatementsExistExactlyWhereTheCapabilityIsStated) {
  for (const Dialect* d : {&SqliteDialect(), &PostgresDialect(), &SqlServerDialect()}) {
    SCOPED_TRACE(d->name());
    EXPECT_EQ(d->has_stored_order(), !d->StoredOrderKey("a").empty());
    EXPECT_EQ(d->numbers_inserts(), !d->InsertNumber().empty());
    EXPECT_EQ(d->analyzes_work_tables(), !d->Analyze("w", "k").empty());
    EXPECT_EQ(d->has_snapshot_reads(), !d->SnapshotReadsSetting().empty());
    EXPECT_EQ(d->takes_column_arrays(), !d->ColumnArraysSelectList({"integer"}).empty());
    EXPECT_EQ(d->has_row_texts(), !d->RowTextsSelect("t", "").empty());
    EXPECT_EQ(d->takes_column_arrays() || d->has_row_texts(), !d->ColumnTypesQuery().empty());
    EXPECT_EQ(d->has_backup_statement(), !d->BackupStatement("db").empty());
    std::vector<std::string> environment;
    EXPECT_EQ(d->has_dump_program(), !d->DumpCommand({}, "f", &environment).empty());
    for (AdminOperation op :
         {AdminOperation::kAttach, AdminOperation::kDetach, AdminOperation::kRename,
          AdminOperation::kSingleUser, AdminOperation::kMultiUser, AdminOperation::kShrink,
          AdminOperation::kList}) {
      EXPECT_EQ(d->administers(op), !d->AdminStatement(op, "db", "10").sql.empty())
          << static_cast<int>(op);
    }
  }
}

}  // namespace
}  // namespace db
