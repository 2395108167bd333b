#include "platform/process.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/suite_tree.h"

extern char** environ;

namespace platform {
namespace {

// Copies of /bin/sleep named like the suite's programs, killed and reaped at the end.
class ProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t Start(const std::string& file_name) {
    std::string program = tree_.root() + "/" + file_name;
    if (!std::filesystem::exists(program)) std::filesystem::copy_file("/bin/sleep", program);
    char seconds[] = "60";
    char* argv[] = {program.data(), seconds, nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    children_.push_back(pid);
    // Wait until the child has replaced its image.
    for (int i = 0; i < 200; ++i) {
      std::error_code ec;
      auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
      if (!ec && exe.filename() == file_name) break;
      usleep(10000);
    }
    return pid;
  }
  void Reap(pid_t pid) {
    waitpid(pid, nullptr, 0);
    children_.erase(std::find(children_.begin(), children_.end(), pid));
  }
  testing_support::SuiteTree tree_;
  std::vector<pid_t> children_;
};

TEST_F(ProcessTest, FindsFirstByCaseInsensitivePrefixAndStopsIt) {
  pid_t a = Start("Corvix.EXE");
  pid_t b = Start("Corvix.EXE");
  const uint32_t first = static_cast<uint32_t>(std::min(a, b));
  const uint32_t second = static_cast<uint32_t>(std::max(a, b));

  EXPECT_EQ(FindProcess("corvix.exe"), first);
  EXPECT_EQ(FindProcess("CORV"), first);
  EXPECT_EQ(FindProcess("Corvix.EXE.bak"), 0u) << "a longer name never matches";
  EXPECT_EQ(FindProcess(""), 0u);

  StopProcess(first, 0);
  Reap(static_cast<pid_t>(first));
  EXPECT_EQ(FindProcess("Corvix.EXE"), second) << "only the first one was stopped";
  StopProcess(second, 0);
  Reap(static_cast<pid_t>(second));
  EXPECT_EQ(FindProcess("Corvix.EXE"), 0u);
}

TEST_F(ProcessTest, StoppedButUnreapedProcessIsNotFound) {
  pid_t pid = Start("TX60.EXE");
  ASSERT_EQ(FindProcess("tx60.exe"), static_cast<uint32_t>(pid));
  StopProcess(static_cast<uint32_t>(pid), 0);
  usleep(100000);
  EXPECT_EQ(FindProcess("tx60.exe"), 0u) << "a zombie is not running";
}

TEST(StopProcessTest, PausesAfterStopButNotForIdZero) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  StopProcess(0, 5000);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  start = Clock::now();
  StopProcess(0x7FFFFFF0u, 150);  // no such process: ignored, still pauses
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
}

TEST(SingleInstanceTest, SecondHolderIsRefused) {
  testing_support::SuiteTree tree;
  setenv("XDG_RUNTIME_DIR", tree.root().c_str(), 1);
  {
    SingleInstance first("약품자료갱신");
    EXPECT_TRUE(first.acquired());
    SingleInstance second("약품자료갱신");
    EXPECT_FALSE(second.acquired());
    EXPECT_TRUE(second.another_instance());
    SingleInstance other("TX60");
    EXPECT_TRUE(other.acquired());
  }
  EXPECT_FALSE(std::filesystem::exists(tree.root() + "/약품자료갱신.lock"))
      << "the lock file is removed with its last holder";
  {
    SingleInstance after("약품자료갱신");
    EXPECT_TRUE(after.acquired()) << "the lock ends with its holder";
    EXPECT_TRUE(std::filesystem::exists(tree.root() + "/약품자료갱신.lock"));
  }
  for (const char* file : {"/약품자료갱신.lock", "/TX60.lock"}) {
    EXPECT_FALSE(std::filesystem::exists(tree.root() + file)) << file;
  }
  unsetenv("XDG_RUNTIME_DIR");
}

// A lock file that cannot be made or opened is a failure, never "another holder"; only a held lock
// is busy. A file of another account is not taken where the lock must be the account's own.
TEST(FileLockTest, OnlyAHeldLockIsBusy) {
  testing_support::SuiteTree tree;
  const std::string root = tree.root();
  std::filesystem::create_directories(root + "/folder.lock");
  std::ofstream(root + "/theirs.lock") << "";
  // Only root can give a file away; otherwise the file stays this account's own.
  const bool given_away = chown((root + "/theirs.lock").c_str(), geteuid() + 1, getegid()) == 0;
  int holder = open((root + "/held.lock").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const struct {
    const char* name;
    bool own_only;
    FileLock::State state;
  } cases[] = {
      {"/new.lock", false, FileLock::State::kHeld},
      {"/held.lock", false, FileLock::State::kBusy},
      {"/folder.lock", false, FileLock::State::kFailed},
      {"/missing/x.lock", false, FileLock::State::kFailed},
      {"/theirs.lock", true, given_away ? FileLock::State::kFailed : FileLock::State::kHeld},
      {"/theirs.lock", false, FileLock::State::kHeld},
  };
  for (const auto& c : cases) {
    FileLock lock(root + c.name, c.own_only);
    EXPECT_EQ(lock.state(), c.state) << c.name << " " << c.own_only;
    EXPECT_EQ(lock.error() != 0, c.state == FileLock::State::kFailed) << c.name;
  }
  close(holder);
}

// A runtime folder whose lock file cannot be used gives way to the account's own file in /tmp;
// the unusable file never reads as another instance.
TEST(SingleInstanceTest, UnusableLockFileIsNotAnotherInstance) {
  testing_support::SuiteTree tree;
  const std::string name = "약품자료갱신-test-" + std::to_string(getpid());
  setenv("XDG_RUNTIME_DIR", tree.root().c_str(), 1);
  std::filesystem::create_directories(tree.root() + "/" + name + ".lock");
  {
    SingleInstance first(name);
    EXPECT_TRUE(first.acquired());
    SingleInstance second(name);
    EXPECT_TRUE(second.another_instance());
  }
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove("/tmp/" + name + "-" + std::to_string(geteuid()) + ".lock");
}

}  // namespace
}  // namespace platform
