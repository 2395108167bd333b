#include "ui/console/console_ui.h"

#include <gtest/gtest.h>

#include <deque>

#include "recording_events.h"
#include "ui/console/console_text.h"
#include "ui/update_window_view.h"

namespace ui {
namespace {

using Answers = ui::RunOptions::Answers;

// Typed lines from a script; end of input when it runs out.
class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal(std::deque<std::string> lines, bool tty) : lines_(std::move(lines)), tty_(tty) {}
  std::optional<std::string> ReadLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }
  bool output_is_terminal() const override { return tty_; }
  int columns() const override { return 200; }

 private:
  std::deque<std::string> lines_;
  bool tty_;
};

ConsoleUi MakeUi(Answers answers, std::deque<std::string> lines = {}, bool tty = false,
                 bool start = false) {
  ui::RunOptions options;
  options.answers = answers;
  options.start = start;
  return ConsoleUi(options, std::make_unique<ScriptedTerminal>(std::move(lines), tty));
}

TEST(ConsoleUi, MessageBoxIsATitledBlock) {
  ConsoleUi ui = MakeUi(Answers::kAsk);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ui.MessageBox("첫 줄\r\n\r\n둘째 줄", Buttons::kOk, Icon::kInformation, ""),
            Answer::kOk);
  ui.MessageBox("경고", Buttons::kOk, Icon::kCritical, "속도지연경고");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[약품자료갱신]\n첫 줄\n\n둘째 줄\n\n"
            "[속도지연경고]\n경고\n\n");
}

TEST(ConsoleUi, QuestionsTakeTheCommandLineAnswerOrAskTheTerminal) {
  const struct {
    Answers answers;
    std::deque<std::string> typed;
    Answer expected;
    const char* shown;
  } cases[] = {
      {Answers::kYes, {"n"}, Answer::kYes, "→ 예"},
      {Answers::kNo, {"y"}, Answer::kNo, "→ 아니요"},
      {Answers::kAsk, {"뭐", "y"}, Answer::kYes, "→ 예"},
      {Answers::kAsk, {"아니요"}, Answer::kNo, "→ 아니요"},
      {Answers::kAsk, {}, Answer::kNo, "→ 아니요"},  // no terminal: No
  };
  for (const auto& c : cases) {
    ConsoleUi ui = MakeUi(c.answers, c.typed);
    testing::internal::CaptureStderr();
    Answer answer = ui.MessageBox("계속할까요?", Buttons::kYesNo, Icon::kQuestion, "");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.expected) << out;
    EXPECT_EQ(out.rfind("[약품자료갱신]\n계속할까요?\n", 0), 0u) << out;
    EXPECT_NE(out.find(c.shown), std::string::npos) << out;
  }
}

TEST(ConsoleUi, WaitTextsAreLines) {
  ConsoleUi ui = MakeUi(Answers::kAsk);
  testing::internal::CaptureStderr();
  {
    auto wait = ui.ShowWaitWindow("하나");
    wait->SetText("둘");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "하나\n둘\n");
}

// A run of 1000 rows as the product synchronisation drives the window.
void DriveRows(UpdateWindowView& view) {
  view.SetMessage("약가갱신 작업을 시작합니다.");
  view.DrawProgress(0, "");  // the bar is set before the first row
  for (int row = 1; row <= 1000; ++row) {
    view.SetMessage("약품" + std::to_string(row));
    view.SetProgressLabel("총건수 ☞1000 / " + std::to_string(row) + "건 진행중.");
    view.DrawProgress(row / 10, "");
    view.Repaint();
  }
  // Rows go on at 100 % (the percentage is rounded); they still belong to the run.
  view.SetMessage("약품1001");
  view.DrawProgress(100, "");
}

TEST(ConsoleUpdateWindow, ProgressPrintsOnlyItsFinalStateWhenNotATerminal) {
  ConsoleUi ui = MakeUi(Answers::kAsk);
  RecordingEvents events;
  testing::internal::CaptureStderr();
  {
    auto view = ui.CreateUpdateWindow(events);
    view->SetCaption("TX60  20240101 일자 보험약품 갱신");
    DriveRows(*view);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "== TX60  20240101 일자 보험약품 갱신 ==\n"
            "약가갱신 작업을 시작합니다.\n"
            "약품1001  총건수 ☞1000 / 1000건 진행중.  100%\n");
}

