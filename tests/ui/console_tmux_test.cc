// The console progress line on a real terminal: tmux panes of 40, 60 and 80 columns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "ui/console/console_text.h"

namespace {

std::string Output(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    out.append(buffer.data(), n);
  }
  pclose(pipe);
  return out;
}

// The pane's line that holds the percentage, once the program has drawn it.
std::string ShownLine(const std::string& tmux) {
  for (int tries = 0; tries < 100; ++tries) {
    const std::string pane = Output(tmux + " capture-pane -p -t progress");
    const size_t at = pane.find("40%");
    if (at != std::string::npos) {
      const size_t begin = pane.rfind('\n', at) == std::string::npos ? 0 : pane.rfind('\n', at) + 1;
      return pane.substr(begin, pane.find('\n', at) - begin);
    }
    usleep(50000);
  }
  return Output(tmux + " capture-pane -p -t progress");
}

// The line keeps the count and the percentage at every width and loses the drug name first; at 80
// columns the name keeps its start.
TEST(ConsoleTmux, ProgressLineKeepsCountAndPercentageAtEveryWidth) {
  if (system("command -v tmux > /dev/null") != 0) GTEST_SKIP() << "no tmux";
  const struct {
    int columns;
    const char* name_start;  // how much of the drug name is left ("" for none)
  } cases[] = {{40, ""}, {60, ""}, {80, "타이레놀8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string tmux = "tmux -u -L tx-progress-" + std::to_string(getpid()) + "-" +
                             std::to_string(c.columns) + " -f /dev/null";
    const std::string start = tmux + " new-session -d -s progress -x " + std::to_string(c.columns) +
                              " -y 5 'LANG=C.UTF-8 " TX_PROGRESS_LINE_SHOW " 40'";
    ASSERT_EQ(system(start.c_str()), 0);
    const std::string line = ShownLine(tmux);
    EXPECT_EQ(system((tmux + " kill-server").c_str()), 0);
    EXPECT_NE(line.find("1207건 진행중."), std::string::npos) << line;
    EXPECT_NE(line.find("40%"), std::string::npos) << line;
    EXPECT_LT(ui::TextColumns(line), c.columns) << line;
    if (*c.name_start != '\0') {
      EXPECT_EQ(line.rfind(c.name_start, 0), 0u) << line;
    } else {
      EXPECT_EQ(line.find("타이레놀"), std::string::npos) << line;
    }
  }
}

}  // namespace
