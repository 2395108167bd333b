#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/setting_config.h"
#include "platform/clock.h"
#include "report/error_log.h"
#include "report/program_end.h"
#include "startup/main_sequence.h"
#include "startup/price_file_staging.h"
#include "startup/program.h"
#include "support/fake_ui.h"
#include "support/suite_tree.h"

namespace startup_test {

// The bytes of a fixture: staging takes only a file that is a price list.
inline std::string FixtureBytes(const std::string& name) {
  std::ifstream in(testing_support::FixturePath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A clock that always tells 2024-03-05 14:05:09 and records pauses instead of sleeping.
class FixedClock : public platform::Clock {
 public:
  std::tm Now() const override {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
  }
  void SleepMs(int milliseconds) override { pauses.push_back(milliseconds); }
  std::vector<int> pauses;
};

// A suite tree with the program in C:\Tarnexa\SUBPRG and a program wired to it.
struct Suite {
  Suite() {
    tree.WriteFile("C:\\Tarnexa\\SUBPRG\\.keep", "");
    program.drives = tree.drives();
    program.clock = &clock;
    program.ui = &ui;
    program.program_folder = "C:\\Tarnexa\\SUBPRG";
    // Tests of one binary may run side by side: each holds a lock of its own.
    static std::atomic<int> counter{0};
    program.program_name =
        "약품자료갱신-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    program.errors = &errors;
    program.system_ini_path = "C:\\Tarnexa\\\\TX6SYS.INI";
  }

  // Runs the start-up and the update as the program's main() does; the program's end never
  // escapes it.
  int Main() {
    try {
      return startup::Main(program);
    } catch (const report::ProgramEnd& end) {
      ADD_FAILURE() << "ProgramEnd escaped Main";
      return end.status;
    }
  }

  void LoadSettings() {
    config::Setting_Config(program.Host(program.system_ini_path), program.program_folder,
                           program.settings, errors);
  }

  // Stages the delivered file into `folder` (Windows form, ending with a backslash).
  startup::StagingResult Stage(const std::string& folder, report::Failure* failure = nullptr,
                               startup::StagingRefusal* refusal = nullptr) {
    report::Failure ignored;
    startup::StagingRefusal ignored_refusal;
    std::string update_folder = folder;
    if (!update_folder.empty() && update_folder.back() == '\\') update_folder.pop_back();
    return startup::StagePriceFile(
        startup::StagingPlace{program.drives, clock, program.program_folder, update_folder},
        failure != nullptr ? failure : &ignored, refusal != nullptr ? refusal : &ignored_refusal);
  }

  // Every file of the tree with its bytes (folders as empty entries), for before/after checks.
  std::map<std::string, std::string> Snapshot() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
      std::string key = entry.path().string();
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[key] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        files[key] = "dir";
      }
    }
    return files;
  }

  testing_support::SuiteTree tree;
  FixedClock clock;
  testing_support::FakeUi ui;
  report::ErrorLog errors{tree.Host("C:\\Tarnexa\\SUBPRG\\Error.LOG"), &ui, &clock};
  startup::Program program;
};

}  // namespace startup_test
