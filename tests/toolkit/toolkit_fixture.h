#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "report/error_reporter.h"
#include "support/fake_ui.h"
#include "support/suite_tree.h"

namespace toolkit_test {

// Records the failures reported to it.
class RecordingReporter : public report::ErrorReporter {
 public:
  bool Log(const std::string& tag, const report::Failure& failure) override {
    tags.push_back(tag);
    descriptions.push_back(failure.description);
    return true;
  }
  void ShowUnrecorded() override {}
  std::vector<std::string> tags;
  std::vector<std::string> descriptions;
};

// A new SQLite file at a Windows path of the tree, with `sql` run on it (statements split at ";").
std::unique_ptr<db::Database> MakeSqlite(testing_support::SuiteTree& tree,
                                         const std::string& windows_path, const std::string& sql);

// Runs statements separated by ";" and fails the test on the first that fails.
void RunAll(db::Database& database, const std::string& sql);

}  // namespace toolkit_test
