#pragma once

#include <string>

#include "config/paths.h"
#include "platform/drive_map.h"
#include "report/error_reporter.h"
#include "ui/ui.h"

namespace database {

// What the database procedures of start-up are handed: the paths, the drive map, the views, the
// error reporter and the wait window while one is up (may be null).
struct DatabaseContext {
  const config::Paths& paths;
  const platform::DriveMap& drives;
  ui::Ui& ui;
  report::ErrorReporter& errors;
  ui::WaitWindow* wait = nullptr;
  // A dry run: a server connection keeps every write in one transaction rolled back at its close.
  bool dry_run = false;
  // How long a file that another program holds locked is waited for at start-up, as a batch of the
  // run waits for it.
  int lock_wait_ms = 60000;

  std::string Host(const std::string& windows_path) const { return drives.ToHost(windows_path); }
};

}  // namespace database
