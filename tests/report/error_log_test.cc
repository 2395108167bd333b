/*
 * Checks the error log: each failure is appended to a file as CRLF-terminated labelled lines and
 * is also shown as a message. A failure numbered zero is dropped. When the log cannot be written,
 * Log returns false silently and Report ends the program with a critical box. The startup Suite
 * supplies the tree, ui and clock, and also the `errors` log that writes to kLog.
 */
#include "report/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "report/program_end.h"
#include "startup/startup_fixture.h"

namespace {

using report::Failure;

const char kLog[] = "C:\\Tarnexa\\SUBPRG\\Error.LOG";

// Every field is filled, so each labelled line of the record has a value to compare.
Failure SampleFailure(int32_t number, const std::string& description) {
  Failure f;
  f.number = number;
  f.description = description;
  f.help_file = "help.hlp";
  f.help_context = "12";
  f.last_dll_error = -3;
  f.source = "DAO.Database";
  return f;
}

TEST(ErrorLogTest, AppendsRecordsByteForByteAndShowsThem) {
  startup_test::Suite s;
  s.tree.WriteFile(kLog, "earlier\r\n");
  ASSERT_TRUE(s.errors.Log("cls상품:Update", SampleFailure(3078, "첫 줄\r\n둘째 줄")));
  ASSERT_TRUE(s.errors.Log("ModMain:Main", SampleFailure(-2147467259, "second")));

  // The timestamp comes from the Suite's clock. A description that spans lines is written as
  // given, and each record ends with two empty lines.
  const std::string first =
      "발생일시     : 2024-03-05 14:05:09\r\n"
      "프로시져 ID  : cls상품:Update\r\n"
      "에러번호     : 3078\r\n"
      "에러내용     : 첫 줄\r\n둘째 줄\r\n"
      "HelpFile     : help.hlp\r\n"
      "HelpContext  : 12\r\n"
      "LastDllError : -3\r\n"
      "Source       : DAO.Database\r\n"
      "\r\n\r\n";
  const std::string second =
      "발생일시     : 2024-03-05 14:05:09\r\n"
      "프로시져 ID  : ModMain:Main\r\n"
      "에러번호     : -2147467259\r\n"
      "에러내용     : second\r\n"
      "HelpFile     : help.hlp\r\n"
      "HelpContext  : 12\r\n"
      "LastDllError : -3\r\n"
      "Source       : DAO.Database\r\n"
      "\r\n\r\n";
  // The earlier content is kept, and the file adds one more CRLF after each record beyond what the
  // message shows.
  EXPECT_EQ(s.tree.ReadFile(kLog), "earlier\r\n" + first + "\r\n" + second + "\r\n");

  // Each Log shows its record once, and the message text has no title, no icon and only an OK
  // button.
  ASSERT_EQ(s.ui.messages.size(), 2u);
  EXPECT_EQ(s.ui.messages[0].text, first);
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::kOk);
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::kNone);
  EXPECT_EQ(s.ui.messages[0].title, "");
}

TEST(ErrorLogTest, NumberZeroWritesAndShowsNothing) {
  startup_test::Suite s;
  EXPECT_TRUE(s.errors.Log("ModMain:Main", SampleFailure(0, "nothing")));
  EXPECT_FALSE(s.tree.Exists(kLog));
  EXPECT_TRUE(s.ui.messages.empty());
}

// Running as root, permission bits would not stop the write; these folders cannot hold the log
// whoever runs the tests.
TEST(ErrorLogTest, UnwritableLogFailsAndTheCallerEndsWithTheFatalBox) {
  struct Case {
    const char* name;
    std::string program_folder;
    void (*prepare)(testing_support::SuiteTree&);
  };
  // Each case makes the log path unusable without relying on permission bits: a folder where the
  // file should be, a file where the folder should be, or a drive with no mapping.
  const Case cases[] = {
      {"Error.LOG is a folder", "C:\\Tarnexa\\SUBPRG",
       [](testing_support::SuiteTree& t) { t.WriteFile(std::string(kLog) + "\\x", ""); }},
      {"program folder is a file", "C:\\Tarnexa\\PROG",
       [](testing_support::SuiteTree& t) { t.WriteFile("C:\\Tarnexa\\PROG", "not a folder"); }},
      {"program folder on an unmapped drive", "Q:\\Tarnexa\\SUBPRG",
       [](testing_support::SuiteTree&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startup_test::Suite s;
    c.prepare(s.tree);
    // A log of its own points at the case's path, while still showing on the Suite's ui and
    // reading the Suite's clock.
    report::ErrorLog log(s.tree.Host(c.program_folder + "\\Error.LOG"), &s.ui, &s.clock);
    EXPECT_FALSE(log.Log("x:y", SampleFailure(5, "d")));
    EXPECT_TRUE(s.ui.messages.empty());

    // When the record cannot be written, Report throws ProgramEnd with the failure status instead
    // of returning. The one message it shows is the fatal box, not the record.
    try {
      log.Report("modDefine:Setting_Config", SampleFailure(5, "d"));
      ADD_FAILURE() << "the program did not end";
    } catch (const report::ProgramEnd& end) {
      EXPECT_EQ(end.status, report::kExitFailure);
    }
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].text, "에러핸들오류로 인하여 프로그램을 종료합니다.");
    EXPECT_EQ(s.ui.messages[0].title, "에러핸들오류 문의 : (주)타르네시스템           ");
    EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::kCritical);
  }
}

// When the record is written, Report returns normally and shows only the record.
TEST(ErrorLogTest, ReportFailureReturnsWhenTheRecordIsWritten) {
  startup_test::Suite s;
  s.errors.Report("modDefine:Setting_Config", SampleFailure(5, "d"));
  EXPECT_NE(s.tree.ReadFile(kLog).find("프로시져 ID  : modDefine:Setting_Config\r\n"),
            std::string::npos);
  EXPECT_EQ(s.ui.messages.size(), 1u);  // the record itself
}

// A system error keeps its errno both as the number and as `last_dll_error`. Other exceptions get
// a nonzero number, so Log does not drop them as it drops number zero.
TEST(ErrorLogTest, FailureFromSystemErrorKeepsItsCode) {
  std::filesystem::filesystem_error error(
      "copy", std::make_error_code(std::errc::no_such_file_or_directory));
  Failure f = Failure::FromException(error);
  EXPECT_EQ(f.number, ENOENT);
  EXPECT_EQ(f.last_dll_error, ENOENT);
  EXPECT_NE(Failure::FromException(std::runtime_error("x")).number, 0);
}

}  // namespace
