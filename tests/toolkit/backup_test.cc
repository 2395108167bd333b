// Backups of the embedded store taken while another connection writes, restored equal; stopped
// and killed backups leave nothing that passes for a backup.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "database/pharmacy_schema.h"
#include "db/engines.h"
#include "db/sqlite_backup.h"
#include "support/query_rows.h"
#include "support/suite_tree.h"
#include "toolkit/backup.h"
#include "toolkit/kill_half_way.h"

namespace {

namespace fs = std::filesystem;
using testing_support::QueryRows;

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = tree_.root() + "/data";
    backups_ = tree_.root() + "/backups";
    database::EmbeddedPharmacy pharmacy;
    const db::Status s = database::CreateEmbeddedPharmacy(data_, {}, &pharmacy);
    ASSERT_TRUE(s.ok()) << s.ToString();
    files_ = {data_ + "/datMain.mdb", data_ + "/datRefer.mdb"};
  }

  // One connection over both files, as a counter that writes both in one transaction.
  std::unique_ptr<db::Database> OpenBoth() {
    std::unique_ptr<db::Database> both;
    EXPECT_TRUE(db::OpenSqlite(files_.main, false, &both).ok());
    EXPECT_TRUE(both->Execute("ATTACH ? AS refer", {files_.refer}).ok());
    return both;
  }

  // Adds product `n` to 상품 (datRefer.mdb) and 사용약품 (datMain.mdb) in one transaction, with a
  // long name so the files grow past a few backup steps.
  static db::Status AddPair(db::Database& both, int n) {
    const std::string code = std::to_string(1000000000 + n);
    const std::string name = "약품 '" + std::to_string(n) + "' " + std::string(600, 'x');
    db::Status s = both.Begin();
    if (s.ok()) {
      s = both.Execute("INSERT INTO refer.\"상품\" (\"상품코드\", \"상품명\") VALUES (?, ?)",
                       {code, name});
    }
    if (s.ok()) {
      s = both.Execute("INSERT INTO main.\"사용약품\" (\"상품코드\", \"상품명\") VALUES (?, ?)",
                       {code, name});
    }
    if (s.ok()) return both.Commit();
    both.Rollback();
    return s;
  }

  // Products 0 .. count-1, in one transaction.
  void Seed(int count) {
    auto both = OpenBoth();
    ASSERT_TRUE(both->Begin().ok());
    for (int n = 0; n < count; ++n) ASSERT_TRUE(AddPair(*both, n).ok());
    ASSERT_TRUE(both->Commit().ok());
  }

  toolkit::BackupRequest Request() const {
    toolkit::BackupRequest request;
    request.host_folder = backups_;
    request.now.tm_year = 126;
    request.now.tm_mon = 11;
    request.now.tm_mday = 1;
    request.now.tm_hour = 9;
    return request;
  }

  static std::vector<std::string> Pairs(const std::string& main, const std::string& refer) {
    std::unique_ptr<db::Database> both;
    EXPECT_TRUE(db::OpenSqlite(main, false, &both).ok());
    EXPECT_TRUE(both->Execute("ATTACH ? AS refer", {refer}).ok());
    return QueryRows(*both,
                     "SELECT p.\"상품코드\", p.\"상품명\", u.\"상품코드\" FROM refer.\"상품\" p "
                     "LEFT JOIN main.\"사용약품\" u USING (\"상품코드\") ORDER BY 1");
  }

  testing_support::SuiteTree tree_;
  std::string data_, backups_;
  toolkit::EmbeddedFiles files_;
};

TEST_F(BackupTest, TakenWhileAnotherConnectionWritesAndRestoredEqual) {
  Seed(3000);
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    auto both = OpenBoth();
    both->SetLockWait(30000);
    for (int n = 3000; !stop; ++n) {
      if (AddPair(*both, n).ok()) ++written;
    }
  });
  while (written < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  toolkit::NoProgress progress;
  std::string made;
  const db::Status s = toolkit::DBGoBackUp(files_, Request(), progress, &made);
  const int during = written;
  while (written < during + 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop = true;
  writer.join();
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(fs::path(made).filename(), "20261201090000");

  // Both files as they stood at one moment: every product has its in-use row and no more.
  const std::string main = made + "/datMain.mdb", refer = made + "/datRefer.mdb";
  const std::vector<std::string> backed_up = Pairs(main, refer);
  ASSERT_GE(backed_up.size(), 3020u);
  for (const std::string& row : backed_up) ASSERT_NE(row.find("\t10"), std::string::npos) << row;
  EXPECT_LT(backed_up.size(), Pairs(files_.main, files_.refer).size());

  for (const auto& [from, to] : {std::pair{main, files_.main}, std::pair{refer, files_.refer}}) {
    const db::Status restored = db::RestoreSqliteFile(from, to, nullptr);
    ASSERT_TRUE(restored.ok()) << restored.ToString();
  }
  EXPECT_EQ(Pairs(files_.main, files_.refer), backed_up);
  EXPECT_EQ(QueryRows(*OpenBoth(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});

  // A second backup of the same second gets a name of its own; both are listed.
  ASSERT_TRUE(toolkit::DBGoBackUp(files_, Request(), progress, &made).ok());
  EXPECT_EQ(fs::path(made).filename(), "20261201090000-2");
  EXPECT_EQ(toolkit::ListBackups(backups_).size(), 2u);
}

TEST_F(BackupTest, StoppedOrKilledBackupLeavesNoBackup) {
  Seed(3000);
  struct StopAtOnce : toolkit::NoProgress {
    bool Advance(int64_t) override { return false; }
  } stop;
  const db::Status stopped = toolkit::DBGoBackUp(files_, Request(), stop, nullptr);
  EXPECT_EQ(stopped.number(), db::kCopyStopped);
  EXPECT_TRUE(toolkit::ListBackups(backups_).empty());
  EXPECT_TRUE(fs::is_empty(backups_));

  ASSERT_TRUE(toolkit_test::KillHalfWay([&](int fd) {
    toolkit_test::HangingProgress hang(fd);
    toolkit::DBGoBackUp(files_, Request(), hang, nullptr);
  }));
  EXPECT_TRUE(toolkit::ListBackups(backups_).empty());
  EXPECT_FALSE(fs::is_empty(backups_));  // the unfinished copy, under its ".partial" name
}

TEST_F(BackupTest, RestoreRefusesADamagedBackupAndKeepsTheData) {
  auto both = OpenBoth();
  ASSERT_TRUE(AddPair(*both, 1).ok());
  both.reset();
  const std::string damaged = tree_.root() + "/damaged.mdb";
  std::string bytes(8192, '\0');
  std::FILE* in = std::fopen(files_.main.c_str(), "rb");
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
  std::fclose(in);
  bytes.resize(got);
  for (size_t i = 200; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
  std::FILE* out = std::fopen(damaged.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);

  EXPECT_FALSE(db::RestoreSqliteFile(damaged, files_.main, nullptr).ok());
  EXPECT_EQ(Pairs(files_.main, files_.refer).size(), 1u);
}

}  // namespace
