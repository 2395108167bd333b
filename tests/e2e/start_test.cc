// Start-up on real suite trees: a staged file whose run did not complete serves the next run, the
// lock beside the data keeps a second run off the pharmacy, and a file without a notice date is
// never recorded as an update.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "db/session_lock.h"
#include "e2e/program_run.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

constexpr char kSuccess[] = "약가갱신 작업을 성공적으로 수행하였습니다.";
constexpr char kTakenUp[] = "완료되지 않은 갱신의 약가 화일을 다시 사용합니다";
constexpr char kDownloadAgain[] = "약가 갱신 자료를 다시 다운 받아 주세요";
constexpr char kAlreadyRunning[] = "TX관련 프로그램이 이미실행중입니다.";

std::vector<std::string> RunRecords(ProgramTree& program) {
  return Rows(*program.OpenMain(), "SELECT \"날짜\" FROM \"갱신정보\"");
}

// However a run ends before its update completes, the staged file is not used up: the next run,
// with nothing delivered, takes it up (a killed synchronisation resumes) and records the run; the
// run after that finds the file's run recorded and asks for a new download, naming what it found.
TEST(StagedFileTest, RunThatEndedBeforeItsUpdateLeavesTheFileForTheNext) {
  const struct {
    const char* name;
    std::vector<std::string> pharmacy_args;
    const char* fixture;
    std::vector<std::string> args;
    KillPlan kill;
    const char* notice;
  } cases[] = {
      {"window closed", {}, "price-small.MDB", {"--console", "--yes"}, {}, "20261201"},
      {"killed at start-up",
       {},
       "price-small.MDB",
       {"--console", "--yes"},
       {"TEMP 데이타 연결중", milliseconds(0)},
       "20261201"},
      {"killed in the synchronisation",
       {"--demo"},
       "price-demo.MDB",
       {"--console", "--yes", "--start"},
       {"약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요", milliseconds(1000)},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramTree program(nullptr, c.pharmacy_args);
    program.DeliverFixture(c.fixture);
    const RunResult first = program.Run(c.args, c.kill);
    ASSERT_EQ(first.err.find(kSuccess), std::string::npos) << "the first run completed";
    ASSERT_TRUE(program.tree().Exists(ProgramTree::kStaged));
    ASSERT_FALSE(program.tree().Exists(ProgramTree::kDelivered));
    EXPECT_TRUE(RunRecords(program).empty());

    const RunResult second = program.RunUpdate(/*full=*/false);
    EXPECT_EQ(second.exit_status, 0) << second.err;
    EXPECT_NE(second.err.find(kTakenUp), std::string::npos) << second.err;
    EXPECT_NE(second.err.find(kSuccess), std::string::npos);
    const std::vector<std::string> records = RunRecords(program);
    EXPECT_EQ(records.size(), 1u);
    if (c.notice != nullptr && !records.empty()) {
      EXPECT_EQ(records[0], c.notice);
    }

    const RunResult third = program.RunUpdate(false);
    EXPECT_EQ(third.exit_status, 1);
    EXPECT_NE(third.err.find(kDownloadAgain), std::string::npos) << third.err;
    // The drive path and the folder on this computer.
    EXPECT_NE(third.err.find("C:\\Tarnexa\\SUBPRG\\심평원약.MDB (" +
                             program.tree().Host("C:\\Tarnexa\\SUBPRG") +
                             "/심평원약.MDB) 파일이 없습니다."),
              std::string::npos)
        << third.err;
    EXPECT_NE(third.err.find("약가 갱신이 이미 완료되었습니다"), std::string::npos);
    EXPECT_EQ(RunRecords(program).size(), 1u);
  }
}

// A run whose runtime folder differs (another account, another XDG_RUNTIME_DIR) still finds the
// pharmacy locked by the run that holds it: here the test holds the lock beside the data.
TEST(RunLockTest, SecondRunOnOnePharmacyIsRefused) {
  ForEachStore([](const ServerDatabase* server) {
    const bool server_mode = server != nullptr;
    ProgramTree program(server);
    program.DeliverFixture("price-small.MDB");
    std::unique_ptr<db::Database> holder;
    int lock_fd = -1;
    if (server_mode) {
      holder = program.OpenProducts();
      bool acquired = false;
      ASSERT_TRUE(db::TrySessionLock(*holder, "약품자료갱신", &acquired).ok());
      ASSERT_TRUE(acquired);
    } else {
      lock_fd = open(program.tree().Host("C:\\Tarnexa\\Data").append("/약품자료갱신.lock").c_str(),
                     O_RDONLY | O_CREAT, 0644);
      ASSERT_EQ(flock(lock_fd, LOCK_EX), 0);
    }
    const RunResult run = program.RunUpdate(false);
    if (lock_fd >= 0) close(lock_fd);
    holder.reset();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find(kAlreadyRunning), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kSuccess), std::string::npos);
    EXPECT_TRUE(RunRecords(program).empty());

    const RunResult after = program.RunUpdate(false);  // the lock ends with its holder
    EXPECT_EQ(after.exit_status, 0) << after.err;
  });
}

// A delivered file without a notice date warns and never runs to a recorded success.
TEST(NoticeDateTest, FileWithoutNoticeDateIsNeverRecorded) {
  ProgramTree program;
  program.DeliverFixture("price-nodate.MDB");
  const RunResult run = program.RunUpdate(false);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("약가파일 오류입니다.(고시적용일 실패 오류)"), std::string::npos);
  EXPECT_NE(run.err.find("고시적용일이 없어 약가 갱신을 시작할 수 없습니다."), std::string::npos);
  EXPECT_EQ(run.err.find(kSuccess), std::string::npos);
  EXPECT_TRUE(RunRecords(program).empty());
}

}  // namespace
}  // namespace e2e
