/*
 * Checks that ProgramFolder gives the Windows form of an executable folder on the suite tree's C
 * drive, down to the bare drive root, and falls back to kSuiteProgramFolder for any other host
 * folder, even the same folder on a second drive.
 */
#include "app/program_folder.h"

#include <gtest/gtest.h>

#include "support/suite_tree.h"

namespace app {
namespace {

TEST(ProgramFolderTest, InstalledProgramUsesTheSuiteFolder) {
  testing_support::SuiteTree tree;
  const std::string c = tree.drives().Root('C');
  const std::string d = tree.AddDrive('D');
  struct Case {
    std::string executable_folder, program_folder;
  } cases[] = {
      {c + "/Tarnexa/SUBPRG", "C:\\Tarnexa\\SUBPRG"},
      {c + "/Other/Place", "C:\\Other\\Place"},
      {c, "C:\\"},
      {"/usr/bin", kSuiteProgramFolder},
      {"/opt/tarnexa/bin", kSuiteProgramFolder},
      {d + "/Tarnexa/SUBPRG", kSuiteProgramFolder},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ProgramFolder(tree.drives(), k.executable_folder), k.program_folder)
        << k.executable_folder;
  }
}

}  // namespace
}  // namespace app
