#include "db/rows_ahead.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>

#include "db/engines.h"

namespace db {
namespace {

class RowsAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() / ("rows-ahead-" + std::to_string(getpid()));
    std::filesystem::remove(file_);
    ASSERT_TRUE(OpenSqlite(file_.string(), /*create=*/true, &db_).ok());
    ASSERT_TRUE(db_->Execute("CREATE TABLE t (n INTEGER)").ok());
    ASSERT_TRUE(db_->Execute("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                             "WHERE n < 2500) INSERT INTO t SELECT n FROM c")
                    .ok());
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove(file_);
  }

  std::filesystem::path file_;
  std::unique_ptr<Database> db_;
};

// The rows come in their order, chunk after chunk, then the end; a failed query is told.
TEST_F(RowsAheadTest, ChunksInOrderThenTheEndOrTheFailure) {
  RowsAhead ahead(*db_, "SELECT n FROM t WHERE n > ? ORDER BY n", {Value(0)}, 1000);
  int64_t expected = 1;
  std::vector<int64_t> sizes;
  std::unique_ptr<BufferedRows> chunk;
  for (;;) {
    ASSERT_TRUE(ahead.Next(&chunk).ok());
    if (!chunk) break;
    int64_t rows = 0;
    for (; !chunk->eof(); chunk->MoveNext(), ++rows) EXPECT_EQ(chunk->field(0).AsInt(), expected++);
    sizes.push_back(rows);
  }
  EXPECT_EQ(sizes, (std::vector<int64_t>{1000, 1000, 500}));
  EXPECT_TRUE(ahead.Next(&chunk).ok());
  EXPECT_EQ(chunk, nullptr);

  RowsAhead failing(*db_, "SELECT n FROM missing", {}, 1000);
  EXPECT_FALSE(failing.Next(&chunk).ok());
  EXPECT_EQ(chunk, nullptr);
}

// A reader left waiting for its chunks to be taken stops when the object goes.
TEST_F(RowsAheadTest, StopsWhenGoneBeforeTheEnd) {
  std::unique_ptr<BufferedRows> chunk;
  {
    RowsAhead ahead(*db_, "SELECT n FROM t ORDER BY n", {}, 10);
    ASSERT_TRUE(ahead.Next(&chunk).ok());
    ASSERT_NE(chunk, nullptr);
  }
  EXPECT_TRUE(db_->Execute("DELETE FROM t").ok());  // the connection is free again
}

}  // namespace
}  // namespace db
