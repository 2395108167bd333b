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
#include "toolkit/backup_manifest.h"
#include "toolkit/embedded_restore.h"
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

  // A complete backup, then a second one of the same second killed half-way: only the first is
  // listed, and the listing removes what the killed one left.
  toolkit::NoProgress quiet;
  std::string first;
  ASSERT_TRUE(toolkit::DBGoBackUp(files_, Request(), quiet, &first).ok());
  ASSERT_TRUE(toolkit_test::KillHalfWay([&](int fd) {
    toolkit_test::HangingProgress hang(fd);
    toolkit::DBGoBackUp(files_, Request(), hang, nullptr);
  }));
  EXPECT_TRUE(fs::exists(backups_ + "/20261201090000-2.partial"));
  // A writer's lock that a kill left before its backup folder was made goes too.
  std::fclose(std::fopen((backups_ + "/20261201090000-3.partial.lock").c_str(), "w"));
  const std::vector<toolkit::BackupEntry> listed = toolkit::ListBackups(backups_);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].host_path, first);
  EXPECT_EQ(std::distance(fs::directory_iterator(backups_), fs::directory_iterator()), 1);
}

// A backup is listed only while its manifest checks out: a missing manifest or a file of another
// size hides it; a restore checks the checksums and tables too and refuses a changed file.
TEST_F(BackupTest, OnlyBackupsWhoseManifestChecksOutAreListedAndRestored) {
  Seed(50);
  toolkit::NoProgress quiet;
  std::string kept, no_manifest, cut, changed;
  for (std::string* made : {&kept, &no_manifest, &cut, &changed}) {
    ASSERT_TRUE(toolkit::DBGoBackUp(files_, Request(), quiet, made).ok());
  }
  fs::remove(no_manifest + "/" + toolkit::kManifestName);
  fs::resize_file(cut + "/datRefer.mdb", fs::file_size(cut + "/datRefer.mdb") - 1024);
  {
    std::FILE* file = std::fopen((changed + "/datRefer.mdb").c_str(), "r+b");
    std::fseek(file, 5000, SEEK_SET);
    std::fputc(0x5A, file);
    std::fclose(file);
  }
  std::vector<std::string> listed;
  for (const toolkit::BackupEntry& entry : toolkit::ListBackups(backups_)) {
    listed.push_back(entry.host_path);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{kept, changed}));

  const std::vector<std::string> before = Pairs(files_.main, files_.refer);
  auto go_on = [](toolkit::RestoreStep) { return true; };
  for (const std::string& refused : {no_manifest, cut, changed}) {
    EXPECT_FALSE(toolkit::RestoreEmbedded(refused, files_, go_on).ok()) << refused;
    EXPECT_EQ(Pairs(files_.main, files_.refer), before);
  }
}

TEST(BackupNameTest, OnlyStampsNameBackups) {
  for (const char* name : {"20261201090000", "20261201090000-2", "20261201090000-17"}) {
    EXPECT_TRUE(toolkit::IsBackupName(name)) << name;
  }
  for (const char* name :
       {"", "../../evil", "..", "20261201090000-2.partial", "20261201090000/..",
        "C:\\Tarnexa\\evil", "/tmp/20261201090000", "20261201090000.dump", "2026120109000",
        "20261201090000-0", "20261201090000-", "evil/20261201090000"}) {
    EXPECT_FALSE(toolkit::IsBackupName(name)) << name;
  }
}

// A restore killed at each of its moments: the next command's recovery leaves either the old pair
// (killed before the journal) or the new pair (killed after it), never a mix, and both files open
// with every table.
TEST_F(BackupTest, ARestoreKilledAtAnyMomentLeavesTheOldPairOrTheNew) {
  Seed(20);
  toolkit::NoProgress quiet;
  std::string backup;
  ASSERT_TRUE(toolkit::DBGoBackUp(files_, Request(), quiet, &backup).ok());
  const std::vector<std::string> backed_up = Pairs(files_.main, files_.refer);
  using Step = toolkit::RestoreStep;
  for (Step kill_at : {Step::kCopyMain, Step::kCopyRefer, Step::kBeforeJournal, Step::kBeforeSwap,
                       Step::kBetweenSwaps}) {
    {
      auto both = OpenBoth();
      ASSERT_TRUE(AddPair(*both, 100 + static_cast<int>(kill_at)).ok());
    }
    const std::vector<std::string> before = Pairs(files_.main, files_.refer);
    ASSERT_TRUE(toolkit_test::KillHalfWay([&](int fd) {
      toolkit::RestoreEmbedded(backup, files_, [&](Step step) {
        if (step == kill_at) {
          const char byte = 1;
          if (write(fd, &byte, 1) < 0) _exit(3);
          for (;;) pause();
        }
        return true;
      });
    }));
    toolkit::RestoreRecovery done;
    ASSERT_TRUE(toolkit::RecoverInterruptedRestore(files_, &done).ok());
    const bool finished = kill_at == Step::kBeforeSwap || kill_at == Step::kBetweenSwaps;
    EXPECT_EQ(Pairs(files_.main, files_.refer), finished ? backed_up : before)
        << static_cast<int>(kill_at);
    using Recovery = toolkit::RestoreRecovery;
    // Nothing is staged yet when killed before the first copy.
    EXPECT_EQ(done, finished                     ? Recovery::kFinished
                    : kill_at == Step::kCopyMain ? Recovery::kNothing
                                                 : Recovery::kUndone)
        << static_cast<int>(kill_at);
    EXPECT_EQ(QueryRows(*OpenBoth(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    for (const std::string& left : {files_.main + ".restoring", files_.refer + ".restoring",
                                    data_ + "/tx-store-restore.journal"}) {
      EXPECT_FALSE(fs::exists(left)) << left;
    }
  }
  // Not interrupted: the backup's pair, and nothing left over.
  ASSERT_TRUE(toolkit::RestoreEmbedded(backup, files_, [](Step) { return true; }).ok());
  EXPECT_EQ(Pairs(files_.main, files_.refer), backed_up);
  toolkit::RestoreRecovery done;
  ASSERT_TRUE(toolkit::RecoverInterruptedRestore(files_, &done).ok());
  EXPECT_EQ(done, toolkit::RestoreRecovery::kNothing);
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
