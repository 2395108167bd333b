#pragma once

#include <memory>
#include <string>

#include "config/paths.h"
#include "config/settings.h"
#include "database/run_lock.h"
#include "database/store.h"
#include "platform/clock.h"
#include "platform/drive_map.h"
#include "report/error_reporter.h"
#include "report/phase_timings.h"
#include "startup/dry_run_copy.h"
#include "ui/run_options.h"
#include "ui/ui.h"
#include "update/run_context.h"

namespace startup {

// The program's wiring: what main() makes and the start-up sequence fills in. It is passed no lower
// than the sequence; every component below receives the small context it needs.
struct Program {
  platform::DriveMap drives;
  platform::Clock* clock = nullptr;
  ui::Ui* ui = nullptr;
  report::ErrorReporter* errors = nullptr;
  ui::RunOptions options;
  update::UpdateOptions update_options;

  std::string program_name = "약품자료갱신";
  std::string program_folder;   // Windows form of the executable's folder, e.g. C:\Tarnexa\SUBPRG
  std::string system_ini_path;  // "C:\Tarnexa\\TX6SYS.INI", set by Main

  config::Settings settings;
  config::Paths paths;  // made from the settings once they are loaded
  // Keeps other runs off the pharmacy's data until the program ends (declared before the store,
  // so the store closes first).
  std::unique_ptr<database::RunLock> run_lock;
  // The copies a dry run works on (declared before the store, so the store closes first).
  std::unique_ptr<DryRunCopy> dry_run_copy;
  std::unique_ptr<database::Store> store;
  // The wait-message window while start-up shows it (filled by Main); every way out of start-up
  // resets it to unload the window.
  std::unique_ptr<ui::WaitWindow> wait_window;

  // What the update run changed, and how long its phases took.
  update::RunSummary summary;
  report::PhaseTimings timings;

  std::string Host(const std::string& windows_path) const { return drives.ToHost(windows_path); }
};

}  // namespace startup
