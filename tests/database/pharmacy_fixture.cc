/*
 * Implements the PharmacyTest helpers that set up an embedded pharmacy in a suite tree and run
 * start-up code against it. The constructor wires startup::Program to the fixture's own drives,
 * FixedClock, FakeUi and ErrorLog. Tests then make files with CreatePharmacy and the Deliver
 * helpers and build contexts with DbContext or WindowContext. They run procedures through
 * EndStatus, StartUpdate or ShowStatus, which turn a thrown report::ProgramEnd or the window's
 * outcome into an exit status. DbContext and WindowContext recompute program.paths from the
 * current settings on every call, so a test may change settings first.
 */
#include "pharmacy_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/open_databases.h"
#include "database/pharmacy_schema.h"
#include "db/engines.h"
#include "report/program_end.h"

namespace testing_support {

// Fields follow struct tm conventions (years since 1900, zero-based month); every field not set
// stays zero from value-initialization.
std::tm FixedClock::Now() const {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 1;
  t.tm_hour = 9;
  return t;
}

// The program shares the fixture's members by pointer, so what the code under test shows or logs
// lands in ui and errors.
PharmacyTest::PharmacyTest() {
  program.drives = tree.drives();
  program.clock = &clock;
  program.ui = &ui;
  program.program_folder = "C:\\Tarnexa\\SUBPRG";
  program.errors = &errors;
  // Trailing NULs and blanks copy the raw form the settings reader can leave, so tests exercise
  // the trimming.
  program.settings.MAIN_DATABASE = std::string(kMain) + std::string(3, '\0') + "  ";
  program.settings.EDI_DATABASE = "C:\\Tarnexa\\EDI\\";
  // Only the program and update-file folders are made here; CreatePharmacy makes the database
  // files.
  std::filesystem::create_directories(tree.Host("C:\\Tarnexa\\SUBPRG"));
  std::filesystem::create_directories(tree.Host("C:\\Tarnexa\\EDI"));
}

void PharmacyTest::CreatePharmacy() {
  database::EmbeddedPharmacy pharmacy;
  db::Status status =
      database::CreateEmbeddedPharmacy(tree.Host(kDbFolder), database::SchemaOptions(), &pharmacy);
  // ASSERT in a void helper returns from the helper only; the calling test goes on and fails
  // later.
  ASSERT_TRUE(status.ok()) << status.ToString();
}

std::unique_ptr<db::Database> PharmacyTest::Open(const std::string& windows_path) {
  std::unique_ptr<db::Database> database;
  // Called with the second argument false, as for files CreatePharmacy has made, while
  // DeliverSqlite passes true for a file it creates.
  db::Status status = db::OpenSqlite(tree.Host(windows_path), false, &database);
  // EXPECT rather than ASSERT because the function returns a value; on failure the pointer it
  // returns may be empty.
  EXPECT_TRUE(status.ok()) << status.ToString();
  return database;
}

void PharmacyTest::DeliverFixture(const std::string& fixture_name) {
  tree.CopyFixture(fixture_name, kDelivered);
}

void PharmacyTest::DeliverBytes(const std::string& bytes) { tree.WriteFile(kDelivered, bytes); }

void PharmacyTest::DeliverSqlite(const std::vector<int>& notice_dates, bool with_notice_table) {
  std::unique_ptr<db::Database> file;
  // The single row's 고시적용일 equals the one notice date the tests usually pass.
  ASSERT_TRUE(db::OpenSqlite(tree.Host(kDelivered), true, &file).ok());
  ASSERT_TRUE(file->Execute("CREATE TABLE \"DBF심평원약\" (\"코드\" TEXT, \"표준코드\" TEXT, "
                            "\"상한가\" REAL, \"고시적용일\" INTEGER)")
                  .ok());
  ASSERT_TRUE(file->Execute("INSERT INTO \"DBF심평원약\" VALUES (?, ?, ?, ?)",
                            {"641900010", "8806419000108", 48.0, 20261201})
                  .ok());
  // Leaves out the 고시적용일 table for tests that need a delivered file without it.
  if (!with_notice_table) return;
  ASSERT_TRUE(file->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" INTEGER)").ok());
  for (int date : notice_dates) {
    ASSERT_TRUE(file->Execute("INSERT INTO \"고시적용일\" VALUES (?)", {date}).ok());
  }
}

std::string PharmacyTest::FileBytes(const std::string& windows_path) const {
  std::ifstream in(tree.Host(windows_path), std::ios::binary);
  std::stringstream bytes;
  // A file that cannot be opened yields an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> PharmacyTest::DatabaseFiles() const {
  std::map<std::string, std::string> files;
  std::error_code error;
  // The error_code overload turns an unreadable or absent folder into an empty map instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(tree.Host(kDbFolder), error)) {
    if (entry.path().filename() == "datTemp.mdb") continue;  // rebuilt at every start
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The map holds each file's full contents keyed by its name, so any changed byte shows in a
    // comparison.
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

// Only report::ProgramEnd is caught; any other exception passes through to the test.
int PharmacyTest::EndStatus(const std::function<void()>& body) {
  try {
    body();
  } catch (const report::ProgramEnd& end) {
    return end.status;
  }
  return -1;
}

database::DatabaseContext PharmacyTest::DbContext() {
  // Paths are rebuilt here so settings changed by a test are used; program.paths is updated as a
  // side effect.
  program.paths = config::Paths::From(program.settings, program.program_folder);
  // No wait window is set; tests that want one set context.wait themselves.
  return database::DatabaseContext{program.paths, program.drives, *program.ui, errors, nullptr};
}

void PharmacyTest::OpenDatabases() {
  program.store = database::OpenDatabases(DbContext(), program.settings);
}

update::WindowContext PharmacyTest::WindowContext() {
  program.paths = config::Paths::From(program.settings, program.program_folder);
  // Any nonzero database_kind counts as a server, which picks the incremental procedure and the
  // server note and applied-file paths.
  const bool server = program.settings.database_kind != 0;
  update::WindowContext context{
      *program.store,
      *program.ui,
      *program.clock,
      program.timings,
      program.options,
      program.update_options,
      server ? update::Procedure::kIncrementalMerge : update::Procedure::kBulkReplace,
      program.Host(program.paths.delivered_file),
      program.Host(server ? program.paths.pending_note_server
                          : program.paths.pending_note_embedded),
      /*change_report_host_folder=*/"",
      &errors};
  // Set after construction because the context's initializer takes no applied-file path.
  context.applied_files_host_path = program.Host(server ? program.paths.applied_files_server
                                                        : program.paths.applied_files_embedded);
  return context;
}

// OpenDatabases or the window's constructor may end the program; that status is returned and the
// window is never shown.
int PharmacyTest::StartUpdate(std::unique_ptr<update::frm보험약품갱신>& window) {
  try {
    OpenDatabases();
    window = std::make_unique<update::frm보험약품갱신>(WindowContext());
  } catch (const report::ProgramEnd& end) {
    return end.status;
  }
  return ShowStatus(*window);
}

int PharmacyTest::ShowStatus(update::frm보험약품갱신& window) {
  // Stays -1 only if Show returns an outcome none of the cases name.
  int status = -1;
  try {
    switch (window.Show().outcome) {
      case update::Outcome::kUpdated:
        status = report::kExitUpdated;
        break;
      case update::Outcome::kCancelled:
        status = report::kExitCancelled;
        break;
      case update::Outcome::kFailed:
        status = report::kExitFailure;
        break;
    }
  } catch (const report::ProgramEnd& end) {
    status = end.status;
  }
  return status;
}

}  // namespace testing_support
