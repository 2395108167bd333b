// The checks of a delivered file before it is staged, on the program itself: a damaged or hostile
// file (the fixtures made by tests/fixtures/make-damaged-prices.py) ends the run with the
// 약가파일 확인 message and status 1, without a crash or a hang; the pharmacy and the list staged
// by an earlier run stay as they were, the file is set aside, and the next run with a sound file
// works.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/program_run.h"

namespace e2e {
namespace {

constexpr char kTitle[] = "약가파일 확인";
constexpr char kSuccess[] = "약가갱신 작업을 성공적으로 수행하였습니다.";
constexpr char kAside[] = "C:\\Tarnexa\\DB\\심평원약.MDB.거부됨-";

// The files of the update-file folder whose names start with `prefix`.
int CountInUpdateFolder(ProgramTree& program, const std::string& prefix) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(program.tree().Host(ProgramTree::kStaged)).parent_path())) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

TEST(DeliveredCheckTest, DamagedFilesAreRefusedAndTheNextRunWorks) {
  const struct {
    const char* fixture;
    const char* problem;
  } cases[] = {
      {"price-badmap.MDB", "map of its data pages"},       // libmdb crashed on it
      {"price-binarycode.MDB", "코드(BLOB, 문자가"},       // read as empty codes
      {"price-view.MDB", "DBF심평원약은 표가 아니라 뷰"},  // a recursive view hung the run
      {"sheets.xls", "약가파일로 열 수 없습니다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ProgramTree program;
    program.tree().CopyFixture("price-empty.MDB", ProgramTree::kStaged);  // an earlier run's list
    const std::string staged = program.tree().ReadFile(ProgramTree::kStaged);
    const std::string main = program.tree().ReadFile(ProgramTree::kMain);
    const std::string refer = program.tree().ReadFile(ProgramTree::kRefer);
    program.DeliverFixture(c.fixture);

    const RunResult refused = program.RunUpdate(/*full=*/true);
    EXPECT_EQ(refused.signal, 0);
    EXPECT_EQ(refused.exit_status, 1) << refused.err;
    EXPECT_NE(refused.err.find(kTitle), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(c.problem), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("다시 내려받아 주십시오"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(kAside), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(kSuccess), std::string::npos);
    EXPECT_EQ(program.tree().ReadFile(ProgramTree::kStaged), staged);
    EXPECT_EQ(program.tree().ReadFile(ProgramTree::kMain), main);
    EXPECT_EQ(program.tree().ReadFile(ProgramTree::kRefer), refer);
    EXPECT_FALSE(program.tree().Exists(ProgramTree::kDelivered));
    EXPECT_EQ(CountInUpdateFolder(program, "심평원약.MDB.거부됨-"), 1);

    program.DeliverFixture("price-small.MDB");
    const RunResult next = program.RunUpdate(/*full=*/true);
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_NE(next.err.find(kSuccess), std::string::npos) << next.err;
  }
}

// A damaged list that an earlier version staged is taken up by a run without a delivered file: it
// is refused and set aside the same way, and the run after that asks for a download instead of
// failing alike again.
TEST(DeliveredCheckTest, ADamagedStagedFileFailsOnceNotEveryRun) {
  ProgramTree program;
  program.tree().CopyFixture("price-badmap.MDB", ProgramTree::kStaged);
  const RunResult first = program.RunUpdate(false);
  EXPECT_EQ(first.signal, 0);
  EXPECT_EQ(first.exit_status, 1) << first.err;
  EXPECT_NE(first.err.find(kTitle), std::string::npos) << first.err;
  EXPECT_NE(first.err.find(std::string(ProgramTree::kStaged) + " ("), std::string::npos);
  EXPECT_FALSE(program.tree().Exists(ProgramTree::kStaged));

  const RunResult second = program.RunUpdate(false);
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_EQ(second.err.find(kTitle), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("약가 갱신 자료를 다시 다운 받아 주세요"), std::string::npos)
      << second.err;
}

}  // namespace
}  // namespace e2e
