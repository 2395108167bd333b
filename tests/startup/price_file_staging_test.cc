#include "startup/price_file_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "startup_fixture.h"

namespace {

using startup::StagePriceFile;
using startup::StagingResult;

const char kDelivered[] = "C:\\Tarnexa\\SUBPRG\\심평원약.MDB";

ino_t Inode(const std::string& host) {
  struct stat st {};
  stat(host.c_str(), &st);
  return st.st_ino;
}

// Host path of "심평원약.mdb" in folder `f`, beside the exact name: the case-insensitive mapping of
// Windows paths would find "심평원약.MDB" instead.
std::string LowerCaseHost(testing_support::SuiteTree& tree, const std::string& f) {
  std::string exact = tree.Host(f + "심평원약.MDB");
  return exact.substr(0, exact.size() - 3) + "mdb";
}

// Leftovers of earlier runs and the previous file, in folder `f` (with its trailing "\").
void FillFolder(testing_support::SuiteTree& tree, const std::string& f) {
  tree.WriteFile(f + "심평원약.MDB", "previous");
  tree.WriteFile(f + "심평원약230101120000.MDB", "old backup");
  std::ofstream(LowerCaseHost(tree, f)) << "lower case";
  tree.WriteFile(f + "심평원약.dbf", "claims data");
  tree.WriteFile(f + "other.MDB", "other");
}

TEST(PriceFileStagingTest, OnDriveCTheDeliveredFileIsMovedByRename) {
  startup_test::Suite s;
  const std::string f = "C:\\Tarnexa\\DB\\";
  FillFolder(s.tree, f);
  s.tree.WriteFile(kDelivered, "new prices");
  ino_t delivered = Inode(s.tree.Host(kDelivered));

  EXPECT_EQ(s.Stage(f), StagingResult::kStaged);

  EXPECT_FALSE(s.tree.Exists(kDelivered));
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.MDB"), "new prices");
  EXPECT_EQ(Inode(s.tree.Host(f + "심평원약.MDB")), delivered);
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약240305140509.MDB"), "previous");
  EXPECT_FALSE(s.tree.Exists(f + "심평원약230101120000.MDB"));
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.dbf"), "claims data");
  EXPECT_EQ(s.tree.ReadFile(f + "other.MDB"), "other");
  // Only the exact name is spared: the lower-case file is gone too.
  EXPECT_FALSE(std::filesystem::exists(LowerCaseHost(s.tree, f)));
  EXPECT_EQ(s.Snapshot().size(), 9u) << "drive_c, Tarnexa, SUBPRG, .keep, DB and four files";
}

TEST(PriceFileStagingTest, OnAnotherDriveTheDeliveredFileIsCopiedThenRemoved) {
  startup_test::Suite s;
  s.tree.AddDrive('D');
  s.program.drives = s.tree.drives();
  const std::string f = "D:\\EDI\\";
  FillFolder(s.tree, f);
  std::string prices(300000, 'p');
  s.tree.WriteFile(kDelivered, prices);
  ASSERT_EQ(chmod(s.tree.Host(kDelivered).c_str(), 0644), 0);

  EXPECT_EQ(s.Stage(f), StagingResult::kStaged);

  EXPECT_FALSE(s.tree.Exists(kDelivered));
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.MDB"), prices);
  struct stat staged {};
  ASSERT_EQ(stat(s.tree.Host(f + "심평원약.MDB").c_str(), &staged), 0);
  EXPECT_EQ(staged.st_mode & 07777, 0644u) << "the copy keeps the delivered file's mode";
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약240305140509.MDB"), "previous");
  EXPECT_FALSE(std::filesystem::exists(LowerCaseHost(s.tree, f)));
  EXPECT_FALSE(s.tree.Exists(f + "심평원약230101120000.MDB"));
}

TEST(PriceFileStagingTest, WithoutDeliveredFileNothingIsTouched) {
  for (bool folder_instead_of_file : {false, true}) {
    startup_test::Suite s;
    FillFolder(s.tree, "C:\\Tarnexa\\DB\\");
    if (folder_instead_of_file) s.tree.WriteFile(std::string(kDelivered) + "\\inside", "x");
    auto before = s.Snapshot();
    EXPECT_EQ(s.Stage("C:\\Tarnexa\\DB\\"), StagingResult::kNoDeliveredFile);
    EXPECT_EQ(s.Snapshot(), before);
  }
}

// A folder that is missing, not a folder, or on an unmapped drive: the operation fails, reported as
// a failure, and the delivered file stays where it was.
TEST(PriceFileStagingTest, UnusableFolderFailsWithoutLosingTheDeliveredFile) {
  for (const std::string f : {"C:\\Tarnexa\\NoSuch\\", "Q:\\EDI\\", "C:\\Tarnexa\\FILE\\"}) {
    SCOPED_TRACE(f);
    startup_test::Suite s;
    s.tree.WriteFile("C:\\Tarnexa\\FILE", "a file, not a folder");
    s.tree.WriteFile(kDelivered, "new prices");
    EXPECT_EQ(s.Stage(f), StagingResult::kFailed);
    EXPECT_EQ(s.tree.ReadFile(kDelivered), "new prices");
  }
}

TEST(PriceFileStagingTest, FolderThatIsTheProgramFolderKeepsTheFile) {
  startup_test::Suite s;
  s.tree.WriteFile(kDelivered, "new prices");
  EXPECT_EQ(s.Stage("C:\\Tarnexa\\SUBPRG\\"), StagingResult::kStaged);
  EXPECT_EQ(s.tree.ReadFile(kDelivered), "new prices");
}

}  // namespace
