// What makes an update safe to try: the backup each run takes before it writes (kept, rotated and
// put back with tx-store), and the dry run, which changes nothing of the pharmacy's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "db/catalog.h"
#include "e2e/program_run.h"
#include "toolkit/backup.h"
#include "toolkit/embedded_restore.h"
#include "toolkit/kill_half_way.h"
#include "toolkit/progress.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr char kSyncStarts[] = "약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요";
// BACKUP_DATABASE takes its default, the folder C:\Tarnexa\DB, where the staff's backups go.
constexpr char kStaffBackups[] = "C:\\Tarnexa\\DB";
constexpr char kRunBackups[] = "C:\\Tarnexa\\DB\\약가갱신전";
constexpr char kReports[] = "약가변동";

// Every row of every table of `database`, per table, sorted.
std::map<std::string, std::vector<std::string>> AllRows(db::Database& database) {
  std::vector<std::string> tables;
  EXPECT_TRUE(db::ListTables(database, &tables).ok());
  std::map<std::string, std::vector<std::string>> out;
  for (const std::string& table : tables) {
    std::vector<std::string> rows = Rows(database, "SELECT * FROM \"" + table + "\"");
    std::sort(rows.begin(), rows.end());
    out[table] = std::move(rows);
  }
  return out;
}

// The pharmacy's data, table by table: both embedded files, or the server database.
std::map<std::string, std::vector<std::string>> Pharmacy(ProgramTree& program) {
  std::map<std::string, std::vector<std::string>> all = AllRows(*program.OpenProducts());
  if (program.embedded()) {
    for (auto& [table, rows] : AllRows(*program.OpenMain())) all["main." + table] = rows;
  }
  return all;
}

// Every file of the suite tree with its bytes, but the change reports a run adds and the empty lock
// files every run leaves.
std::map<std::string, std::string> Files(ProgramTree& program) {
  std::map<std::string, std::string> out;
  const fs::path root = program.tree().root();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    if (entry.path().extension() == ".lock" && entry.file_size() == 0) continue;
    const std::string relative = fs::relative(entry.path(), root).string();
    if (relative.find(std::string("/") + kReports + "/") != std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out[relative] = bytes.str();
  }
  return out;
}

// The tables whose rows differ between two states of the pharmacy.
std::vector<std::string> Differing(const std::map<std::string, std::vector<std::string>>& a,
                                   const std::map<std::string, std::vector<std::string>>& b) {
  std::vector<std::string> out;
  for (const auto& [table, rows] : a) {
    auto other = b.find(table);
    if (other == b.end() || other->second != rows) out.push_back(table);
  }
  for (const auto& [table, rows] : b) {
    if (a.count(table) == 0) out.push_back(table);
  }
  return out;
}

void ExpectSameFiles(const std::map<std::string, std::string>& after,
                     const std::map<std::string, std::string>& before) {
  for (const auto& [path, bytes] : before) {
    auto found = after.find(path);
    if (found == after.end()) {
      ADD_FAILURE() << "gone: " << path;
    } else if (found->second != bytes) {
      ADD_FAILURE() << "changed: " << path;
    }
  }
  for (const auto& [path, bytes] : after) {
    if (before.count(path) == 0) ADD_FAILURE() << "new: " << path;
  }
}

// The counts of a run's summary line.
std::string Counts(const std::string& out) {
  std::smatch line;
  if (!std::regex_search(out, line, std::regex("약가 마스터 [^\n]*\n약가 인하 차액 합계 [^\n]*"))) {
    return "no summary in: " + out;
  }
  return line[0];
}

