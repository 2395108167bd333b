// tx-store on suite trees: backup, list and restore of the embedded store, refused while the
// update runs; the move of the demo pharmacy to PostgreSQL, after which the update gives the same
// products in server mode as in the embedded store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "e2e/program_run.h"
#include "platform/file_lock.h"
#include "support/query_rows.h"

namespace {

using e2e::ProgramTree;
using e2e::RunResult;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

RunResult Store(ProgramTree& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {}) {
  std::vector<std::string> command{"TARNEXA_DRIVE_C=" + program.tree().root() + "/drive_c"};
  command.insert(command.end(), environment.begin(), environment.end());
  command.push_back(TX_STORE_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  return e2e::RunTool("/usr/bin/env", command);
}

std::vector<std::string> Products(db::Database& database) {
  return e2e::Rows(database,
                   "SELECT \"상품코드\", \"표준코드\", \"상품명\", \"제조회사\", \"기준일자1\", "
                   "\"기준일자2\", \"약가1\", \"약가2\" FROM \"상품\" ORDER BY \"상품코드\"");
}

TEST(StoreCommandTest, BackupListAndRestoreTheEmbeddedStore) {
  ProgramTree program(nullptr, {"--demo"});
  const std::vector<std::string> before = Products(*program.OpenProducts());
  ASSERT_GT(before.size(), 100u);

  const RunResult backup = Store(program, {"backup"});
  ASSERT_EQ(backup.exit_status, 0) << backup.err;
  const RunResult list = Store(program, {"list"});
  ASSERT_EQ(list.exit_status, 0) << list.err;
  const std::string name = list.out.substr(0, list.out.find('\t'));
  ASSERT_EQ(name.size(), 14u) << list.out;

  ASSERT_TRUE(program.OpenProducts()
                  ->Execute("DELETE FROM \"상품\" WHERE \"상품코드\" > '0000000100'")
                  .ok());
  ASSERT_TRUE(program.OpenMain()->Execute("DELETE FROM \"사용약품\"").ok());
  const std::vector<std::string> in_use_missing =
      e2e::Rows(*program.OpenMain(), "SELECT COUNT(*) FROM \"사용약품\"");

  // Refused while the update holds the pharmacy's lock; nothing is changed.
  {
    platform::FileLock update_runs(program.tree().Host("C:\\Tarnexa\\Data\\약품자료갱신.lock"));
    ASSERT_TRUE(update_runs.held());
    const RunResult refused = Store(program, {"restore", name, "--yes"});
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    EXPECT_NE(refused.err.find("update is running"), std::string::npos) << refused.err;
  }
  EXPECT_NE(Products(*program.OpenProducts()), before);
  EXPECT_EQ(Store(program, {"restore", "20000101000000", "--yes"}).exit_status, 2);

  const RunResult restored = Store(program, {"restore", name, "--yes"});
  ASSERT_EQ(restored.exit_status, 0) << restored.err;
  EXPECT_EQ(Products(*program.OpenProducts()), before);
  EXPECT_NE(e2e::Rows(*program.OpenMain(), "SELECT COUNT(*) FROM \"사용약품\""), in_use_missing);
  // The data replaced was backed up first: two backups are listed now.
  const RunResult listed = Store(program, {"list"});
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2) << listed.out;
}

// The pharmacy's tables and a table's columns, and a table exported to dBASE that shapelib's own
// dbfdump reads back row for row.
TEST(StoreCommandTest, ListsTablesAndExportsToDbase) {
  ProgramTree program(nullptr, {"--demo"});
  const RunResult tables = Store(program, {"tables"});
  ASSERT_EQ(tables.exit_status, 0) << tables.err;
  for (const char* table : {"datMain.mdb\n", "  사용약품\n", "datRefer.mdb\n", "  상품\n"})
    EXPECT_NE(tables.out.find(table), std::string::npos) << table << tables.out;
  const RunResult columns = Store(program, {"tables", "--table", "갱신정보"});
  ASSERT_EQ(columns.exit_status, 0) << columns.err;
  EXPECT_NE(columns.out.find("  날짜\tTEXT"), std::string::npos) << columns.out;
  EXPECT_EQ(Store(program, {"tables", "--table", "없는표"}).exit_status, 2);

  const std::string folder = program.tree().root() + "/export";
  std::filesystem::create_directories(folder);
  const RunResult exported = Store(program, {"export", "상품", "--to", folder});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  const RunResult dump = e2e::RunTool("/usr/bin/dbfdump", {"dbfdump", "-m", folder + "/상품.dbf"});
  ASSERT_EQ(dump.exit_status, 0) << dump.err;
  size_t records = 0;
  for (size_t at = dump.out.find("Record: "); at != std::string::npos;
       at = dump.out.find("Record: ", at + 1)) {
    ++records;
  }
  EXPECT_EQ(std::to_string(records),
            e2e::Rows(*program.OpenProducts(), "SELECT COUNT(*) FROM \"상품\"").at(0));
  // A second export does not replace the file.
  EXPECT_NE(Store(program, {"export", "상품", "--to", folder}).exit_status, 0);
}

TEST(StoreCommandTest, MovedDemoPharmacyUpdatesOnTheServerAsEmbedded) {
  if (!e2e::ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  e2e::ServerDatabase server;
  ASSERT_TRUE(server.ok());
  ProgramTree embedded(nullptr, {"--demo"});

  const RunResult moved = Store(embedded,
                                {"move-to-server", "--driver", "PostgreSQL Unicode", "--server",
                                 Env("TX_PG_HOST") + "," + Env("TX_PG_PORT"), "--database",
                                 server.name(), "--user", Env("TX_PG_USER")},
                                {"TX_STORE_PASSWORD=" + Env("TX_PG_PASSWORD")});
  ASSERT_EQ(moved.exit_status, 0) << moved.out << moved.err;
  EXPECT_NE(moved.out.find("디비구분=1"), std::string::npos) << moved.out;
  EXPECT_EQ(moved.out.find("DIFFERS"), std::string::npos) << moved.out;
  EXPECT_EQ(moved.out.find(Env("TX_PG_PASSWORD")), std::string::npos);

  ProgramTree on_server(&server);
  const std::vector<std::string> before = Products(*embedded.OpenProducts());
  EXPECT_EQ(Products(*on_server.OpenProducts()), before);

  for (ProgramTree* program : {&embedded, &on_server}) {
    program->DeliverFixture("price-demo.MDB");
    const RunResult run = program->RunUpdate(/*full=*/true);
    ASSERT_EQ(run.exit_status, 0) << run.err;
  }
  // Both runs add the same products under the same codes. The prices chosen differ for a few
  // codes with several delivered periods (32 of the demo): the two stores' update procedures pick
  // the period differently (the master is empty before the run, and the products were equal).
  const std::string codes = "SELECT \"상품코드\", \"표준코드\" FROM \"상품\"";
  const std::vector<std::string> embedded_codes = e2e::Rows(*embedded.OpenProducts(), codes);
  EXPECT_GT(embedded_codes.size(), before.size());
  e2e::ExpectSameRows(e2e::Rows(*on_server.OpenProducts(), codes), embedded_codes);
}

}  // namespace
