/*
 * Tests the tx-pharmacy command-line tool by running its built binary in a child process and
 * checking its exit status and the SQLite files it writes. RunTxPharmacy forks and execs the
 * binary with stdout and stderr sent to /dev/null. Count opens a result file and reads the first
 * field of a single-value query. Each test makes its own SuiteTree folder, so runs never see each
 * other's files.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "db/engines.h"
#include "generate_price_list.h"
#include "support/suite_tree.h"

namespace {

// Runs tx-pharmacy with `args` (no shell) and returns its exit status; output goes to /dev/null.
int RunTxPharmacy(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = TX_PHARMACY_BINARY;
  argv.push_back(program.data());
  // execv takes char* rather than const char*, so the arguments are copied into a local vector
  // whose buffers stay alive until execv is called.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  // execv needs the argument list to end with a null pointer.
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr) {
      // 126 when output cannot be redirected and 127 when execv returns keep a broken launch apart
      // from the tool's own statuses 0, 1 and 2.
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which matches no status a test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int64_t Count(const std::string& file, const std::string& sql) {
  std::unique_ptr<db::Database> database;
  // -1 on an open or query failure can never equal an expected count, so the comparison fails
  // visibly.
  if (!db::OpenSqlite(file, false, &database).ok()) return -1;
  std::unique_ptr<db::Recordset> rows;
  const db::Status status = database->Query(sql, &rows);
  EXPECT_TRUE(status.ok()) << sql << ": " << status.ToString();
  return status.ok() ? rows->field(0).AsInt() : -1;
}

TEST(TxPharmacyCommandTest, FillsProductsWithCodesFromAPriceList) {
  testing_support::SuiteTree tree;
  const std::string list = tree.root() + "/list.db";
  bench::PriceListOptions options;
  options.rows = 3000;
  bench::PriceListSummary summary;
  ASSERT_TRUE(bench::GeneratePriceList(list, options, &summary).ok());
  const std::string folder = tree.root() + "/db";
  ASSERT_EQ(RunTxPharmacy({"create", "--embedded", folder, "--products", "400", "--in-use-share",
                           "0.25", "--codes-from", list, "--seed", "9"}),
            0);
  const std::string refer = folder + "/datRefer.mdb";
  EXPECT_EQ(Count(refer, "SELECT count(*) FROM \"상품\""), 400);
  // An in-use share of 0.25 over 400 products gives 100 products marked in use, and the same 100
  // rows appear in datMain.mdb.
  EXPECT_EQ(Count(refer, "SELECT count(*) FROM \"상품\" WHERE \"사용구분\" = 1"), 100);
  EXPECT_EQ(Count(folder + "/datMain.mdb", "SELECT count(*) FROM \"사용약품\""), 100);
  // AsInt reads the zero-padded text as a number, so the highest code equals the product count.
  EXPECT_EQ(Count(refer, "SELECT max(\"상품코드\") FROM \"상품\""), 400);  // "0000000400"

  // Every product's standard code comes from the list.
  std::unique_ptr<db::Database> pharmacy;
  ASSERT_TRUE(db::OpenSqlite(refer, false, &pharmacy).ok());
  // Attaching the generated list lets one query check every product's code against the list's
  // table across both files.
  ASSERT_TRUE(pharmacy->Execute("ATTACH DATABASE ? AS list", {list}).ok());
  std::unique_ptr<db::Recordset> rows;
  ASSERT_TRUE(pharmacy
                  ->Query("SELECT count(*) FROM \"상품\" WHERE \"표준코드\" IN "
                          "(SELECT \"표준코드\" FROM list.\"DBF심평원약\")",
                          &rows)
                  .ok());
  EXPECT_EQ(rows->field(0).AsInt(), 400);
}

TEST(TxPharmacyCommandTest, DemoPharmacyMatchesPartOfTheDemoList) {
  testing_support::SuiteTree tree;
  const std::string folder = tree.root() + "/demo";
  ASSERT_EQ(RunTxPharmacy({"create", "--embedded", folder, "--demo"}), 0);
  const std::string refer = folder + "/datRefer.mdb";
  const int64_t products = Count(refer, "SELECT count(*) FROM \"상품\"");
  const int64_t in_use = Count(folder + "/datMain.mdb", "SELECT count(*) FROM \"사용약품\"");
  EXPECT_GT(products, 100);
  EXPECT_GT(in_use, 0);
  // The demo marks some, but not all, products as in use.
  EXPECT_LT(in_use, products);
}

TEST(TxPharmacyCommandTest, RejectsBadArgumentsAndExistingFiles) {
  testing_support::SuiteTree tree;
  const std::string folder = tree.root() + "/db";
  // Status 2 covers argument errors: no command, no folder, both --embedded and --server, a
  // negative product count and a share above 1.
  EXPECT_EQ(RunTxPharmacy({}), 2);
  EXPECT_EQ(RunTxPharmacy({"create"}), 2);
  EXPECT_EQ(RunTxPharmacy({"create", "--embedded", folder, "--server", "DSN=x"}), 2);
  EXPECT_EQ(RunTxPharmacy({"create", "--embedded", folder, "--products", "-1"}), 2);
  EXPECT_EQ(RunTxPharmacy({"create", "--embedded", folder, "--in-use-share", "1.5"}), 2);
  // A codes file that does not exist is a run failure, status 1, not an argument error.
  EXPECT_EQ(
      RunTxPharmacy({"create", "--embedded", folder, "--codes-from", tree.root() + "/missing.MDB"}),
      1);
  ASSERT_EQ(RunTxPharmacy({"create", "--embedded", folder}), 0);
  // A second create into a folder that already holds the files is refused with 1.
  EXPECT_EQ(RunTxPharmacy({"create", "--embedded", folder}), 1);
}

}  // namespace