// Names of the run backups in their folder, oldest first (a file backup's manifest beside it is
// part of it, not a backup of its own).
std::vector<std::string> RunBackups(ProgramTree& program) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(program.tree().Host(kRunBackups), ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".manifest")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A run killed in the middle of its synchronisation restores nothing by itself: the pharmacy is
// half-updated, the run's backup is there (the oldest of the earlier ones removed, so three stay),
// and tx-store puts the pharmacy back row for row.
TEST(RunBackupTest, KilledRunLeavesItsBackupAndTxStoreRestoresIt) {
  ProgramTree program(nullptr, {"--demo"});
  const std::vector<std::string> earlier = {"20200101000000", "20200102000000", "20200103000000"};
  const std::string staff = std::string(kStaffBackups) + "\\20190101000000";
  for (const std::string& folder :
       {std::string(kRunBackups) + "\\" + earlier[0], std::string(kRunBackups) + "\\" + earlier[1],
        std::string(kRunBackups) + "\\" + earlier[2], staff}) {
    program.tree().WriteFile(folder + "\\datMain.mdb", "");
    program.tree().WriteFile(folder + "\\datRefer.mdb", "");
    // Complete backups as far as a listing looks: their manifest names both files and sizes.
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    program.tree().WriteFile(folder + "\\backup.manifest",
                             "tarnexa-backup-manifest 1\nfile\tdatMain.mdb\t0\t" + empty +
                                 "\nfile\tdatRefer.mdb\t0\t" + empty + "\nend\n");
  }
  const auto before = Pharmacy(program);
  program.DeliverFixture("price-demo.MDB");

  const RunResult killed = program.RunUpdate(false, KillPlan{kSyncStarts, milliseconds(1000)});
  ASSERT_TRUE(killed.killed) << killed.err;
  EXPECT_FALSE(Differing(Pharmacy(program), before).empty())
      << "the killed run changed nothing: the test shows nothing";
  const std::vector<std::string> kept = RunBackups(program);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], earlier[1]);
  EXPECT_EQ(kept[1], earlier[2]);
  const std::string made = kept[2];
  EXPECT_GT(made, earlier[2]);
  EXPECT_TRUE(program.tree().Exists(staff + "\\datMain.mdb")) << "a staff backup was removed";

  // A dry run of the interrupted update takes up its staged file and note, and leaves both.
  const auto half_files = Files(program);
  const auto half_rows = Pharmacy(program);
  const RunResult dry = program.Run({"--console", "--yes", "--start", "--dry-run"});
  EXPECT_EQ(dry.exit_status, 0) << dry.out << dry.err;
  ExpectSameFiles(Files(program), half_files);
  EXPECT_EQ(Differing(Pharmacy(program), half_rows), std::vector<std::string>{});
  EXPECT_EQ(RunBackups(program), kept);

  const RunResult listed = program.RunSuiteTool(TX_STORE_BINARY, {"list"});
  EXPECT_NE(listed.out.find(made + "\tembedded, before an update"), std::string::npos)
      << listed.out;
  const RunResult restored = program.RunSuiteTool(TX_STORE_BINARY, {"restore", made, "--yes"});
  ASSERT_EQ(restored.exit_status, 0) << restored.out << restored.err;
  EXPECT_EQ(Differing(Pharmacy(program), before), std::vector<std::string>{});
}

// A first update with the demo list, so that the next run changes what it wrote.
void ApplyDemoList(ProgramTree& program) {
  program.DeliverFixture("price-demo.MDB");
  ASSERT_EQ(program.RunUpdate(false).exit_status, 0);
}

// A restore killed between its two renames leaves a half-swapped pair; the next update finishes
// the restore before it reads anything, under its lock, and works on the backup's pair.
TEST(RestoreTest, AnUpdateFinishesARestoreAKillInterrupted) {
  ProgramTree program(nullptr, {"--demo"});
  const toolkit::EmbeddedFiles files{program.tree().Host(ProgramTree::kMain),
                                     program.tree().Host(ProgramTree::kRefer)};
  toolkit::BackupRequest request;
  request.host_folder = program.tree().Host(kStaffBackups);
  request.now.tm_year = 126;
  request.now.tm_mday = 1;
  toolkit::NoProgress quiet;
  std::string backup;
  ASSERT_TRUE(toolkit::DBGoBackUp(files, request, quiet, &backup).ok());
  const auto backed_up = Pharmacy(program);
  ApplyDemoList(program);
  ASSERT_FALSE(Differing(Pharmacy(program), backed_up).empty());

  ASSERT_TRUE(toolkit_test::KillHalfWay([&](int fd) {
    toolkit::RestoreEmbedded(backup, files, [&](toolkit::RestoreStep step) {
      if (step == toolkit::RestoreStep::kBetweenSwaps) {
        const char byte = 1;
        if (write(fd, &byte, 1) < 0) _exit(3);
        for (;;) pause();
      }
      return true;
    });
  }));

  // A dry run changes nothing of the pharmacy's own: what it finds after the recovery is exactly
  // the backup's pair.
  program.DeliverFixture("price-demo.MDB");
  const RunResult dry = program.Run({"--console", "--yes", "--start", "--dry-run"});
  EXPECT_EQ(dry.exit_status, 0) << dry.out << dry.err;
  EXPECT_NE((dry.out + dry.err).find("중단되었던 백업 복원을 마쳤습니다"), std::string::npos)
      << dry.out << dry.err;
  EXPECT_EQ(Differing(Pharmacy(program), backed_up), std::vector<std::string>{});
  for (const std::string& left :
       {files.main + toolkit::kStagedSuffix, files.refer + toolkit::kStagedSuffix,
        (fs::path(files.main).parent_path() / toolkit::kRestoreJournal).string()}) {
    EXPECT_FALSE(fs::exists(left)) << left;
  }
}

