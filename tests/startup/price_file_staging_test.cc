#include "startup/price_file_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "startup_fixture.h"

namespace {

using startup::StagePriceFile;
using startup::StagingResult;

const char kDelivered[] = "C:\\Tarnexa\\SUBPRG\\심평원약.MDB";

using startup_test::FixtureBytes;

// A delivered price list, and the one staged by an earlier run.
const std::string& NewPrices() {
  static const std::string bytes = FixtureBytes("price-small.MDB");
  return bytes;
}
const std::string& Previous() {
  static const std::string bytes = FixtureBytes("price-empty.MDB");
  return bytes;
}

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
  tree.WriteFile(f + "심평원약.MDB", Previous());
  tree.WriteFile(f + "심평원약230101120000.MDB", "old backup");
  std::ofstream(LowerCaseHost(tree, f)) << "lower case";
  tree.WriteFile(f + "심평원약.dbf", "claims data");
  tree.WriteFile(f + "other.MDB", "other");
}

TEST(PriceFileStagingTest, OnDriveCTheDeliveredFileIsMovedByRename) {
  startup_test::Suite s;
  const std::string f = "C:\\Tarnexa\\DB\\";
  FillFolder(s.tree, f);
  s.tree.WriteFile(kDelivered, NewPrices());
  ino_t delivered = Inode(s.tree.Host(kDelivered));

  EXPECT_EQ(s.Stage(f), StagingResult::kStaged);

  EXPECT_FALSE(s.tree.Exists(kDelivered));
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.MDB"), NewPrices());
  EXPECT_EQ(Inode(s.tree.Host(f + "심평원약.MDB")), delivered);
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약240305140509.MDB"), Previous());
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
  const std::string& prices = NewPrices();
  s.tree.WriteFile(kDelivered, prices);
  ASSERT_EQ(chmod(s.tree.Host(kDelivered).c_str(), 0644), 0);

  EXPECT_EQ(s.Stage(f), StagingResult::kStaged);

  EXPECT_FALSE(s.tree.Exists(kDelivered));
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.MDB"), prices);
  struct stat staged {};
  ASSERT_EQ(stat(s.tree.Host(f + "심평원약.MDB").c_str(), &staged), 0);
  EXPECT_EQ(staged.st_mode & 07777, 0644u) << "the copy keeps the delivered file's mode";
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약240305140509.MDB"), Previous());
  EXPECT_FALSE(std::filesystem::exists(LowerCaseHost(s.tree, f)));
  EXPECT_FALSE(s.tree.Exists(f + "심평원약230101120000.MDB"));
}

TEST(PriceFileStagingTest, WithoutDeliveredFileNothingIsTouched) {
  startup_test::Suite s;
  FillFolder(s.tree, "C:\\Tarnexa\\DB\\");
  auto before = s.Snapshot();
  EXPECT_EQ(s.Stage("C:\\Tarnexa\\DB\\"), StagingResult::kNoDeliveredFile);
  EXPECT_EQ(s.Snapshot(), before);
}

// A folder that is missing, not a folder, or on an unmapped drive: the operation fails, reported as
// a failure, and the delivered file stays where it was.
TEST(PriceFileStagingTest, UnusableFolderFailsWithoutLosingTheDeliveredFile) {
  for (const std::string f : {"C:\\Tarnexa\\NoSuch\\", "Q:\\EDI\\", "C:\\Tarnexa\\FILE\\"}) {
    SCOPED_TRACE(f);
    startup_test::Suite s;
    s.tree.WriteFile("C:\\Tarnexa\\FILE", "a file, not a folder");
    s.tree.WriteFile(kDelivered, NewPrices());
    EXPECT_EQ(s.Stage(f), StagingResult::kFailed);
    EXPECT_EQ(s.tree.ReadFile(kDelivered), NewPrices());
  }
}

TEST(PriceFileStagingTest, FolderThatIsTheProgramFolderKeepsTheFile) {
  startup_test::Suite s;
  s.tree.WriteFile(kDelivered, NewPrices());
  EXPECT_EQ(s.Stage("C:\\Tarnexa\\SUBPRG\\"), StagingResult::kStaged);
  EXPECT_EQ(s.tree.ReadFile(kDelivered), NewPrices());
}

