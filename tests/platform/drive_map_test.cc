/*
 * Tests for DriveMap, which turns Windows drive paths into host paths and back and names host
 * folders in messages. ToHost is checked on a real SuiteTree, so that matching against folders
 * that exist on disk can be seen. ToWindows and Root are checked on a map built by hand,
 * FromEnvironment on environment variables and their fallbacks, and NameFolders on message texts.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/suite_tree.h"

namespace platform {
namespace {

// Each component is matched against existing folders, ignoring case, and an exact-case folder is
// preferred ("data" picks data, "Data" picks DATA). Components that do not exist keep the spelling
// given. Doubled separators collapse, and ".." never climbs above the drive root, so three of them
// from one level down still give c + "/etc".
TEST(DriveMapTest, MatchesComponentsIgnoringCase) {
  testing_support::SuiteTree tree;
  const std::string c = tree.drives().Root('C');
  std::filesystem::create_directories(c + "/Tarnexa/SubPrg");
  std::filesystem::create_directories(c + "/Tarnexa/DATA");
  std::filesystem::create_directories(c + "/Tarnexa/data");  // exact match wins over DATA
  tree.WriteFile("C:\\Tarnexa\\TX6SYS.INI", "");
  const DriveMap& drives = tree.drives();

  // An empty host means the path could not be mapped: an unmapped drive (D:), a UNC path or a
  // relative path. Z: maps to the host root "/" without being set up.
  struct Case {
    const char* windows;
    std::string host;
  } cases[] = {
      {"C:\\Tarnexa\\\\TX6SYS.INI", c + "/Tarnexa/TX6SYS.INI"},
      {"c:/TARNEXA/tx6sys.ini", c + "/Tarnexa/TX6SYS.INI"},
      {"C:\\tarnexa\\subprg\\심평원약.MDB", c + "/Tarnexa/SubPrg/심평원약.MDB"},
      {"C:\\Tarnexa\\data\\x", c + "/Tarnexa/data/x"},
      {"C:\\Tarnexa\\Data\\x", c + "/Tarnexa/DATA/x"},
      {"C:\\New\\Folder\\File.txt", c + "/New/Folder/File.txt"},
      {"C:\\Tarnexa\\..\\..\\..\\etc", c + "/etc"},
      {"C:\\", c},
      {"C:", c},
      {"Z:\\usr\\bin", "/usr/bin"},
      {"D:\\x", ""},
      {"\\\\server\\share", ""},
      {"Tarnexa\\x", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(drives.ToHost(k.windows), k.host) << k.windows;
}

// The drive chosen is the one whose root is the longest prefix ending at a component boundary.
// "/srv/pharmacy/backup/2024" fits both roots, and D: wins as the longer one. "/srv/pharmacyX/a"
// shares characters with C:'s root but not a whole component, so it falls to Z:. Roots lose a
// trailing slash, and drive letters are taken in either case.
TEST(DriveMapTest, ToWindowsPicksLongestRootElseZ) {
  DriveMap drives;
  drives.Map('C', "/srv/pharmacy/");
  drives.Map('d', "/srv/pharmacy/backup");
  EXPECT_EQ(drives.ToWindows("/srv/pharmacy/Tarnexa/SUBPRG"), "C:\\Tarnexa\\SUBPRG");
  EXPECT_EQ(drives.ToWindows("/srv/pharmacy"), "C:\\");
  EXPECT_EQ(drives.ToWindows("/srv/pharmacy/backup/2024"), "D:\\2024");
  EXPECT_EQ(drives.ToWindows("/srv/pharmacyX/a"), "Z:\\srv\\pharmacyX\\a");
  EXPECT_EQ(drives.ToWindows("/opt/tx/"), "Z:\\opt\\tx");
  EXPECT_EQ(drives.ToWindows("/"), "Z:\\");
  EXPECT_EQ(drives.ToHost(drives.ToWindows("/opt/tx")), "/opt/tx");
  EXPECT_EQ(drives.Root('c'), "/srv/pharmacy");
  EXPECT_EQ(drives.Root('Z'), "/");
  EXPECT_EQ(drives.Root('E'), "");
}

// TARNEXA_DRIVE_<letter> gives a root with its trailing slash dropped. When C: has no variable,
// its root falls back to XDG_DATA_HOME plus the suffix shown, and without that to
// HOME/.local/share plus the same suffix.
TEST(DriveMapTest, FromEnvironment) {
  setenv("TARNEXA_DRIVE_C", "/tmp/tx-c", 1);
  setenv("TARNEXA_DRIVE_E", "/tmp/tx-e/", 1);
  DriveMap drives = DriveMap::FromEnvironment();
  EXPECT_EQ(drives.Root('C'), "/tmp/tx-c");
  EXPECT_EQ(drives.Root('E'), "/tmp/tx-e");
  EXPECT_EQ(drives.Root('D'), "");

  unsetenv("TARNEXA_DRIVE_C");
  unsetenv("TARNEXA_DRIVE_E");
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(DriveMap::FromEnvironment().Root('C'), "/tmp/xdg/tarnexa/drive_c");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/pharm", 1);
  EXPECT_EQ(DriveMap::FromEnvironment().Root('C'), "/home/pharm/.local/share/tarnexa/drive_c");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Messages name the folder on this computer beside each drive path, once, wherever the path ends.
TEST(DriveMapTest, NameFoldersAddsTheHostPathToEachDrivePath) {
  // A name is inserted only after a path on a mapped drive. The path ends before a trailing
  // period, a colon or a blank. A path already followed by its host name is left alone. "ABC:\\d"
  // is not a drive path, because the letter follows other letters. The bare root "C:\\" at the end
  // of the text is also left as it is.
  DriveMap drives;
  drives.Map('C', "/srv/pharmacy/drive_c");
  const std::string host = "/srv/pharmacy/drive_c/Tarnexa/SUBPRG/심평원약.MDB";
  const struct {
    std::string text, named;
  } cases[] = {
      {"C:\\Tarnexa\\SUBPRG\\심평원약.MDB 파일이 없습니다.",
       "C:\\Tarnexa\\SUBPRG\\심평원약.MDB (" + host + ") 파일이 없습니다."},
      {"없는 파일: C:\\Tarnexa\\SUBPRG\\심평원약.MDB.",
       "없는 파일: C:\\Tarnexa\\SUBPRG\\심평원약.MDB (" + host + ")."},
      {"C:\\Tarnexa\\DB\\datMain.mdb: Unrecognized database format",
       "C:\\Tarnexa\\DB\\datMain.mdb (/srv/pharmacy/drive_c/Tarnexa/DB/datMain.mdb): Unrecognized "
       "database format"},
      {"C:\\a -> C:\\b", "C:\\a (/srv/pharmacy/drive_c/a) -> C:\\b (/srv/pharmacy/drive_c/b)"},
      {"C:\\Tarnexa\\SUBPRG\\심평원약.MDB (" + host + ")",
       "C:\\Tarnexa\\SUBPRG\\심평원약.MDB (" + host + ")"},  // named already
      {"Q:\\EDI\\x.MDB", "Q:\\EDI\\x.MDB"},                  // no drive Q: here
      {"http://x/y, ABC:\\d, C:\\", "http://x/y, ABC:\\d, C:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(drives.NameFolders(c.text), c.named) << c.text;
}

}  // namespace
}  // namespace platform
