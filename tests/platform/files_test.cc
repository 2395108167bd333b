/*
 * Tests for the file helpers: wildcard listing, the existence check, a copy that never replaces, a
 * file's SHA-256 and the program's folder. Scratch folders come from a SuiteTree. Host paths are
 * written directly where the drive map would fold names that differ only in case. The copy runs in
 * a forked child, so a copy that never returns shows up as a timeout instead of hanging the test
 * binary.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/file_digest.h"
#include "support/suite_tree.h"

namespace platform {
namespace {

using Names = std::vector<std::string>;

// Patterns match whole names and ignore case. "?" takes exactly one character, and a Korean
// syllable counts as one. "*.*" also matches names without a dot. Folders are never listed, so the
// nine files give 9 even though the folder 심평원약dir.MDB matches "심평원약*.MDB". The lists are compared
// in order, so the order of the results matters too.
TEST(FilesTest, ListFilesMatchesWindowsWildcards) {
  testing_support::SuiteTree tree;
  const std::string edi = tree.root() + "/EDI";
  std::filesystem::create_directories(edi + "/심평원약dir.MDB");
  // Host paths: the drive map would fold "심평원약.mdb" onto the existing "심평원약.MDB".
  for (const char* name : {"심평원약.MDB", "심평원약.mdb", "심평원약240101120000.MDB", "심평원약",
                           "심평원약.MDB.bak", "평원약.MDB", "a.txt", "ab.txt", "abc.txt"}) {
    std::ofstream(edi + "/" + name) << "x";
  }

  EXPECT_EQ(ListFiles(edi, "심평원약*.MDB"),
            (Names{"심평원약.MDB", "심평원약.mdb", "심평원약240101120000.MDB"}));
  EXPECT_EQ(ListFiles(edi, "?.TXT"), (Names{"a.txt"}));
  EXPECT_EQ(ListFiles(edi, "a?*.txt"), (Names{"ab.txt", "abc.txt"}));
  EXPECT_EQ(ListFiles(edi, "?평원약.MDB"), (Names{"심평원약.MDB", "심평원약.mdb"}));
  EXPECT_EQ(ListFiles(edi, "*.*").size(), 9u);
  EXPECT_EQ(ListFiles(edi + "/missing", "*"), Names{});
}

// A folder reports false, just like a missing file.
TEST(FilesTest, FileExistsOnlyForReadableFiles) {
  testing_support::SuiteTree tree;
  tree.WriteFile("C:\\a.MDB", "x");
  EXPECT_TRUE(FileExists(tree.Host("C:\\a.MDB")));
  EXPECT_FALSE(FileExists(tree.Host("C:\\b.MDB")));
  EXPECT_FALSE(FileExists(tree.root()));
}

// The copy's errno, from a child process killed when it takes longer than 10 s; -1 then.
int CopyInChild(const std::string& from, const std::string& to) {
  pid_t child = fork();
  if (child == 0) _exit(CopyFileNoReplace(from, to));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FIFO and a link to a device are refused with EINVAL instead of blocking or reading forever.
// The empty source name makes the path the folder itself. An existing target gives EEXIST.
// Afterwards the full 200000 bytes must match, and only the two expected files may remain, so no
// failed case leaves a partial or temporary file.
TEST(FilesTest, CopyTakesOnlyARegularFileAndLeavesNothingOnFailure) {
  testing_support::SuiteTree tree;
  const std::string from = tree.root() + "/from", to = tree.root() + "/to";
  std::filesystem::create_directories(from);
  std::filesystem::create_directories(to);
  const std::string content(200000, 'x');
  std::ofstream(from + "/심평원약.MDB") << content;
  std::ofstream(to + "/있음.MDB") << "old";
  ASSERT_EQ(mkfifo((from + "/fifo.MDB").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", from + "/zero.MDB");
  const struct {
    const char* source;
    const char* target;
    int error;
  } cases[] = {
      {"fifo.MDB", "a.MDB", EINVAL},  // would wait for a writer
      {"zero.MDB", "b.MDB", EINVAL},  // a device: would never end
      {"", "c.MDB", EINVAL},          // a folder
      {"missing.MDB", "d.MDB", ENOENT},
      {"심평원약.MDB", "있음.MDB", EEXIST},
      {"심평원약.MDB", "심평원약.MDB", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyInChild(from + "/" + c.source, to + "/" + c.target), c.error) << c.source;
  }
  std::ifstream copied(to + "/심평원약.MDB");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), content);
  EXPECT_EQ(ListFiles(to, "*"), (Names{"심평원약.MDB", "있음.MDB"})) << "no temporary file left";
}

TEST(FilesTest, CopyStopsAtTheSizeFoundWhenItStarted) {
  testing_support::SuiteTree tree;
  // A /proc file is regular, reports size 0 and still reads: the copy takes the size found.
  ASSERT_EQ(CopyFileNoReplace("/proc/self/status", tree.root() + "/status.txt"), 0);
  EXPECT_EQ(std::filesystem::file_size(tree.root() + "/status.txt"), 0u);
}

// The standard's test vectors, one of them longer than a read; a folder is not read.
TEST(FilesTest, FileSha256) {
  testing_support::SuiteTree tree;
  const std::string file = tree.root() + "/f";
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [content, digest] : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    std::string hex;
    EXPECT_EQ(FileSha256(file, &hex), 0);
    EXPECT_EQ(hex, digest) << content.size() << " bytes";
  }
  std::string hex;
  // A folder is refused with EINVAL before any read, and a missing file reports ENOENT.
  EXPECT_EQ(FileSha256(tree.root(), &hex), EINVAL);
  EXPECT_EQ(FileSha256(tree.root() + "/missing", &hex), ENOENT);
}

// An absolute path is normalised by its text alone, so "/SUBPRG/../SUBPRG" folds without the
// folder having to exist. A relative path with a slash is resolved against the working directory.
// A bare name and nullptr both fall back to the folder of /proc/self/exe.
TEST(FilesTest, ProgramFolderKeepsTheInvokedPath) {
  std::string cwd = std::filesystem::current_path();
  EXPECT_EQ(ProgramFolder("/opt/tx/SUBPRG/../SUBPRG/약품자료갱신"), "/opt/tx/SUBPRG");
  EXPECT_EQ(ProgramFolder("./bin/약품자료갱신"), cwd + "/bin");
  EXPECT_EQ(ProgramFolder("/약품자료갱신"), "/");
  std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(ProgramFolder("약품자료갱신"), self);
  EXPECT_EQ(ProgramFolder(nullptr), self);
}

}  // namespace
}  // namespace platform