// A delivered file that is not a price list, or a damaged one, is checked before it is staged:
// refused with what is wrong, moved aside under a name no run takes up, never staged; the staged
// list of the earlier run and every other file stay as they were.
TEST(PriceFileStagingTest, AFileThatIsNoPriceListIsSetAsideNotStaged) {
  const struct {
    const char* name;
    std::string bytes;
    const char* problem;  // a part of the problem told
  } cases[] = {
      {"text", "코드,약품명\r\n641900010,아세트아미노펜\r\n", "약가파일로 열 수 없습니다"},
      {"zip", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + std::string(4000, 'z'),
       "약가파일로 열 수 없습니다"},
      {"empty", "", "약가파일로 열 수 없습니다"},
      {"another Access database", FixtureBytes("real-jet3-northwind.mdb"),
       "DBF심평원약 표가 없습니다"},
      {"usage map damaged", FixtureBytes("price-badmap.MDB"), "map of its data pages"},
      {"code stored as binary", FixtureBytes("price-binarycode.MDB"), "코드(BLOB, 문자가"},
      {"price table a recursive view", FixtureBytes("price-view.MDB"),
       "DBF심평원약은 표가 아니라 뷰"},
  };
  const std::string f = "C:\\Tarnexa\\DB\\";
  const std::string aside = f + "심평원약.MDB.거부됨-240305140509";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startup_test::Suite s;
    FillFolder(s.tree, f);
    s.tree.WriteFile(kDelivered, c.bytes);
    auto before = s.Snapshot();
    startup::StagingRefusal refusal;
    ASSERT_EQ(s.Stage(f, nullptr, &refusal), StagingResult::kRefused);
    EXPECT_NE(refusal.problem.find(c.problem), std::string::npos) << refusal.problem;
    EXPECT_EQ(refusal.set_aside, aside);
    EXPECT_EQ(s.tree.ReadFile(aside), c.bytes);
    EXPECT_FALSE(s.tree.Exists(kDelivered));
    auto after = s.Snapshot();
    after.erase(s.tree.Host(aside));
    before.erase(s.tree.Host(kDelivered));
    EXPECT_EQ(after, before) << "only the refused file moved";
    const std::string text = startup::RefusalText(refusal);
    EXPECT_EQ(text.rfind(std::string(kDelivered) + " (" + s.tree.Host(kDelivered) + ")\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find(aside), std::string::npos);
    EXPECT_NE(text.find("다시 내려받아 주십시오"), std::string::npos);
    EXPECT_NE(text.find("자료는 바뀌지 않았습니다"), std::string::npos);
  }
}

// A staged file that a run would take up is checked too, so that a damaged one does not make every
// later run fail alike: it is set aside, and the run after that finds no file to take up.
TEST(PriceFileStagingTest, AStagedFileThatIsNoPriceListIsSetAsideToo) {
  startup_test::Suite s;
  const std::string f = "C:\\Tarnexa\\DB\\";
  s.tree.WriteFile(f + "심평원약.MDB", FixtureBytes("price-badmap.MDB"));
  startup::StagingRefusal refusal;
  ASSERT_EQ(s.Stage(f, nullptr, &refusal), StagingResult::kRefused);
  EXPECT_EQ(refusal.file, f + "심평원약.MDB (" + s.tree.Host(f + "심평원약.MDB") + ")");
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.MDB.거부됨-240305140509"),
            FixtureBytes("price-badmap.MDB"));
  EXPECT_FALSE(s.tree.Exists(f + "심평원약.MDB"));
  EXPECT_EQ(s.Stage(f), StagingResult::kNoDeliveredFile);
  // A second refusal within the same second keeps the first one's file.
  s.tree.WriteFile(kDelivered, "not a price list");
  ASSERT_EQ(s.Stage(f, nullptr, &refusal), StagingResult::kRefused);
  EXPECT_EQ(refusal.set_aside, f + "심평원약.MDB.거부됨-240305140509-1");
  EXPECT_EQ(s.tree.ReadFile(f + "심평원약.MDB.거부됨-240305140509"),
            FixtureBytes("price-badmap.MDB"));
}

// A file the system will not read is told as unreadable with the system's reason, never as
// missing, and stays where it is (the cure may be its rights); so does a folder or a FIFO in its
// place. Nothing is staged or moved.
TEST(PriceFileStagingTest, AFileWithoutRightsOrOfAnotherKindIsRefusedWhereItIs) {
  const struct {
    const char* name;
    std::function<void(startup_test::Suite&)> deliver;
    const char* problem;
  } cases[] = {
      {"folder",
       [](startup_test::Suite& s) { s.tree.WriteFile(std::string(kDelivered) + "\\inside", "x"); },
       "일반 파일이 아닙니다"},
      {"FIFO",
       [](startup_test::Suite& s) { ASSERT_EQ(mkfifo(s.tree.Host(kDelivered).c_str(), 0644), 0); },
       "일반 파일이 아닙니다"},
      {"no right to read",
       [](startup_test::Suite& s) {
         s.tree.WriteFile(kDelivered, NewPrices());
         ASSERT_EQ(chmod(s.tree.Host(kDelivered).c_str(), 0), 0);
       },
       "약가파일을 읽을 수 없습니다: Permission denied (오류 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (geteuid() == 0 && std::string(c.name) == "no right to read") continue;  // root reads all
    startup_test::Suite s;
    FillFolder(s.tree, "C:\\Tarnexa\\DB\\");
    c.deliver(s);
    auto before = s.Snapshot();
    startup::StagingRefusal refusal;
    ASSERT_EQ(s.Stage("C:\\Tarnexa\\DB\\", nullptr, &refusal), StagingResult::kRefused);
    EXPECT_NE(refusal.problem.find(c.problem), std::string::npos) << refusal.problem;
    EXPECT_TRUE(refusal.set_aside.empty());
    EXPECT_EQ(s.Snapshot(), before);
    EXPECT_NE(startup::RefusalText(refusal).find("권한을 확인하거나"), std::string::npos);
  }
}

}  // namespace
