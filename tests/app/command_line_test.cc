/*
 * Tests the command-line parser. Each option sets its field. Unknown, conflicting or incomplete
 * arguments fail with an error message. The version and usage texts name the program and every
 * option.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Puts the program name in front as argv[0], so each case lists only the arguments the parser
// reads.
bool Parse(std::vector<const char*> args, CommandLine* line, std::string* error) {
  args.insert(args.begin(), "약품자료갱신");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), line, error);
}

TEST(CommandLineTest, ReadsEveryOption) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--console", "--yes", "--full", "--start", "--continue-on-error", "--dry-run",
                     "--timings", "t.tsv", "--version"},
                    &line, &error))
      << error;
  EXPECT_TRUE(line.console);
  EXPECT_EQ(line.options.answers, ui::RunOptions::Answers::kYes);
  EXPECT_TRUE(line.options.full_update);
  EXPECT_TRUE(line.options.start);
  EXPECT_TRUE(line.options.continue_on_error);
  EXPECT_TRUE(line.options.dry_run);
  EXPECT_EQ(line.timings_file, "t.tsv");
  EXPECT_TRUE(line.version);
  EXPECT_FALSE(line.help);
}

TEST(CommandLineTest, RefusesUnknownAndConflictingArguments) {
  // Answers given both ways, --timings without its file, a misspelt long option and a short form
  // must each fail.
  const std::vector<std::vector<const char*>> cases = {
      {"--yes", "--no"}, {"--timings"}, {"--versions"}, {"-v"}};
  for (const auto& args : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(Parse(args, &line, &error)) << args.front();
    EXPECT_FALSE(error.empty());
  }
}

TEST(CommandLineTest, VersionAndUsageNameTheProgram) {
  // The version line is the program name, a space, TX_VERSION and a newline.
  EXPECT_EQ(VersionText(), std::string("약품자료갱신 ") + TX_VERSION + "\n");
  for (const char* option :
       {"--console", "--yes", "--no", "--full", "--start", "--continue-on-error", "--dry-run",
        "--timings", "--help", "--version"}) {
    EXPECT_NE(Usage().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace app