// On a server the run copies the tables it writes into a local file; tx-store puts them back, here
// undoing a second run's record and prices.
TEST(RunBackupTest, ServerTablesComeBackWithTxStore) {
  if (!ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION is not set";
  ServerDatabase server;
  ASSERT_TRUE(server.ok());
  ProgramTree program(&server);
  ApplyDemoList(program);
  const auto before = Pharmacy(program);
  program.DeliverFixture("price-demo.MDB");
  const RunResult second = program.RunUpdate(/*full=*/true);
  ASSERT_EQ(second.exit_status, 0) << second.err;
  EXPECT_FALSE(Differing(Pharmacy(program), before).empty());

  EXPECT_EQ(RunBackups(program).size(), 2u);
  // The second run's backup, as its summary names it (two runs may share a second).
  std::smatch made;
  ASSERT_TRUE(std::regex_search(
      second.out, made, std::regex("갱신 전 백업: .*/약가갱신전/([0-9-]+)\\.server\\.mdb\n")))
      << second.out;
  const std::string name = made[1];
  const RunResult restored = program.RunSuiteTool(TX_STORE_BINARY, {"restore", name, "--yes"});
  ASSERT_EQ(restored.exit_status, 0) << restored.out << restored.err;
  EXPECT_EQ(Differing(Pharmacy(program), before), std::vector<std::string>{});
}

// A backup that cannot be made stops the run, says where and why, and leaves the data and the note
// of unfinished runs as they were. On a server the backup is made beside the merge's writes, which
// are then undone.
void ExpectFailedBackupChangesNothing(ProgramTree& program, bool full, const std::string& note) {
  program.tree().WriteFile(kRunBackups, "not a folder");
  const auto before = Pharmacy(program);
  program.DeliverFixture("price-demo.MDB");

  const RunResult run = program.RunUpdate(full);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("갱신 전 백업을 만들 수 없어 약가 갱신을 중단합니다."), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("백업 폴더: " + program.tree().Host(kRunBackups)), std::string::npos)
      << run.err;
  EXPECT_EQ(Differing(Pharmacy(program), before), std::vector<std::string>{});
  EXPECT_FALSE(program.tree().Exists(note));
}

TEST(RunBackupTest, FailedBackupStopsTheRunBeforeAnyWrite) {
  ProgramTree program(nullptr, {"--demo"});
  ExpectFailedBackupChangesNothing(program, false, "C:\\Tarnexa\\Data\\약가갱신미완료.txt");
}

TEST(RunBackupTest, FailedServerBackupUndoesTheMerge) {
  if (!ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION is not set";
  ServerDatabase server;
  ASSERT_TRUE(server.ok());
  ProgramTree program(&server);
  ApplyDemoList(program);
  fs::remove_all(program.tree().Host(kRunBackups));
  ExpectFailedBackupChangesNothing(program, true, "C:\\Tarnexa\\DB\\약가갱신미완료.txt");
}

// A dry run leaves every file byte for byte and every table row for row, reports itself as one,
// and counts what the real run that follows then does.
void ExpectDryRunChangesNothing(ProgramTree& program) {
  program.DeliverFixture("price-demo.MDB");
  const auto files = Files(program);
  const auto rows = Pharmacy(program);

  const RunResult dry = program.Run({"--console", "--yes", "--start", "--dry-run"});
  ASSERT_EQ(dry.exit_status, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("모의 실행 (--dry-run)"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("변동 보고서: "), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("약가변동_모의실행_"), std::string::npos) << dry.out;
  EXPECT_EQ(dry.out.find("갱신 전 백업"), std::string::npos) << dry.out;
  ExpectSameFiles(Files(program), files);
  EXPECT_EQ(Differing(Pharmacy(program), rows), std::vector<std::string>{});

  const RunResult real = program.RunUpdate(false);
  ASSERT_EQ(real.exit_status, 0) << real.out << real.err;
  EXPECT_EQ(Counts(dry.out), Counts(real.out));
  EXPECT_NE(real.out.find("갱신 전 백업: "), std::string::npos) << real.out;
  EXPECT_FALSE(Differing(Pharmacy(program), rows).empty());
}

TEST(DryRunTest, EmbeddedStoreStaysByteForByte) {
  ProgramTree program(nullptr, {"--demo"});
  ExpectDryRunChangesNothing(program);
}

TEST(DryRunTest, ServerStaysRowForRow) {
  if (!ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION is not set";
  ServerDatabase server;
  ASSERT_TRUE(server.ok());
  ProgramTree program(&server);
  ExpectDryRunChangesNothing(program);
}

}  // namespace
}  // namespace e2e
