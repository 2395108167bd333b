#include "db/log_checkpointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "db/engines.h"

namespace db {
namespace {

std::string Pragma(Database& database, const std::string& sql) {
  std::unique_ptr<Recordset> rows;
  EXPECT_TRUE(database.Query(sql, &rows).ok()) << sql;
  return rows && !rows->eof() ? rows->field(0).AsText() : "";
}

// While one connection commits into a file in write-ahead mode without copying its log itself,
// the checkpointer copies the log into the file; once it is gone the file can leave the log mode.
TEST(LogCheckpointerTest, CopiesTheLogWhileAnotherConnectionWritesThenLetsTheModeChange) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("log-checkpointer-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "data.db").string();
  std::unique_ptr<Database> writer;
  ASSERT_TRUE(OpenSqlite(file, /*create=*/true, &writer).ok());
  ASSERT_EQ(Pragma(*writer, "PRAGMA journal_mode = WAL"), "wal");
  ASSERT_TRUE(writer->Execute("PRAGMA wal_autocheckpoint = 0").ok());
  ASSERT_TRUE(writer->Execute("CREATE TABLE t (v TEXT)").ok());
  const auto size_before = std::filesystem::file_size(file);
  {
    LogCheckpointer checkpointer({file, (dir / "missing" / "none.db").string()});
    for (int batch = 0; batch < 20; ++batch) {
      ASSERT_TRUE(writer->Begin().ok());
      for (int row = 0; row < 50; ++row) {
        ASSERT_TRUE(writer->Execute("INSERT INTO t VALUES (?)", {std::string(1000, 'x')}).ok());
      }
      ASSERT_TRUE(writer->Commit().ok());
    }
    // The pages reach the file only through a copy of the log.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::file_size(file) < size_before + 500'000 &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(std::filesystem::file_size(file), size_before + 500'000);
  }
  EXPECT_EQ(Pragma(*writer, "PRAGMA journal_mode = DELETE"), "delete");
  EXPECT_EQ(Pragma(*writer, "SELECT count(*) FROM t"), "1000");
  writer.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace db