TEST(ConsoleUpdateWindow, ProgressIsOneRedrawnLineOnATerminal) {
  ConsoleUi ui = MakeUi(Answers::kAsk, {}, /*tty=*/true);
  RecordingEvents events;
  testing::internal::CaptureStderr();
  {
    auto view = ui.CreateUpdateWindow(events);
    DriveRows(*view);
  }
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("\r약품1001  총건수 ☞1000 / 1000건 진행중.  100%\x1b[K\n"), std::string::npos);
  // Every row repainted in place: no line ends between the first and the last row.
  const size_t first = out.find("\r약품1");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(out.find('\n', first), out.size() - 1);
}

TEST(ConsoleUpdateWindow, MessageBoxEndsAnOpenProgressLine) {
  ConsoleUi ui = MakeUi(Answers::kAsk);
  RecordingEvents events;
  auto view = ui.CreateUpdateWindow(events);
  testing::internal::CaptureStderr();
  view->SetMessage("약품");
  view->DrawProgress(50, "상품");
  ui.MessageBox("오류", Buttons::kOk, Icon::kCritical, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "약품\n약품  상품(50%)\n[약품자료갱신]\n오류\n\n");
}

TEST(ConsoleUpdateWindow, RunReadsCommandsUntilClosed) {
  const struct {
    std::deque<std::string> typed;
    bool start_option;
    std::vector<std::string> events;
  } cases[] = {
      {{""}, false, {"start"}},      {{"x", "f", "q"}, false, {"full:1", "key:27"}},
      {{"\x1b"}, false, {"key:27"}}, {{}, false, {"close"}},  // end of input closes
      {{"q"}, true, {"start"}},  // --start presses start without reading
  };
  for (const auto& c : cases) {
    ConsoleUi ui = MakeUi(Answers::kAsk, c.typed, false, c.start_option);
    RecordingEvents events;
    auto view = ui.CreateUpdateWindow(events);
    // The logic closes the window on start and on Esc while close is enabled.
    events.on_event = [&](const std::string& e) {
      if (e == "start" || e == "key:27") view->Close();
    };
    testing::internal::CaptureStderr();
    view->Run();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(events.log, c.events);
  }
}

TEST(ConsoleText, ControlCharactersFromDataAreShownAsEscapes) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"약품\x1b]0;title\x07명", "약품\\x1b]0;title\\x07명"},  // retitles the terminal
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                    // clears the screen
      {"a\x7f\x01"
       "b",
       "a\\x7f\\x01b"},  // DEL and other C0
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},  // C1 CSI
      {"\x9b"
       "31m\xff",
       "\\x9b31m\\xff"},                                     // bytes that are not UTF-8
      {"첫 줄\r\n둘째\t줄\r셋째", "첫 줄\n둘째\t줄\n셋째"},  // the program's own line ends
  };
  for (const auto& c : cases) EXPECT_EQ(ToTerminalLines(c.text), c.shown) << c.shown;
  EXPECT_EQ(FitToColumns("약\x1b[2J품", 10), "약\\x1b[2J");
  EXPECT_EQ(FitToColumns("약\x1b[2J품", 12), "약\\x1b[2J품");

  ConsoleUi ui = MakeUi(Answers::kAsk);
  testing::internal::CaptureStderr();
  ui.MessageBox("\x1b]0;pwned\x07", Buttons::kOk, Icon::kInformation, "\x1b[2J");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[\\x1b[2J]\n\\x1b]0;pwned\\x07\n\n");
}

TEST(ConsoleText, FitsWideCharactersToColumns) {
  EXPECT_EQ(FitToColumns("약품ab", 5), "약품a");
  EXPECT_EQ(FitToColumns("약품ab", 3), "약");
  EXPECT_EQ(FitToColumns("a\r\nb", 10), "a  b");
}

}  // namespace
}  // namespace ui
