/*
 * Exercises Kvo_Function's file helpers against a SuiteTree, which maps Windows drive paths to
 * host folders. A StepClock replaces real sleeping. The tests cover path splitting, file queries,
 * writing and loading text lines, copy and move, wildcard deletion, folder creation, the current
 * directory and starting an external opener. StepClock counts pauses and milliseconds and can run
 * a callback on a chosen pause, so a waiting load can see a file appear without any real delay.
 * Make builds each Kvo_Function from the tree's drives, the clock and an opener command.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/suite_tree.h"
#include "toolkit/util/kvo_function.h"

namespace util {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A clock whose pauses take no time and run a step the test chooses (a file appearing, say).
class StepClock : public platform::Clock {
 public:
  std::tm Now() const override { return {}; }
  // Each pause adds its length and bumps the count before calling on_pause, so the first pause
  // passes 1 to the callback.
  void SleepMs(int milliseconds) override {
    slept_ms += milliseconds;
    ++pauses;
    if (on_pause) on_pause(pauses);
  }
  std::function<void(int)> on_pause;
  int pauses = 0;
  int slept_ms = 0;
};

class KvoFunctionFilesTest : public ::testing::Test {
 protected:
  // The opener defaults to xdg-open; the OpenExe test passes a script instead.
  Kvo_Function Make(std::string opener = "xdg-open") {
    return Kvo_Function({&tree_.drives(), &clock_, std::move(opener)});
  }
  testing_support::SuiteTree tree_;
  StepClock clock_;
};

// Each row gives a name followed by its expected folder, file name, and name without its last
// extension. The cut happens at the last dot anywhere in the name, so "C:\\a.d\\readme" gives
// "C:\\a". A name whose only dot starts it, or that has no dot, gives an empty result.
TEST_F(KvoFunctionFilesTest, PathTexts) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* inside;
  } cases[] = {
      {"C:\\a\\b.txt", "C:\\a", "b.txt", "C:\\a\\b"},
      {"b.tar.gz", "", "b.tar.gz", "b.tar"},
      {"b.txt", "", "b.txt", "b"},
      {"\\b", "", "b", ""},
      {".profile", "", ".profile", ""},
      {"C:\\a.d\\readme", "C:\\a.d", "readme", "C:\\a"},
      {"/tmp/x/y.txt", "/tmp/x", "y.txt", "/tmp/x/y"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Kvo_Function::FileGetPath(c.name), c.path) << c.name;
    EXPECT_EQ(Kvo_Function::FileGetFileName(c.name), c.file) << c.name;
    EXPECT_EQ(Kvo_Function::FileGetInSide확장자(c.name), c.inside) << c.name;
  }
}

TEST_F(KvoFunctionFilesTest, ExistSizeTypeAndDate) {
  Kvo_Function kvo = Make();
  tree_.WriteFile("C:\\d\\hundred.txt", std::string(100, 'x'));
  tree_.WriteFile("C:\\d\\two.bin", std::string(2048, 'x'));
  tree_.WriteFile("C:\\d\\.hidden", "x");
  const std::string host = tree_.Host("C:\\d\\hundred.txt");

  EXPECT_TRUE(kvo.FileExist("C:\\D\\HUNDRED.TXT"));  // matched as Windows would
  EXPECT_TRUE(kvo.FileExist(host));                  // a host path as it stands
  // A folder is not a file, and a drive the tree does not map gives false.
  EXPECT_FALSE(kvo.FileExist("C:\\d"));
  EXPECT_FALSE(kvo.FileExist("C:\\d\\none.txt"));
  EXPECT_FALSE(kvo.FileExist("Q:\\hundred.txt"));
  EXPECT_FALSE(kvo.FileExist(""));

  // Sizes under 1024 end in "B " with a trailing space, while whole kilobytes have none. A missing
  // file or a folder gives "0B" without the space.
  EXPECT_EQ(kvo.FileSizeGet_Byte("C:\\d\\hundred.txt"), "100B ");
  EXPECT_EQ(kvo.FileSizeGet_Byte("C:\\d\\two.bin"), "2KB");
  EXPECT_EQ(kvo.FileSizeGet_Byte("C:\\d\\none.txt"), "0B");
  EXPECT_EQ(kvo.FileSizeGet_Byte("C:\\d"), "0B");

  EXPECT_EQ(kvo.FileTypeGet("C:\\d\\hundred.txt"), "Normal");
  EXPECT_EQ(kvo.FileTypeGet("C:\\d"), "Directory");
  EXPECT_EQ(kvo.FileTypeGet("C:\\d\\.hidden"), "Hidden");
  EXPECT_EQ(kvo.FileTypeGet("C:\\d\\none.txt"), "");
  // Attribute 1 makes the file read-only, and 0 turns it back to Normal.
  kvo.FileTypeSet("C:\\d\\hundred.txt", 1);
  EXPECT_EQ(kvo.FileTypeGet("C:\\d\\hundred.txt"), "ReadOnly");
  kvo.FileTypeSet("C:\\d\\hundred.txt", 0);
  EXPECT_EQ(kvo.FileTypeGet("C:\\d\\hundred.txt"), "Normal");

  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 9;
  // tm_isdst -1 lets mktime decide daylight saving, so the local time set on the file reads back
  // unchanged.
  when.tm_isdst = -1;
  const timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  EXPECT_EQ(kvo.FileDateGet("C:\\d\\hundred.txt"), "2024-03-05 14:07:09");
  // An sShortDate entry in win.ini's [intl] section reshapes the date part, so yy/M/d gives
  // 24/3/5; the time part stays the same.
  tree_.WriteFile("C:\\Windows\\win.ini", "[intl]\r\nsShortDate=yy/M/d\r\n");
  EXPECT_EQ(kvo.FileDateGet("C:\\d\\hundred.txt"), "24/3/5 14:07:09");
  EXPECT_EQ(kvo.FileDateGet("C:\\d\\none.txt"), "");
}

TEST_F(KvoFunctionFilesTest, WriteReplacesOrAppendsAndMakesTheFolder) {
  Kvo_Function kvo = Make();
  // The folder argument is created when it is missing, and each written line ends with CRLF.
  kvo.FileWriteStr("C:\\log\\a.txt", "첫째", "C:\\log");
  // Spaces around the folder text are allowed, and the final true appends instead of replacing.
  kvo.FileWriteStr("C:\\log\\a.txt", "둘째", " C:\\log ",
                   true);  // the folder exists: still written
  EXPECT_EQ(tree_.ReadFile("C:\\log\\a.txt"), "첫째\r\n둘째\r\n");
  // Without the append flag, the file is replaced.
  kvo.FileWriteStr("C:\\log\\a.txt", "new");
  EXPECT_EQ(tree_.ReadFile("C:\\log\\a.txt"), "new\r\n");
  kvo.FileWriteStr("C:\\none\\deep\\b.txt", "x", "C:\\none\\deep");  // one level only: nothing
  EXPECT_FALSE(tree_.Exists("C:\\none\\deep\\b.txt"));
}

TEST_F(KvoFunctionFilesTest, LoadStrStoresLinesFromIndexOne) {
  Kvo_Function kvo = Make();
  // CRLF, LF and CR each end one line, and the final CRLF adds no empty line.
  tree_.WriteFile("C:\\in.txt", "a\r\nb\nc\rd\r\n");
  // Entry 0 is kept and lines are stored from index 1; entries past the last line read are
  // removed.
  Lines lines{"keep", "x", "y", "z", "w", "v", "dropped"};
  ASSERT_TRUE(kvo.FileLoadStr(&lines, " C:\\in.txt "));
  EXPECT_EQ(lines, (Lines{"keep", "a", "b", "c", "d"}));

  tree_.WriteFile("C:\\empty.txt", "");
  lines.clear();
  EXPECT_TRUE(kvo.FileLoadStr(&lines, "C:\\empty.txt"));
  EXPECT_TRUE(lines.empty());
  // A missing folder, or a path naming a folder, fails at once; the zero pause count shows no
  // waiting happened.
  EXPECT_FALSE(kvo.FileLoadStr(&lines, "C:\\no folder\\in.txt"));
  EXPECT_FALSE(kvo.FileLoadStr(&lines, "C:\\"));
  EXPECT_EQ(clock_.pauses, 0);
}

TEST_F(KvoFunctionFilesTest, LoadStrWaitsForAMissingFileWithABound) {
  Kvo_Function kvo = Make();
  // The file appears during the third pause, so the load succeeds after exactly three pauses.
  clock_.on_pause = [&](int pause) {
    if (pause == 3) tree_.WriteFile("C:\\late.txt", "ready\r\n");
  };
  Lines lines;
  ASSERT_TRUE(kvo.FileLoadStr(&lines, "C:\\late.txt"));
  // Index 0 of an empty vector becomes an empty string, and the loaded line lands at index 1.
  EXPECT_EQ(lines, (Lines{"", "ready"}));
  EXPECT_EQ(clock_.pauses, 3);

  clock_.pauses = clock_.slept_ms = 0;
  clock_.on_pause = nullptr;
  // If the file never appears, the pauses add up exactly to the 1000 ms bound before the load
  // gives up.
  EXPECT_FALSE(kvo.FileLoadStr(&lines, "C:\\never.txt", false, 1000));
  EXPECT_EQ(clock_.slept_ms, 1000);
}

TEST_F(KvoFunctionFilesTest, LoadStrWaitingCreateReadsUntilTheLastLineIsFilled) {
  Kvo_Function kvo = Make();
  // The last line is empty, so with the waiting flag the load pauses and reads the file again.
  tree_.WriteFile("C:\\grow.txt", "a\r\n\r\n");
  clock_.on_pause = [&](int) { tree_.WriteFile("C:\\grow.txt", "a\r\nb\r\n"); };
  Lines lines;
  ASSERT_TRUE(kvo.FileLoadStr(&lines, "C:\\grow.txt", true));
  // The second reading is stored after the first: the counter is not reset.
  EXPECT_EQ(lines, (Lines{"", "a", "", "a", "b"}));

  tree_.WriteFile("C:\\blank.txt", "");
  clock_.on_pause = nullptr;
  clock_.slept_ms = 0;
  // In waiting mode an empty file counts as unfilled, so the load waits out the 500 ms bound and
  // fails.
  EXPECT_FALSE(kvo.FileLoadStr(&lines, "C:\\blank.txt", true, 500));
  EXPECT_EQ(clock_.slept_ms, 500);
}

TEST_F(KvoFunctionFilesTest, CopyAndMoveNeverLoseTheSource) {
  Kvo_Function kvo = Make();
  auto reset = [&] {
    tree_.WriteFile("C:\\src.txt", "source");
    tree_.WriteFile("C:\\old.txt", "old");
  };
  reset();
  EXPECT_TRUE(kvo.FileCopy("C:\\src.txt", "C:\\new.txt", true));
  EXPECT_EQ(tree_.ReadFile("C:\\new.txt"), "source");
  // Kept on request: unchanged and still true.
  EXPECT_TRUE(kvo.FileCopy("C:\\src.txt", "C:\\old.txt", true));
  EXPECT_EQ(tree_.ReadFile("C:\\old.txt"), "old");
  EXPECT_TRUE(kvo.FileCopy("C:\\src.txt", "C:\\old.txt", false));
  EXPECT_EQ(tree_.ReadFile("C:\\old.txt"), "source");
  // A missing source fails without creating the target.
  EXPECT_FALSE(kvo.FileCopy("C:\\none.txt", "C:\\x.txt", false));
  EXPECT_FALSE(tree_.Exists("C:\\x.txt"));
  // Names match case-insensitively, so SRC.TXT is the same file and the copy is refused.
  EXPECT_FALSE(kvo.FileCopy("C:\\src.txt", "C:\\SRC.TXT", false));  // onto itself
  EXPECT_EQ(tree_.ReadFile("C:\\src.txt"), "source");

  reset();
  EXPECT_FALSE(kvo.FileMove("C:\\src.txt", "C:\\old.txt", true));  // refused: source stays
  EXPECT_EQ(tree_.ReadFile("C:\\src.txt"), "source");
  EXPECT_EQ(tree_.ReadFile("C:\\old.txt"), "old");
  EXPECT_FALSE(kvo.FileMove("C:\\src.txt", "C:\\src.txt", false));
  EXPECT_EQ(tree_.ReadFile("C:\\src.txt"), "source");
  // A move into a missing folder fails and leaves the source in place.
  EXPECT_FALSE(kvo.FileMove("C:\\src.txt", "C:\\no folder\\a.txt", false));
  EXPECT_TRUE(tree_.Exists("C:\\src.txt"));
  // With false, the move replaces the existing target and removes the source.
  EXPECT_TRUE(kvo.FileMove("C:\\src.txt", "C:\\old.txt", false));
  EXPECT_FALSE(tree_.Exists("C:\\src.txt"));
  EXPECT_EQ(tree_.ReadFile("C:\\old.txt"), "source");

  // No temporary copy is left behind.
  for (const auto& entry : fs::directory_iterator(tree_.Host("C:\\"))) {
    // Leftover temporaries are recognised by ".copy-" in their names.
    EXPECT_EQ(entry.path().filename().string().find(".copy-"), std::string::npos);
  }
}

TEST_F(KvoFunctionFilesTest, DeleteWithWildcardsAndDirectories) {
  Kvo_Function kvo = Make();
  for (const char* name : {"C:\\t\\a.tmp", "C:\\t\\b.TMP", "C:\\t\\c.txt"})
    tree_.WriteFile(name, "");
  // The wildcard matches case-insensitively, so b.TMP is removed too. A false result is reserved
  // for the case where nothing matches.
  EXPECT_TRUE(kvo.FileDelete("C:\\t\\*.tmp"));
  EXPECT_FALSE(tree_.Exists("C:\\t\\a.tmp"));
  EXPECT_FALSE(tree_.Exists("C:\\t\\b.TMP"));
  EXPECT_FALSE(kvo.FileDelete("C:\\t\\*.tmp"));  // nothing matches
  // FileDelete does not remove a folder.
  EXPECT_FALSE(kvo.FileDelete("C:\\t"));
  EXPECT_TRUE(kvo.FileDelete("C:\\t\\C.TXT"));
  EXPECT_FALSE(kvo.FileDelete("C:\\t\\c.txt"));

  EXPECT_FALSE(kvo.DirMake("C:\\t"));     // exists
  EXPECT_FALSE(kvo.DirMake("C:\\x\\y"));  // parent missing
  EXPECT_TRUE(kvo.DirMake("C:\\t\\sub"));
  // DirMake_Auto creates each missing level. Case-insensitive matching treats C:\\X\\Y as the
  // existing folder.
  EXPECT_TRUE(kvo.DirMake_Auto("C:\\x\\y\\z"));
  EXPECT_TRUE(kvo.DirMake_Auto("C:\\X\\Y"));  // exists already
  EXPECT_FALSE(kvo.DirMake_Auto("Q:\\x"));
  EXPECT_FALSE(kvo.DirDelete("C:\\x\\y"));  // not empty
  EXPECT_TRUE(kvo.DirDelete("C:\\x\\y\\z"));
  EXPECT_FALSE(kvo.DirDelete("C:\\x\\y\\z"));
}

TEST_F(KvoFunctionFilesTest, CurrentDirectoryInWindowsForm) {
  Kvo_Function kvo = Make();
  const fs::path before = fs::current_path();
  fs::create_directories(tree_.Host("C:\\") + "/Work Dir");
  // SetCurrentDir gives 1 on success and 0 on failure and matches folders case-insensitively.
  // GetCurrentDir returns the on-disk case in Windows form.
  EXPECT_EQ(kvo.SetCurrentDir("C:\\work dir"), 1);
  EXPECT_EQ(kvo.GetCurrentDir(), "C:\\Work Dir");
  EXPECT_EQ(kvo.SetCurrentDir("C:\\none"), 0);
  // Restores the process's working directory so later tests start where they expect.
  fs::current_path(before);
}

TEST_F(KvoFunctionFilesTest, OpenExeStartsTheOpenerWithoutAShell) {
  const std::string record = tree_.root() + "/opened.txt";
  const std::string opener = tree_.root() + "/opener.sh";
  // "Z:" joined with a host path writes that host file. The script writes its first argument to a
  // .part file and then renames it, so the record appears only when complete.
  tree_.WriteFile("Z:" + opener, "#!/bin/sh\nprintf '%s' \"$1\" > " + record + ".part && mv " +
                                     record + ".part " + record + "\n");
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  Kvo_Function kvo = Make(opener);
  // The name holds a space, a semicolon and a command substitution. If a shell parsed it, a file
  // named pwned would appear.
  const std::string name = "C:\\a b;$(touch pwned).txt";
  tree_.WriteFile(name, "x");
  kvo.FileOpenEXE(name);
  // The opener runs independently, so the test polls up to 100 × 50 ms = 5 s for its record.
  for (int i = 0; i < 100 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(record));
  // The opener received the file's host path as one argument.
  EXPECT_EQ(tree_.ReadFile("Z:" + record), tree_.Host(name));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(tree_.root() + "/pwned"));
}

}  // namespace
}  // namespace util
