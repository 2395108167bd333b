#include "pharmacy_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/engines.h"
#include "startup/program_end.h"
#include "tools/pharmacy_schema.h"

namespace testing_support {

std::tm FixedClock::Now() const {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 1;
  t.tm_hour = 9;
  return t;
}

PharmacyTest::PharmacyTest() {
  program.drives = tree.drives();
  program.clock = &clock;
  program.ui = &ui;
  program.program_folder = "C:\\Tarnexa\\SUBPRG";
  program.maker_name = "(주)타르네시스템";
  program.maker_name.resize(20, ' ');
  program.settings.MAIN_DATABASE = std::string(kMain) + std::string(3, '\0') + "  ";
  program.settings.EDI_DATABASE = "C:\\Tarnexa\\EDI\\";
  std::filesystem::create_directories(tree.Host("C:\\Tarnexa\\SUBPRG"));
  std::filesystem::create_directories(tree.Host("C:\\Tarnexa\\EDI"));
}

void PharmacyTest::CreatePharmacy() {
  tools::EmbeddedPharmacy pharmacy;
  db::Status status =
      tools::CreateEmbeddedPharmacy(tree.Host(kDbFolder), tools::SchemaOptions(), &pharmacy);
  ASSERT_TRUE(status.ok()) << status.ToString();
}

std::unique_ptr<db::Database> PharmacyTest::Open(const std::string& windows_path) {
  std::unique_ptr<db::Database> database;
  db::Status status = db::OpenSqlite(tree.Host(windows_path), false, &database);
  EXPECT_TRUE(status.ok()) << status.ToString();
  return database;
}

void PharmacyTest::DeliverFixture(const std::string& fixture_name) {
  tree.CopyFixture(fixture_name, kDelivered);
}

void PharmacyTest::DeliverBytes(const std::string& bytes) { tree.WriteFile(kDelivered, bytes); }

void PharmacyTest::DeliverSqlite(const std::vector<int>& notice_dates, bool with_notice_table) {
  std::unique_ptr<db::Database> file;
  ASSERT_TRUE(db::OpenSqlite(tree.Host(kDelivered), true, &file).ok());
  ASSERT_TRUE(file->Execute("CREATE TABLE \"DBF심평원약\" (\"코드\" TEXT, \"표준코드\" TEXT, "
                            "\"상한가\" REAL, \"고시적용일\" INTEGER)")
                  .ok());
  ASSERT_TRUE(file->Execute("INSERT INTO \"DBF심평원약\" VALUES (?, ?, ?, ?)",
                            {"641900010", "8806419000108", 48.0, 20261201})
                  .ok());
  if (!with_notice_table) return;
  ASSERT_TRUE(file->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" INTEGER)").ok());
  for (int date : notice_dates) {
    ASSERT_TRUE(file->Execute("INSERT INTO \"고시적용일\" VALUES (?)", {date}).ok());
  }
}

std::string PharmacyTest::FileBytes(const std::string& windows_path) const {
  std::ifstream in(tree.Host(windows_path), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> PharmacyTest::DatabaseFiles() const {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(tree.Host(kDbFolder), error)) {
    if (entry.path().filename() == "datTemp.mdb") continue;  // rebuilt at every start
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

int PharmacyTest::EndStatus(const std::function<void()>& body) {
  try {
    body();
  } catch (const startup::ProgramEnd& end) {
    return end.status;
  }
  return -1;
}

}  // namespace testing_support
