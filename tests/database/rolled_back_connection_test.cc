// The dry run's connection: whatever its users commit is gone when it closes, and their own
// transactions behave as on a plain connection meanwhile.
#include "database/rolled_back_connection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "db/engines.h"

namespace database {
namespace {

int64_t Count(db::Database& database, const std::string& table) {
  std::unique_ptr<db::Recordset> rows;
  EXPECT_TRUE(database.Query("SELECT COUNT(*) FROM " + table, &rows).ok());
  return rows->field(0).AsInt();
}

// Runs the checks on a connection opened by `open`, in a table of this process.
void ExpectRolledBack(const std::function<std::unique_ptr<db::Database>()>& open) {
  const std::string t = "rolled_back_" + std::to_string(getpid());
  std::unique_ptr<db::Database> plain = open();
  plain->Execute("DROP TABLE IF EXISTS " + t);
  ASSERT_TRUE(plain->Execute("CREATE TABLE " + t + " (v INTEGER)").ok());
  ASSERT_TRUE(plain->Execute("INSERT INTO " + t + " VALUES (1)").ok());
  {
    std::unique_ptr<db::Database> dry;
    ASSERT_TRUE(MakeRolledBackConnection(std::move(plain), &dry).ok());
    EXPECT_FALSE(dry->in_transaction());
    ASSERT_TRUE(dry->Begin().ok());
    EXPECT_TRUE(dry->in_transaction());
    ASSERT_TRUE(dry->Execute("INSERT INTO " + t + " VALUES (2)").ok());
    ASSERT_TRUE(dry->Commit().ok());
    EXPECT_FALSE(dry->in_transaction());
    EXPECT_FALSE(dry->Commit().ok()) << "a commit without a transaction of its user";
    // Outside its users' transactions a failed statement spoils nothing after it.
    EXPECT_FALSE(dry->Execute("INSERT INTO missing_table VALUES (3)").ok());
    ASSERT_TRUE(dry->Execute("INSERT INTO " + t + " VALUES (4)").ok());
    ASSERT_TRUE(dry->Begin().ok());
    ASSERT_TRUE(dry->Execute("INSERT INTO " + t + " VALUES (5)").ok());
    ASSERT_TRUE(dry->Rollback().ok());
    EXPECT_EQ(Count(*dry, t), 3);  // 1, 2 and 4, seen inside the run
  }
  plain = open();
  EXPECT_EQ(Count(*plain, t), 1);
  plain->Execute("DROP TABLE " + t);
}

TEST(RolledBackConnectionTest, CommitsOfItsUsersAreRolledBackAtClose) {
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "rolled_back.db").string();
  std::filesystem::remove(path);
  ExpectRolledBack([&path] {
    std::unique_ptr<db::Database> out;
    EXPECT_TRUE(db::OpenSqlite(path, true, &out).ok());
    return out;
  });
  const char* server = std::getenv("TX_PG_CONNECTION");
  if (server == nullptr) return;
  ExpectRolledBack([server] {
    std::unique_ptr<db::Database> out;
    EXPECT_TRUE(db::OpenOdbc(server, &out).ok());
    return out;
  });
}

}  // namespace
}  // namespace database
