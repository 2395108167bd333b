#pragma once

#include <memory>
#include <string>

#include "config/settings.h"
#include "database/handles.h"
#include "platform/clock.h"
#include "platform/drive_map.h"
#include "startup/phase_timings.h"
#include "ui/ui.h"
#include "update/run_summary.h"

namespace startup {

// How the command line asks the program to answer and start.
struct RunOptions {
  enum class Answers { kAsk, kYes, kNo };
  Answers answers = Answers::kAsk;  // --yes / --no answer every Yes/No question
  bool full_update = false;         // --full ticks 전체약가갱신 as a click would
  bool start = false;               // --start presses start once the update window is ready
};

// Program-wide state: settings, paths, handles and views. Lives for the whole run.
struct Program {
  platform::DriveMap drives;
  platform::Clock* clock = nullptr;
  ui::Ui* ui = nullptr;
  RunOptions options;

  std::string program_name = "약품자료갱신";
  std::string program_folder;   // Windows form of the executable's folder, e.g. C:\Tarnexa\SUBPRG
  std::string system_ini_path;  // "C:\Tarnexa\\TX6SYS.INI", set by Main
  std::string maker_name;       // 20 characters, padded with blanks; set by Main

  config::Settings settings;
  database::Handles data;
  // The wait-message window while start-up shows it (filled by Main); a failure that ends the
  // program during start-up resets it to unload the window.
  std::unique_ptr<ui::WaitWindow> wait_window;

  // What the update run changed, and how long its phases took.
  update::RunSummary summary;
  PhaseTimings timings;

  std::string Host(const std::string& windows_path) const { return drives.ToHost(windows_path); }
};

}  // namespace startup
