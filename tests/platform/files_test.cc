#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "support/suite_tree.h"

namespace platform {
namespace {

using Names = std::vector<std::string>;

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

TEST(FilesTest, FileExistsOnlyForReadableFiles) {
  testing_support::SuiteTree tree;
  tree.WriteFile("C:\\a.MDB", "x");
  EXPECT_TRUE(FileExists(tree.Host("C:\\a.MDB")));
  EXPECT_FALSE(FileExists(tree.Host("C:\\b.MDB")));
  EXPECT_FALSE(FileExists(tree.root()));
}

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
