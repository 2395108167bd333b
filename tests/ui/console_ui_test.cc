#include "ui/console/console_ui.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <deque>

#include "recording_events.h"
#include "ui/console/console_text.h"
#include "ui/console/interrupt.h"
#include "ui/update_window_view.h"

namespace ui {
namespace {

using Answers = ui::RunOptions::Answers;

// Typed lines from a script; end of input when it runs out.
// Keys are taken from the same script, as a terminal that is not a tty gives them: the first
// character of a line, Enter for an empty one.
class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal(std::deque<std::string> lines, bool tty, int columns)
      : lines_(std::move(lines)), tty_(tty), columns_(columns) {}
  std::optional<std::string> ReadLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }
  std::optional<int> ReadKey() override {
    std::optional<std::string> line = ReadLine();
    if (!line) return std::nullopt;
    return line->empty() ? kKeyEnter : static_cast<unsigned char>((*line)[0]);
  }
  bool output_is_terminal() const override { return tty_; }
  int columns() const override { return columns_; }

 private:
  std::deque<std::string> lines_;
  bool tty_;
  int columns_;
};

ConsoleUi MakeUi(Answers answers, std::deque<std::string> lines = {}, bool tty = false,
                 bool start = false, int columns = 200) {
  ui::RunOptions options;
  options.answers = answers;
  options.start = start;
  return ConsoleUi(options, std::make_unique<ScriptedTerminal>(std::move(lines), tty, columns));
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

TEST(ConsoleUpdateWindow, SaysWhichKeysStandInForTheButtons) {
  ConsoleUi ui = MakeUi(Answers::kAsk, {"f", ""});
  RecordingEvents events;
  auto view = ui.CreateUpdateWindow(events);
  events.on_event = [&](const std::string& e) {
    if (e == "start") view->Close();
  };
  testing::internal::CaptureStderr();
  view->SetMessage("시작버튼을 누르세요.");
  view->Run();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "시작버튼을 누르세요.\n"
            "(Enter: 시작, f: 전체약가갱신, q 또는 Esc: 닫기) \n"
            "전체약가갱신: 예\n"
            "(Enter: 시작, f: 전체약가갱신, q 또는 Esc: 닫기) \n");
}

// The progress line as a terminal of `columns` shows it, after one row of a run.
std::string ProgressLine(int columns, const std::string& name, const std::string& label,
                         const std::string& remaining) {
  ConsoleUi ui = MakeUi(Answers::kAsk, {}, /*tty=*/true, false, columns);
  RecordingEvents events;
  testing::internal::CaptureStderr();
  {
    auto view = ui.CreateUpdateWindow(events);
    view->SetMessage(name);
    view->SetProgressLabel(label);
    view->SetRemainingTime(remaining);
    view->DrawProgress(45, "");
  }
  const std::string out = testing::internal::GetCapturedStderr();
  const size_t start = out.rfind('\r');
  const size_t end = out.rfind("\x1b[K");
  if (start == std::string::npos || end == std::string::npos) return "(no line) " + out;
  return out.substr(start + 1, end - start - 1);
}

TEST(ConsoleUpdateWindow, ANarrowTerminalCutsTheDrugNameNotTheCounts) {
  const std::string name = "타이레놀정500밀리그람 - 645301220";
  const std::string label = "TX60 20240101일자 약가갱신 총건수 ☞1000 / 90건 진행중.";
  const struct {
    int columns;
    std::string name, remaining, shown;
  } cases[] = {
      {200, name, "", name + "  " + label + "  45%"},  // room enough: all of it
      // 79 usable columns: the counts and the percentage take 59, the name gets the rest (17 of
      // its 18 columns: a Hangul syllable is never split).
      {80, name, "", "타이레놀정500밀리  " + label + "  45%"},
      {80, "a\x1b[2Jb", "", "a\\x1b[2Jb  " + label + "  45%"},  // escapes count their width
      // The estimate leaves no room for a useful part of the name: it is left out.
      {80, name, "남은 시간 약 3분", label + "  남은 시간 약 3분  45%"},
      // Too narrow even for the counts: the label loses its start, the count and the percentage
      // stay.
      {40, name, "남은 시간 약 3분", "…신 총건수 ☞1000 / 90건 진행중.  45%"},
  };
  for (const auto& c : cases) {
    const std::string line = ProgressLine(c.columns, c.name, label, c.remaining);
    EXPECT_EQ(line, c.shown) << c.columns;
    EXPECT_LT(TextColumns(line), c.columns) << line;
  }
}

// A pseudo-terminal whose far end types the keys.
class Pty {
 public:
  Pty() {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    input_ = fdopen(dup(slave_), "r");
  }
  ~Pty() {
    std::fclose(input_);
    close(slave_);
    close(master_);
  }
  void Type(const std::string& keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  bool LineModeAndEcho() const {
    termios t{};
    tcgetattr(slave_, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
  int slave() const { return slave_; }
  std::FILE* input() const { return input_; }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* input_ = nullptr;
};

TEST(ConsoleTerminal, KeysArriveWithoutEnterAndTheTerminalIsRestored) {
  const struct {
    const char* typed;
    std::optional<int> key;
  } cases[] = {
      {"\x1b", kKeyEscape},   // Esc alone, no Enter after it
      {"\x1b[A", kKeyOther},  // an arrow key is not Esc
      {"q", 'q'},
      {"\r", kKeyEnter},
      {"\n", kKeyEnter},
      {"가", kKeyOther},
      {"\x04", std::nullopt},  // Ctrl-D: end of input
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.LineModeAndEcho());
    std::unique_ptr<Terminal> terminal = TerminalReadingFrom(pty.input());
    pty.Type(c.typed);
    EXPECT_EQ(terminal->ReadKey(), c.key) << c.typed;
    EXPECT_TRUE(pty.LineModeAndEcho()) << c.typed;
  }
}

TEST(ConsoleInterruptDeathTest, CtrlCSaysWhatItLeftAndEndsWithItsStatus) {
  testing::FLAGS_gtest_death_test_style = "fast";  // the child shares the pseudo-terminal
  const struct {
    bool run_started;
    int status;
    const char* said;
  } cases[] = {
      {false, 2, "갱신하지 않고 중단하였습니다"},
      {true, 1, "중단된 곳부터 이어서 갱신하며, 약가 변동 보고서는 갱신을 마치는 실행이"},
  };
  for (const auto& c : cases) {
    Pty pty;
    EXPECT_EXIT(
        {
          InstallInterruptHandler(2, 1);
          ConsoleUi ui = MakeUi(Answers::kAsk);
          RecordingEvents events;
          auto view = ui.CreateUpdateWindow(events);
          if (c.run_started) view->SetStartEnabled(false);  // as the run begins
          KeyMode keys(pty.slave());                        // waiting for a key
          std::raise(SIGINT);
        },
        testing::ExitedWithCode(c.status), c.said);
    EXPECT_TRUE(pty.LineModeAndEcho()) << "the interrupted key mode was not undone";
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
