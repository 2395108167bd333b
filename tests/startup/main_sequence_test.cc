#include "startup/main_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini_file.h"
#include "platform/process.h"
#include "report/program_end.h"
#include "startup_fixture.h"

extern char** environ;

namespace {

// A delivered price list, and the one staged by an earlier run: staging takes only price lists.
const std::string& NewPrices() {
  static const std::string bytes = startup_test::FixtureBytes("price-small.MDB");
  return bytes;
}
const std::string& Previous() {
  static const std::string bytes = startup_test::FixtureBytes("price-empty.MDB");
  return bytes;
}

using testing_support::ShownMessage;

const char kIni[] = "C:\\Tarnexa\\TX6SYS.INI";
const char kWinIni[] = "C:\\Windows\\win.ini";
const char kDelivered[] = "C:\\Tarnexa\\SUBPRG\\심평원약.MDB";
const char kQuestion[] =
    "약품자료 갱신을 시작합니다.\r\n\r\n타르넥사이 실행되어있다면 자동 종료 됩니다.\r\n\r\n"
    "약가 갱신 작업을 시작합니까?";

// A suite whose settings name the main database and the update-file folder C:\Tarnexa\DB\.
struct StartupRun : startup_test::Suite {
  StartupRun() {
    ui.default_answer = ui::Answer::kYes;
    SetEdiFolder("C:\\Tarnexa\\DB\\");
    tree.WriteFile("C:\\Tarnexa\\DB\\.keep", "");
  }
  void SetEdiFolder(const std::string& folder) {
    tree.WriteFile(kIni, "[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=" +
                             folder + "\r\n");
  }
};

void ExpectMessage(const ShownMessage& m, const std::string& text, ui::Icon icon,
                   const std::string& title) {
  EXPECT_EQ(m.text, text);
  EXPECT_EQ(m.icon, icon);
  EXPECT_EQ(m.title, title);
  EXPECT_EQ(m.buttons, ui::Buttons::kOk);
}

TEST(MainSequenceTest, SecondInstanceShowsOnlyItsMessage) {
  StartupRun r;
  platform::SingleInstance first(r.program.program_name);
  ASSERT_TRUE(first.acquired());
  auto before = r.Snapshot();
  EXPECT_EQ(r.Main(), report::kExitFailure);
  ASSERT_EQ(r.ui.messages.size(), 1u);
  ExpectMessage(r.ui.messages[0], "TX관련 프로그램이 이미실행중입니다.", ui::Icon::kInformation,
                "실행오류");
  EXPECT_TRUE(r.ui.wait_texts.empty());
  EXPECT_EQ(r.Snapshot(), before);
}

// A harmless program under the name of a suite program: a copy of sleep called "Corvix.EXE".
struct FakeSuiteProgram {
  explicit FakeSuiteProgram(const std::string& folder) {
    std::string path = folder + "/Corvix.EXE";
    std::filesystem::copy_file("/bin/sleep", path);
    std::string seconds = "60";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid = 0;
    // /proc shows the new name once exec has finished, which a loaded machine may delay.
    for (int waited = 0; pid != 0 && waited < 5000 && Name() != "Corvix.EXE"; waited += 10) {
      usleep(10000);
    }
  }
  std::string Name() const {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
  }
  ~FakeSuiteProgram() {
    if (pid != 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // True when the program was killed; reaps it.
  bool Killed() {
    int status = 0;
    // SIGKILL delivery is asynchronous; give it a few moments.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) != pid; waited += 10) {
      if (waited >= 5000) return false;
      usleep(10000);
    }
    pid = 0;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  pid_t pid = 0;
};

TEST(MainSequenceTest, AnswerNoTouchesNothingAndYesStopsTheSuitePrograms) {
  StartupRun r;
  FakeSuiteProgram corvix(r.tree.root());
  ASSERT_EQ(corvix.Name(), "Corvix.EXE");

  r.ui.default_answer = ui::Answer::kNo;
  r.tree.WriteFile(kDelivered, NewPrices());
  auto before = r.Snapshot();
  EXPECT_EQ(r.Main(), report::kExitCancelled);
  ASSERT_EQ(r.ui.messages.size(), 1u);
  EXPECT_EQ(r.ui.messages[0].text, kQuestion);
  EXPECT_EQ(r.ui.messages[0].title, "약가갱신시작");
  EXPECT_EQ(r.ui.messages[0].icon, ui::Icon::kQuestion);
  EXPECT_EQ(r.ui.messages[0].buttons, ui::Buttons::kYesNo);
  EXPECT_TRUE(r.ui.wait_texts.empty());
  EXPECT_EQ(r.Snapshot(), before);
  EXPECT_EQ(kill(corvix.pid, 0), 0) << "answering No stopped a program";

  r.ui.default_answer = ui::Answer::kYes;
  r.Main();
  EXPECT_TRUE(corvix.Killed());
  ASSERT_FALSE(r.clock.pauses.empty());
  EXPECT_EQ(r.clock.pauses.front(), 1000);
}

TEST(MainSequenceTest, TwelveHourTimeFormatEndsAfterOpeningTheRegionalSettings) {
  StartupRun r;
  r.tree.WriteFile(kWinIni, "[intl]\r\nsTimeFormat=tt h:mm:ss\r\n");
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  int status = r.Main();
  std::string told = testing::internal::GetCapturedStderr();
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);

  EXPECT_EQ(status, report::kExitFailure);
  ASSERT_EQ(r.ui.messages.size(), 2u);
  ExpectMessage(r.ui.messages[1], "시간 표시 형식이 틀립니다. HH:MM:SS 로 설정해주세요",
                ui::Icon::kInformation, "알림");
  EXPECT_NE(told.find("win.ini"), std::string::npos) << told;
  EXPECT_EQ(r.ui.wait_texts.size(), 1u);  // settings were never loaded
  EXPECT_FALSE(r.ui.wait_window_open);
  EXPECT_FALSE(r.ui.busy_pointer);
}

TEST(MainSequenceTest, DottedShortDateIsRewrittenSilently) {
  StartupRun r;
  r.tree.WriteFile(kWinIni, "[intl]\r\nsShortDate=yyyy.MM.dd\r\nsTimeFormat=HH:mm:ss\r\n");
  EXPECT_EQ(r.Main(), report::kExitFailure);  // stops later, for want of a delivered file
  EXPECT_EQ(platform::ReadProfileString("intl", "sShortDate", "", 100, r.tree.Host(kWinIni)),
            "yyyy-MM-dd");
  ASSERT_EQ(r.ui.messages.size(), 2u);
  EXPECT_EQ(r.ui.messages[1].title, "약가 갱신");
  EXPECT_EQ(r.ui.wait_texts.size(), 4u);
}

TEST(MainSequenceTest, UpdateFileFolderWithDoubledSeparatorStops) {
  StartupRun r;
  r.SetEdiFolder("C:\\Tarnexa\\\\DB\\");
  r.tree.WriteFile(kDelivered, NewPrices());
  EXPECT_EQ(r.Main(), report::kExitFailure);
  ASSERT_EQ(r.ui.messages.size(), 2u);
  ExpectMessage(r.ui.messages[1],
                "타르넥사 프로그램을 실행하여 다음과 같은 작업을 한후 다시 시도해주십시요\r\n"
                "기타관리 -> 환경설정 실행 -> 확인버튼을 눌러 주십시요",
                ui::Icon::kInformation, "다시 시작");
  EXPECT_EQ(r.tree.ReadFile(kDelivered), NewPrices());
  EXPECT_FALSE(r.ui.wait_window_open);
}

// Without a delivered file nothing in the update-file folder is deleted or renamed, and the
// message names what was looked for. A staged file is not used up by that: it goes on to the
// databases, which judge whether its run completed (here there are none to open).
TEST(MainSequenceTest, MissingDeliveredFileStopsBeforeTouchingTheFolder) {
  for (bool staged : {false, true}) {
    SCOPED_TRACE(staged);
    StartupRun r;
    if (staged) r.tree.WriteFile("C:\\Tarnexa\\DB\\심평원약.MDB", Previous());
    r.tree.WriteFile("C:\\Tarnexa\\DB\\심평원약230101120000.MDB", "old backup");
    EXPECT_EQ(r.Main(), report::kExitFailure);
    ASSERT_GE(r.ui.messages.size(), 2u);
    if (staged) {
      EXPECT_EQ(r.ui.messages[1].text, "데이타베이스 사용중입니다.");
      EXPECT_EQ(r.tree.ReadFile("C:\\Tarnexa\\DB\\심평원약.MDB"), Previous());
    } else {
      ASSERT_EQ(r.ui.messages.size(), 2u);
      ExpectMessage(r.ui.messages[1],
                    "약가 갱신을 할수 없습니다.\r\n약가 갱신 자료를 다시 다운 받아 주세요\r\n"
                    "C:\\Tarnexa\\SUBPRG\\심평원약.MDB 파일이 없습니다. "
                    "C:\\Tarnexa\\DB\\심평원약.MDB 파일도 없습니다.",
                    ui::Icon::kCritical, "약가 갱신");
    }
    EXPECT_EQ(r.tree.ReadFile("C:\\Tarnexa\\DB\\심평원약230101120000.MDB"), "old backup");
  }
}

// The lock beside the data keeps a second run off the pharmacy whatever its runtime folder; a lock
// file that cannot be made is told as what it is. A per-account lock file that cannot be used is
// no sign of another run.
TEST(MainSequenceTest, LocksTellAnotherRunFromALockThatCannotBeMade) {
  const char kDataLock[] = "C:\\Tarnexa\\Data\\약품자료갱신.lock";
  enum class Plant { kHeldDataLock, kFolderAtDataLock, kUnusableAccountLock };
  const struct {
    const char* name;
    Plant plant;
    const char* message;  // the message after the question; "" when the run goes on
  } cases[] = {
      {"data locked by another run", Plant::kHeldDataLock, "TX관련 프로그램이 이미실행중입니다."},
      {"data lock cannot be made", Plant::kFolderAtDataLock,
       "잠금 파일을 만들 수 없습니다: C:\\Tarnexa\\Data\\약품자료갱신.lock (Is a directory)"},
      {"account lock cannot be made", Plant::kUnusableAccountLock, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartupRun r;
    r.tree.WriteFile("C:\\Tarnexa\\Data\\.keep", "");
    r.tree.WriteFile(kDelivered, NewPrices());
    const std::string runtime = r.tree.root() + "/runtime";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int holder = -1;
    switch (c.plant) {
      case Plant::kHeldDataLock:
        holder = open(r.tree.Host("C:\\Tarnexa\\Data").append("/약품자료갱신.lock").c_str(),
                      O_RDONLY | O_CREAT, 0644);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        break;
      case Plant::kFolderAtDataLock:
        std::filesystem::create_directories(r.tree.Host(kDataLock));
        break;
      case Plant::kUnusableAccountLock:
        std::filesystem::create_directories(runtime + "/" + r.program.program_name + ".lock");
        std::filesystem::create_directories("/tmp/" + r.program.program_name + ".lock");
        break;
    }
    const int status = r.Main();
    unsetenv("XDG_RUNTIME_DIR");
    if (holder >= 0) close(holder);
    std::filesystem::remove_all("/tmp/" + r.program.program_name + ".lock");
    std::filesystem::remove("/tmp/" + r.program.program_name + "-" + std::to_string(geteuid()) +
                            ".lock");
    ASSERT_GE(r.ui.messages.size(), 2u);
    EXPECT_EQ(r.ui.messages[0].title, "약가갱신시작");
    if (*c.message != '\0') {
      EXPECT_EQ(status, report::kExitFailure);
      EXPECT_EQ(r.ui.messages[1].text, c.message);
      EXPECT_EQ(r.ui.messages[1].title, "실행오류");
      EXPECT_EQ(r.tree.ReadFile(kDelivered), NewPrices()) << "staged under another run";
    } else {
      EXPECT_NE(r.ui.messages[1].text, "TX관련 프로그램이 이미실행중입니다.");
      EXPECT_FALSE(r.tree.Exists(kDelivered)) << "the run did not go on to staging";
    }
  }
}

TEST(MainSequenceTest, StagesTheFileAndAnnouncesEveryStep) {
  StartupRun r;
  r.tree.WriteFile(kDelivered, NewPrices());
  r.Main();  // what follows step 13 belongs to the databases and the update window
  const std::vector<std::string> first_texts = {
      "데이타를 연결하고 있습니다. 잠시만 기다려 주십시요.",
      "환경설정을 체크중입니다. 잠시만 기다려 주십시요",
      "약가 갱신 화일을 체크중입니다. 잠시만 기다려 주십시요",
      "약가 데이터 준비중입니다. 잠시만 기다려 주십시요",
      "메인데이타 연결중입니다. 잠시만 기다려 주십시요",
  };
  ASSERT_GE(r.ui.wait_texts.size(), first_texts.size());
  EXPECT_EQ(std::vector<std::string>(r.ui.wait_texts.begin(), r.ui.wait_texts.begin() + 5),
            first_texts);
  EXPECT_EQ(r.tree.ReadFile("C:\\Tarnexa\\DB\\심평원약.MDB"), NewPrices());
  EXPECT_FALSE(r.tree.Exists(kDelivered));
  EXPECT_EQ(r.program.system_ini_path, "C:\\Tarnexa\\\\TX6SYS.INI");
  EXPECT_STREQ(report::kMakerName, "(주)타르네시스템           ");
  EXPECT_FALSE(r.ui.wait_window_open);
}

// A folder that cannot take the file is an unexpected failure: its record goes to Error.LOG, and
// when even that cannot be written the sequence's own fatal box is shown.
TEST(MainSequenceTest, UnwritableUpdateFileFolderEndsWithAnErrorRecord) {
  for (bool log_writable : {true, false}) {
    SCOPED_TRACE(log_writable);
    StartupRun r;
    r.SetEdiFolder("Q:\\EDI\\");  // no drive Q: is mapped
    r.tree.WriteFile(kDelivered, NewPrices());
    if (!log_writable) r.tree.WriteFile("C:\\Tarnexa\\SUBPRG\\Error.LOG\\x", "");
    EXPECT_EQ(r.Main(), report::kExitFailure);
    EXPECT_EQ(r.tree.ReadFile(kDelivered), NewPrices());
    EXPECT_FALSE(r.ui.wait_window_open);
    ASSERT_EQ(r.ui.messages.size(), 2u);
    if (log_writable) {
      std::string log = r.tree.ReadFile("C:\\Tarnexa\\SUBPRG\\Error.LOG");
      EXPECT_NE(log.find("프로시져 ID  : ModMain:Main\r\n"), std::string::npos);
      EXPECT_EQ(r.ui.messages[1].text + "\r\n", log);
    } else {
      // The cause follows the sequence's own text (StartFailuresTest has the whole box).
      EXPECT_EQ(r.ui.messages[1].text.rfind(
                    "에러핸들오류로 인하여 프로그램을 종료합니다.[ModMain:Main]\r\n원인: ", 0),
                0u);
      EXPECT_EQ(r.ui.messages[1].title, "에러핸들오류");
    }
  }
}

TEST(MainSequenceTest, BrokenSettingsFileStillEndsWithTheProgramsOwnMessage) {
  StartupRun r;
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 131) % 256);
  r.tree.WriteFile(kIni, noise);
  EXPECT_EQ(r.Main(), report::kExitFailure);  // defaults, then no delivered file
  EXPECT_EQ(r.ui.messages.back().title, "약가 갱신");
}

}  // namespace
