/*
 * Checks Kvo_Function's host and disk queries against a SuiteTree. A CountingClock only totals the
 * sleeps requested of it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "support/suite_tree.h"
#include "toolkit/util/disk_space.h"
#include "toolkit/util/kvo_function.h"

namespace util {
namespace {

class CountingClock : public platform::Clock {
 public:
  std::tm Now() const override { return {}; }
  void SleepMs(int milliseconds) override { slept_ms += milliseconds; }
  int slept_ms = 0;
};

TEST(KvoFunctionSystemTest, HostQueries) {
  testing_support::SuiteTree tree;
  CountingClock clock;
  Kvo_Function kvo({&tree.drives(), &clock});

  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
  // The computer name must equal gethostname, and the Windows folders are fixed C:\\Windows forms.
  EXPECT_EQ(kvo.SysComName(), host);
  EXPECT_FALSE(kvo.SysUserName().empty());
  EXPECT_EQ(kvo.SysWinDir(), "C:\\Windows");
  EXPECT_EQ(kvo.SysDir(), "C:\\Windows\\System32");
  EXPECT_EQ(kvo.SysWinVer(), "");
  // SleepX(5) asks the clock for 500 ms, so each unit is 100 ms.
  kvo.SleepX(5);
  EXPECT_EQ(clock.slept_ms, 500);
  EXPECT_TRUE(std::regex_match(kvo.DBMdecVersion(), std::regex(R"(\d\d\.\d\d\.\d{4}\.\d{4})")))
      << kvo.DBMdecVersion();
}

TEST(KvoFunctionSystemTest, DiskSpaceTextsAndBytes) {
  testing_support::SuiteTree tree;
  CountingClock clock;
  Kvo_Function kvo({&tree.drives(), &clock});

  std::string total = "x", second = "x", third = "x";
  // Each out text is preset to "x" so the checks see it overwritten. An unmapped drive Q empties
  // all three texts.
  kvo.DiskSpaceGet("C:\\", &total, &second, &third);
  EXPECT_GT(std::stod(total), 0);
  EXPECT_EQ(second, "0");
  EXPECT_GE(std::stod(third), 0);
  kvo.DiskSpaceGet("Q:\\", &total, &second, &third);
  EXPECT_EQ(total + second + third, "");

  auto bytes = QueryDiskBytes(tree.Host("C:\\"));
  ASSERT_TRUE(bytes.has_value());
  // The byte figures must order as total ≥ free ≥ available; a missing path gives no value.
  EXPECT_GE(bytes->total, bytes->free);
  EXPECT_GE(bytes->free, bytes->available);
  EXPECT_FALSE(QueryDiskBytes(tree.root() + "/missing").has_value());
}

}  // namespace
}  // namespace util
