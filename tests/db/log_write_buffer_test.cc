#include "db/log_write_buffer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/engines.h"

namespace db {
namespace {

int64_t Number(Database& database, const std::string& sql) {
  std::unique_ptr<Recordset> rows;
  Status s = database.Query(sql, &rows);
  EXPECT_TRUE(s.ok()) << sql << ": " << s.ToString();
  return rows && !rows->eof() ? rows->field(0).AsInt() : -1;
}

// Commits of a few bytes, of several hundred kilobytes (more than one write of the layer
// underneath) and of megabytes (more than is held at once), each seen at once by another
// connection, and all of them in the file after the writing process is killed without closing.
TEST(LogWriteBufferTest, EveryCommitReachesTheFileBeforeItReturns) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("log-write-buffer-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "data.db").string();
  const int kRowsPerCommit[] = {1, 300, 3000, 7};
  int64_t expected = 0;
  for (int rows : kRowsPerCommit) expected += rows;

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::unique_ptr<Database> writer, reader;
    bool ok = OpenSqlite(file, /*create=*/true, &writer).ok() &&
              writer->Execute("PRAGMA journal_mode = WAL").ok() &&
              writer->Execute("PRAGMA wal_autocheckpoint = 0").ok() &&
              writer->Execute("CREATE TABLE t (v TEXT)").ok() &&
              OpenSqlite(file, /*create=*/false, &reader).ok();
    int64_t written = 0;
    for (int rows : kRowsPerCommit) {
      ok = ok && writer->Begin().ok();
      for (int row = 0; ok && row < rows; ++row) {
        ok = writer->Execute("INSERT INTO t VALUES (?)", {std::string(1000, 'x')}).ok();
      }
      ok = ok && writer->Commit().ok();
      written += rows;
      ok = ok && Number(*reader, "SELECT COUNT(*) FROM t") == written;
    }
    _exit(ok ? 0 : 1);  // killed, in effect: nothing is closed or copied back
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::unique_ptr<Database> after;
  ASSERT_TRUE(OpenSqlite(file, /*create=*/false, &after).ok());
  EXPECT_EQ(Number(*after, "SELECT COUNT(*) FROM t"), expected);
  std::unique_ptr<Recordset> check;
  ASSERT_TRUE(after->Query("PRAGMA integrity_check", &check).ok());
  EXPECT_EQ(check->field(0).AsText(), "ok");
  after.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace db
