// tx-product: the pharmacy staff's look-up of one product (price in effect on a date, stock) and
// the saving of a corrected agency or raw-material price period, on the store the suite's
// settings name (embedded files or the server).
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/program_folder.h"
#include "config/paths.h"
#include "config/setting_config.h"
#include "database/record_store.h"
#include "platform/clock.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "report/error_log.h"
#include "report/program_end.h"
#include "staff/product_command.h"
#include "ui/console/console_ui.h"

int main(int argc, char** argv) {
  staff::ProductCommand command;
  std::string error;
  const staff::ParseOutcome parsed =
      staff::ParseProductCommand(std::vector<std::string>(argv + 1, argv + argc), &command, &error);
  if (parsed == staff::ParseOutcome::kUsage) {
    std::fprintf(stderr, "tx-product: %s\n\n%s", error.c_str(), staff::ProductUsage().c_str());
    return staff::kProductUsage;
  }
  if (parsed == staff::ParseOutcome::kBadValue) {
    std::fprintf(stderr, "tx-product: %s (아무것도 바꾸지 않았습니다)\n", error.c_str());
    return staff::kProductFailed;
  }
  if (command.action == staff::ProductCommand::Action::kHelp) {
    std::fputs(staff::ProductUsage().c_str(), stdout);
    return staff::kProductDone;
  }
  if (command.action == staff::ProductCommand::Action::kVersion) {
    std::printf("tx-product %s\n", TX_VERSION);
    return staff::kProductDone;
  }

  platform::SystemClock clock;
  const platform::DriveMap drives = platform::DriveMap::FromEnvironment();
  const std::string program_folder = app::ProgramFolder(drives, platform::ProgramFolder(argv[0]));
  ui::ConsoleUi console(ui::RunOptions{}, ui::OpenSystemTerminal(), "tx-product");
  report::ErrorLog errors(drives.ToHost(program_folder + "\\Error.LOG"), &console, &clock);
  try {
    // The suite's settings and start-up's way of opening the pharmacy's data.
    config::Settings settings;
    config::Setting_Config(drives.ToHost("C:\\Tarnexa\\\\TX6SYS.INI"), program_folder, settings,
                           errors);
    const config::Paths paths = config::Paths::From(settings, program_folder);
    std::unique_ptr<database::Store> store = database::OpenRecordStore(
        database::DatabaseContext{paths, drives, console, errors, nullptr}, settings);
    const records::RecordContext context{*store, errors, console, clock,
                                         drives.ToHost(paths.claims_dbf)};
    return staff::RunProductCommand(command, context, std::cout, std::cerr);
  } catch (const report::ProgramEnd& end) {
    return end.status;
  }
}
