// Draws the console progress line of one row of a run on the real terminal and keeps it there,
// for the tmux tests: progress_line_show <percent>.
#include <unistd.h>

#include <cstdlib>

#include "recording_events.h"
#include "ui/console/console_ui.h"

int main(int argc, char** argv) {
  const int percent = argc > 1 ? std::atoi(argv[1]) : 40;
  ui::ConsoleUi console(ui::RunOptions{});
  RecordingEvents events;
  auto view = console.CreateUpdateWindow(events);
  view->SetMessage("타이레놀8시간이알서방정650밀리그람(아세트아미노펜) - 645301220");
  view->SetProgressLabel("TX60 20261201일자 약가갱신 총건수 ☞3016 / 1207건 진행중.");
  view->SetRemainingTime("남은 시간 1분 미만");
  view->DrawProgress(percent, "");
  pause();  // the test reads the pane, then ends the session
}
