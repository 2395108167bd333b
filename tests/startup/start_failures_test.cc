// Start-up failures that a pharmacy meets: each names its cause in Korean and leaves every file as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "report/program_end.h"
#include "startup/main_sequence.h"
#include "startup_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kIni[] = "C:\\Tarnexa\\TX6SYS.INI";
const char kDelivered[] = "C:\\Tarnexa\\SUBPRG\\심평원약.MDB";
const char kStaged[] = "C:\\Tarnexa\\DB\\심평원약.MDB";
const char kSettings[] =
    "[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:\\Tarnexa\\DB\\\r\n";

struct StartRun : startup_test::Suite {
  StartRun() {
    ui.default_answer = ui::Answer::kYes;
    tree.WriteFile("C:\\Tarnexa\\DB\\.keep", "");
    tree.WriteFile(kDelivered, startup_test::FixtureBytes("price-small.MDB"));
  }
  // The message after the start question, or "" when there is none.
  std::string FirstMessage() const { return ui.messages.size() < 2 ? "" : ui.messages[1].text; }
  std::string Named(const std::string& path) const { return path + " (" + tree.Host(path) + ")"; }
};

// A settings file that cannot be read as one is told as what it is and is never replaced: the run
// ends before the delivered file is moved. A missing file is made from the defaults and told; the
// run goes on as the loader leaves it (here it stops later, at the missing databases).
TEST(StartFailuresTest, SettingsFileIsToldAsWhatItIs) {
  enum class Plant { kMissing, kDanglingLink, kLinkLoop, kFolder, kFifo, kOversized, kUnreadable };
  const struct {
    const char* name;
    Plant plant;
    const char* problem;  // "" for the missing file
  } cases[] = {
      {"missing", Plant::kMissing, ""},
      {"dangling link", Plant::kDanglingLink,
       "가리키는 곳이 없는 링크입니다 (→ /nowhere/TX6SYS.INI)"},
      {"link loop", Plant::kLinkLoop, "링크가 자기 자신으로 되돌아와 끝없이 이어집니다"},
      {"folder", Plant::kFolder, "파일이 아니라 폴더입니다"},
      {"fifo", Plant::kFifo, "파일이 아니라 파이프(FIFO)입니다"},
      {"oversized", Plant::kOversized, "너무 큽니다 (67108865 바이트"},
      {"unreadable", Plant::kUnreadable, "읽을 수 없습니다: 권한이 없습니다 (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plant == Plant::kUnreadable && geteuid() == 0) continue;  // root reads every file
    StartRun r;
    const std::string ini = r.tree.Host(kIni);
    switch (c.plant) {
      case Plant::kMissing:
        break;
      case Plant::kDanglingLink:
        fs::create_symlink("/nowhere/TX6SYS.INI", ini);
        break;
      case Plant::kLinkLoop:
        fs::create_symlink(ini + ".other", ini);
        fs::create_symlink(ini, ini + ".other");
        break;
      case Plant::kFolder:
        fs::create_directories(ini);
        break;
      case Plant::kFifo:
        ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
        break;
      case Plant::kOversized:
        r.tree.WriteFile(kIni, kSettings);
        fs::resize_file(ini, (64 << 20) + 1);
        break;
      case Plant::kUnreadable:
        r.tree.WriteFile(kIni, kSettings);
        fs::permissions(ini, fs::perms::none);
        break;
    }
    const fs::file_status before = fs::symlink_status(ini);
    EXPECT_EQ(r.Main(), report::kExitFailure);
    ASSERT_GE(r.ui.messages.size(), 2u);
    if (c.plant == Plant::kMissing) {
      EXPECT_EQ(r.ui.messages[1].text,
                "설정 파일이 없어 기본 설정을 만들었습니다: " + r.Named("C:\\Tarnexa\\TX6SYS.INI") +
                    "\r\n데이타베이스 위치(MAIN_DATABASE)를 확인해 주십시요.");
      EXPECT_EQ(r.ui.messages[1].title, "환경설정");
      EXPECT_TRUE(fs::is_regular_file(ini));
      continue;
    }
    EXPECT_EQ(r.ui.messages.size(), 2u);
    EXPECT_EQ(r.FirstMessage().rfind("설정 파일을 읽을 수 없습니다: " +
                                         r.Named("C:\\Tarnexa\\TX6SYS.INI") + "\r\n" + c.problem,
                                     0),
              0u)
        << r.FirstMessage();
    EXPECT_EQ(r.ui.messages[1].icon, ui::Icon::kCritical);
    EXPECT_EQ(fs::symlink_status(ini).type(), before.type()) << "the settings file was replaced";
    EXPECT_EQ(r.tree.ReadFile(kDelivered), startup_test::FixtureBytes("price-small.MDB"));
    EXPECT_FALSE(r.tree.Exists(kStaged));
    EXPECT_FALSE(r.ui.wait_window_open);
    if (c.plant == Plant::kUnreadable) fs::permissions(ini, fs::perms::owner_all);
  }
}

// A program folder that cannot be written and read-only database files are found before anything
// is staged or backed up, and named with "읽기 전용" and the folder on this computer.
TEST(StartFailuresTest, ReadOnlyPlacesAreFoundBeforeAnythingChanges) {
  const char kMain[] = "C:\\Tarnexa\\Data\\datMain.mdb";
  const char kRefer[] = "C:\\Tarnexa\\Data\\datRefer.mdb";
  const struct {
    const char* read_only;  // the file or folder made read-only
    const char* message;    // how the message begins, before the named path
  } cases[] = {
      {"C:\\Tarnexa\\SUBPRG", "프로그램 폴더에 쓸 수 없습니다: "},
      {kMain, "데이타베이스 파일이 읽기 전용입니다: "},
      {kRefer, "데이타베이스 파일이 읽기 전용입니다: "},
      {"C:\\Tarnexa\\Data", "데이타베이스 폴더가 읽기 전용입니다: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read_only);
    StartRun r;
    r.tree.WriteFile(kIni, kSettings);
    r.tree.WriteFile(kMain, "main");
    r.tree.WriteFile(kRefer, "refer");
    const std::string host = r.tree.Host(c.read_only);
    const fs::perms writable = fs::status(host).permissions();
    fs::permissions(host, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    auto before = r.Snapshot();
    EXPECT_EQ(r.Main(), report::kExitFailure);
    fs::permissions(host, writable);
    ASSERT_EQ(r.ui.messages.size(), 2u);
    const std::string& text = r.ui.messages[1].text;
    EXPECT_EQ(text.rfind(c.message + r.Named(c.read_only) + "\r\n읽기 전용입니다", 0), 0u) << text;
    EXPECT_EQ(r.ui.messages[1].icon, ui::Icon::kCritical);
    EXPECT_EQ(r.Snapshot(), before);
    EXPECT_EQ(r.tree.ReadFile(kDelivered), startup_test::FixtureBytes("price-small.MDB"));
  }
}

// When even the error record cannot be written, the fatal box still says what failed.
TEST(StartFailuresTest, FatalBoxKeepsTheCauseOfAnUnrecordedFailure) {
  StartRun r;
  r.tree.WriteFile(kIni,
                   "[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\n"
                   "EDI_DATABASE=Q:\\EDI\\\r\n");  // no drive Q: is mapped
  r.tree.WriteFile("C:\\Tarnexa\\SUBPRG\\Error.LOG\\x", "");
  EXPECT_EQ(r.Main(), report::kExitFailure);
  ASSERT_EQ(r.ui.messages.size(), 2u);
  EXPECT_EQ(r.ui.messages[1].text,
            "에러핸들오류로 인하여 프로그램을 종료합니다.[ModMain:Main]\r\n원인: "
            "C:\\Tarnexa\\SUBPRG\\심평원약.MDB -> Q:\\EDI\\심평원약.MDB: No such file or "
            "directory\r\n오류 기록을 남길 수 없습니다: " +
                r.Named("C:\\Tarnexa\\SUBPRG\\Error.LOG"));
}

}  // namespace
