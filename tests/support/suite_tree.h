#pragma once

#include <string>

#include "platform/drive_map.h"

namespace testing_support {

// A temporary suite tree on the real file system: drive C: is a fresh folder, removed when the
// object dies. Other drives can be mapped to further folders inside it.
class SuiteTree {
 public:
  SuiteTree();
  ~SuiteTree();
  SuiteTree(const SuiteTree&) = delete;
  SuiteTree& operator=(const SuiteTree&) = delete;

  const std::string& root() const { return root_; }  // host folder that holds all drives
  platform::DriveMap& drives() { return drives_; }

  // Maps drive `letter` to a new folder inside the tree and returns its host path.
  std::string AddDrive(char letter);
  // Host path of a Windows path under the tree's drive map.
  std::string Host(const std::string& windows_path) const { return drives_.ToHost(windows_path); }
  // Writes a file (creating its folders) at a Windows path.
  void WriteFile(const std::string& windows_path, const std::string& bytes);
  std::string ReadFile(const std::string& windows_path) const;
  bool Exists(const std::string& windows_path) const;
  // Copies a fixture from tests/fixtures to a Windows path.
  void CopyFixture(const std::string& fixture_name, const std::string& windows_path);

 private:
  std::string root_;
  platform::DriveMap drives_;
};

std::string FixturePath(const std::string& name);

}  // namespace testing_support
