// A DISPLAY that names no X server: the program runs in the terminal instead of letting Qt abort.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/suite_tree.h"

namespace {

// A display number with no X server socket.
std::string UnusedDisplay() {
  for (int n = 99; n < 400; ++n) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
      return ":" + std::to_string(n);
    }
  }
  return ":399";
}

TEST(DisplayFallbackTest, DeadDisplayRunsInTheTerminal) {
#ifndef TX_WITH_QT
  GTEST_SKIP() << "built without windows";
#endif
  testing_support::SuiteTree tree;
  const std::string display = UnusedDisplay();
  const std::string err = tree.root() + "/stderr.txt";
  // --no answers the first question, so the run ends at once with status 2 when it gets there.
  const std::string command = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=" + display +
                              " TARNEXA_DRIVE_C='" + tree.drives().Root('C') +
                              "' XDG_RUNTIME_DIR='" + tree.root() +
                              "' '" TX_APP_BINARY "' --no < /dev/null > /dev/null 2> '" + err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  std::stringstream text;
  text << std::ifstream(err).rdbuf();
  EXPECT_EQ(WEXITSTATUS(status), 2) << text.str();
  EXPECT_EQ(text.str().rfind(
                "Cannot open the display \"" + display + "\"; running in the terminal.\n", 0),
            0u)
      << text.str();
}

}  // namespace
