/*
 * Gives each test a throwaway file tree under the system temp folder, where each drive letter maps
 * to a drive_<letter> folder. Windows paths are turned into host paths through that DriveMap for
 * writing, reading, checking and copying fixtures. The destructor removes the whole tree.
 */
#include "suite_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

std::string FixturePath(const std::string& name) {
  return std::string(TX_FIXTURES_DIR) + "/" + name;
}

SuiteTree::SuiteTree() {
  std::string pattern = (fs::temp_directory_path() / "tx-suite-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the folder, so tests running side by side
  // each get their own root.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  AddDrive('C');
}

SuiteTree::~SuiteTree() {
  std::error_code ec;
  // Give back rights a test may have taken away so that the tree can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Owner rights are added back on every entry before remove_all. All calls report into ec
    // instead of throwing, so cleanup never throws out of the destructor.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

std::string SuiteTree::AddDrive(char letter) {
  // The folder name is lower-case and the map key upper-case, so AddDrive('d') and AddDrive('D')
  // both map D to drive_d.
  std::string folder = root_ + "/drive_" + static_cast<char>(std::tolower(letter));
  fs::create_directories(folder);
  drives_.Map(static_cast<char>(std::toupper(letter)), folder);
  return folder;
}

void SuiteTree::WriteFile(const std::string& windows_path, const std::string& bytes) {
  fs::path host = Host(windows_path);
  fs::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + host.string());
}

std::string SuiteTree::ReadFile(const std::string& windows_path) const {
  std::ifstream in(Host(windows_path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SuiteTree::Exists(const std::string& windows_path) const {
  std::string host = Host(windows_path);
  // An empty host path counts as not existing.
  return !host.empty() && fs::exists(host);
}

void SuiteTree::CopyFixture(const std::string& fixture_name, const std::string& windows_path) {
  fs::path host = Host(windows_path);
  fs::create_directories(host.parent_path());
  fs::copy_file(FixturePath(fixture_name), host, fs::copy_options::overwrite_existing);
  // Adds owner read and write rights, so a fixture stored read-only can still be changed and
  // removed by the test.
  fs::permissions(host, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace testing_support
