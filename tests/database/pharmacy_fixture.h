#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "database/database_context.h"
#include "database/handles.h"
#include "db/database.h"
#include "platform/clock.h"
#include "report/error_log.h"
#include "startup/program.h"
#include "support/fake_ui.h"
#include "support/suite_tree.h"
#include "update/update_window.h"

namespace testing_support {

// A fixed local time for the error log.
class FixedClock : public platform::Clock {
 public:
  std::tm Now() const override;
  void SleepMs(int) override {}
};

// An embedded pharmacy on a suite tree: settings pointing at C:\Tarnexa\DB\datMain.mdb and the
// update-file folder C:\Tarnexa\EDI\, a program folder for Error.LOG, and a recording front end.
class PharmacyTest {
 public:
  static constexpr char kDbFolder[] = "C:\\Tarnexa\\DB";
  static constexpr char kMain[] = "C:\\Tarnexa\\DB\\datMain.mdb";
  static constexpr char kRefer[] = "C:\\Tarnexa\\DB\\datRefer.mdb";
  static constexpr char kTemp[] = "C:\\Tarnexa\\DB\\datTemp.mdb";
  static constexpr char kDelivered[] = "C:\\Tarnexa\\EDI\\심평원약.MDB";
  static constexpr char kErrorLog[] = "C:\\Tarnexa\\SUBPRG\\Error.LOG";

  PharmacyTest();

  // Empty datMain.mdb and datRefer.mdb made from the project's schema.
  void CreatePharmacy();
  // An open connection to one of the pharmacy's files, for setting up rows.
  std::unique_ptr<db::Database> Open(const std::string& windows_path);
  // The delivered file: a fixture of tests/fixtures, or raw bytes.
  void DeliverFixture(const std::string& fixture_name);
  void DeliverBytes(const std::string& bytes);
  // A delivered file that is a SQLite database; `notice_dates` are the rows of 고시적용일, and
  // without `with_notice_table` that table is missing.
  void DeliverSqlite(const std::vector<int>& notice_dates, bool with_notice_table = true);

  // Digests of every file in the database folder, to show that a failure changed nothing.
  std::map<std::string, std::string> DatabaseFiles() const;
  std::string FileBytes(const std::string& windows_path) const;

  // Runs `body`; the exit status of the ProgramEnd it threw, or -1 when it returned.
  static int EndStatus(const std::function<void()>& body);

  // The context of the database procedures, with the paths made from the settings as they are now.
  database::DatabaseContext DbContext();
  // Opens the databases as start-up does (program.store).
  void OpenDatabases();
  // The update window's context over program.store, as start-up makes it.
  update::WindowContext WindowContext();
  // Opens the databases, makes the update window into `window` and shows it; the exit status.
  int StartUpdate(std::unique_ptr<update::frm보험약품갱신>& window);
  // Shows `window`; the exit status the program would end with.
  static int ShowStatus(update::frm보험약품갱신& window);

  SuiteTree tree;
  FakeUi ui;
  FixedClock clock;
  startup::Program program;
  report::ErrorLog errors{tree.Host(kErrorLog), &ui, &clock};
  // The connections the embedded store's procedures open when a test calls them one by one.
  database::Handles data;
};

}  // namespace testing_support
