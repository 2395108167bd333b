// tx-store tried as an attacker and a power cut would: names outside the backup folder, table names
// that would write outside the export folder, drivers named by a library's path, and backups and
// restores killed (SIGKILL, in a separate process) at several moments. After each, the next
// command sees only complete backups and the pharmacy opens with every table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "db/catalog.h"
#include "db/engines.h"
#include "e2e/program_run.h"
#include "support/query_rows.h"
#include "support/suite_tree.h"

namespace {

namespace fs = std::filesystem;
using e2e::KillPlan;
using e2e::ProgramTree;
using e2e::RunResult;
using std::chrono::milliseconds;

constexpr char kBackups[] = "C:\\Tarnexa\\DB";

RunResult Store(ProgramTree& program, const std::vector<std::string>& args,
                const KillPlan& kill = {}) {
  return program.RunSuiteTool(TX_STORE_BINARY, args, kill);
}

// The products and the in-use products, and the tables of both files.
struct Pharmacy {
  std::vector<std::string> products, in_use, tables;
  bool operator==(const Pharmacy&) const = default;
};

Pharmacy Read(ProgramTree& program) {
  Pharmacy out;
  auto products = program.OpenProducts();
  auto main = program.OpenMain();
  out.products = e2e::Rows(*products, "SELECT \"상품코드\", \"약가1\" FROM \"상품\" ORDER BY 1");
  out.in_use = e2e::Rows(*main, "SELECT \"상품코드\" FROM \"사용약품\" ORDER BY 1");
  for (db::Database* file : {main.get(), products.get()}) {
    std::vector<std::string> tables;
    EXPECT_TRUE(db::ListTables(*file, &tables).ok());
    out.tables.insert(out.tables.end(), tables.begin(), tables.end());
  }
  return out;
}

// The names tx-store list shows.
std::vector<std::string> Listed(ProgramTree& program) {
  const RunResult list = Store(program, {"list"});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  std::vector<std::string> names;
  for (size_t at = 0; at < list.out.size();) {
    const size_t end = list.out.find('\n', at);
    names.push_back(list.out.substr(at, list.out.find('\t', at) - at));
    at = end == std::string::npos ? list.out.size() : end + 1;
  }
  return names;
}

void ChangeProducts(ProgramTree& program, int round) {
  ASSERT_TRUE(program.OpenProducts()
                  ->Execute("UPDATE \"상품\" SET \"약가1\" = \"약가1\" + ? WHERE \"상품코드\" < "
                            "'0000000200'",
                            {round + 1})
                  .ok());
  ASSERT_TRUE(program.OpenMain()
                  ->Execute("DELETE FROM \"사용약품\" WHERE \"상품코드\" < '0000000020'")
                  .ok());
}

// A name is a backup of the folder or nothing: paths, "..", a drive and an unfinished backup's
// name are refused before anything is opened, and the data stays as it was.
TEST(StoreSafetyTest, RestoreTakesOnlyCompleteBackupsByName) {
  ProgramTree program(nullptr, {"--demo"});
  ASSERT_EQ(Store(program, {"backup"}).exit_status, 0);
  const std::vector<std::string> listed = Listed(program);
  ASSERT_EQ(listed.size(), 1u);
  // What two backups of one second, the second killed, leave: a partial folder without tables.
  const std::string partial = program.tree().Host(kBackups) + "/" + listed[0] + "-2.partial";
  fs::create_directories(partial);
  std::FILE* empty = std::fopen((partial + "/datRefer.mdb").c_str(), "w");
  std::fclose(empty);
  ChangeProducts(program, 0);
  const Pharmacy before = Read(program);
  for (const std::string& name :
       {listed[0] + "-2.partial", listed[0] + "-2", std::string("../../evil"),
        std::string("..\\..\\evil"), std::string("C:\\Tarnexa\\evil"), "/tmp/" + listed[0],
        listed[0] + "/..", std::string("")}) {
    const RunResult refused = Store(program, {"restore", name, "--yes"});
    EXPECT_EQ(refused.exit_status, 2) << name << "\n" << refused.err;
    EXPECT_EQ(Read(program), before) << name;
  }
  EXPECT_EQ(Listed(program), listed);
  EXPECT_FALSE(fs::exists(partial)) << "list removes what a killed backup left";
}

// Backups killed at several moments: the next list shows only complete ones, each of which
// restores; restores killed at several moments leave the old data or the backup's, never a mix,
// and the pharmacy opens with every table.
TEST(StoreSafetyTest, KilledBackupsAndRestoresLeaveOnlyWholeStates) {
  ProgramTree program(nullptr, {"--demo"});
  ASSERT_EQ(Store(program, {"backup"}).exit_status, 0);
  const std::string backup = Listed(program).at(0);
  const Pharmacy backed_up = Read(program);
  for (int delay : {0, 10, 30, 80}) {
    const RunResult killed = Store(program, {"backup"}, KillPlan{"", milliseconds(delay)});
    EXPECT_TRUE(killed.killed || killed.exit_status == 0) << killed.err;
    for (const std::string& name : Listed(program)) {
      const std::string folder = program.tree().Host(kBackups) + "/" + name;
      EXPECT_TRUE(fs::exists(folder + "/backup.manifest")) << name;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(program.tree().Host(kBackups))) {
      EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
  }
  int round = 0, kills = 0;
  // A restore of the demo pharmacy takes 20 ms on a quiet machine and some 150 ms on a busy one:
  // the kills fall before, during and after its copies and its swap.
  for (int delay : {0, 3, 6, 10, 15, 20, 30, 50, 80, 110, 140, 170, 200, 300}) {
    ChangeProducts(program, ++round);
    const Pharmacy before = Read(program);
    const RunResult killed =
        Store(program, {"restore", backup, "--yes"}, KillPlan{"", milliseconds(delay)});
    kills += killed.killed;
    const RunResult next = Store(program, {"list"});  // finishes or undoes a half-done swap
    ASSERT_EQ(next.exit_status, 0) << next.err;
    const Pharmacy after = Read(program);
    EXPECT_TRUE(after == before || after == backed_up)
        << "killed after " << delay << " ms: " << killed.err << next.err;
    EXPECT_EQ(after.tables, backed_up.tables);
  }
  EXPECT_GT(kills, 0);
}

// Runs tx-store on the tree and sends it Ctrl-C (SIGINT) after `delay`; its exit status.
int InterruptedStore(ProgramTree& program, const std::vector<std::string>& args,
                     milliseconds delay) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string drive = "TARNEXA_DRIVE_C=" + program.tree().root() + "/drive_c";
    std::vector<const char*> argv{"/usr/bin/env", drive.c_str(), TX_STORE_BINARY};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(126);
    }
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  // env has become tx-store by now or soon: the signal reaches whichever runs.
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Ctrl-C during a restore: either it stops before its swap, says so (130) and nothing changed,
// or the swap had begun and it finishes (0) with the backup's data.
TEST(StoreSafetyTest, CtrlCDuringARestoreTellsTheTruth) {
  ProgramTree program(nullptr, {"--demo"});
  ASSERT_EQ(Store(program, {"backup"}).exit_status, 0);
  const std::string backup = Listed(program).at(0);
  const Pharmacy backed_up = Read(program);
  int round = 0, stopped = 0;
  // The demo's restore takes 20 ms on a quiet machine and several times that on a busy one.
  for (int delay : {1, 3, 6, 10, 15, 20, 30, 45, 60, 100, 150, 250}) {
    ChangeProducts(program, ++round);
    const Pharmacy before = Read(program);
    const int status = InterruptedStore(program, {"restore", backup, "--yes"}, milliseconds(delay));
    ASSERT_EQ(Store(program, {"list"}).exit_status, 0);
    const Pharmacy after = Read(program);
    // Ended by the signal itself: it came before tx-store took Ctrl-C over, before any change.
    if (status == 130 || status == -SIGINT) {
      ++stopped;
      EXPECT_EQ(after, before) << delay;
    } else if (status == 0) {
      EXPECT_EQ(after, backed_up) << delay;
    } else {
      ADD_FAILURE() << "status " << status << " after " << delay << " ms";
    }
  }
  EXPECT_GT(stopped, 0);
}

// A source table whose name holds a path is not written outside --to; a driver named by a
// library's path is refused before anything is loaded.
TEST(StoreSafetyTest, ExportAndDriversStayWhereTheyBelong) {
  ProgramTree program(nullptr, {"--demo"});
  ASSERT_TRUE(program.OpenMain()->Execute("CREATE TABLE \"../../escaped\" (a TEXT)").ok());
  const std::string folder = program.tree().root() + "/export/a/b";
  fs::create_directories(folder);
  const RunResult exported = Store(program, {"export", "../../escaped", "--to", folder});
  EXPECT_EQ(exported.exit_status, 2) << exported.err;
  EXPECT_FALSE(fs::exists(program.tree().root() + "/export/escaped.dbf"));
  EXPECT_TRUE(fs::is_empty(folder));

  for (const std::string& driver : {std::string("/tmp/evil.so"), std::string("libtdsodbc.so"),
                                    std::string("libx.so.2"), std::string("No Such Driver")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"move-to-server", "--driver", driver, "--server", "h",
                                   "--database", "d"},
          std::vector<std::string>{"tables", "--driver", driver}}) {
      const RunResult refused = Store(program, args);
      EXPECT_EQ(refused.exit_status, 2) << driver << refused.err;
      EXPECT_NE(refused.err.find("unknown ODBC driver"), std::string::npos) << refused.err;
    }
  }
}

// init makes an empty pharmacy (and the settings file) that the other commands then work on; a
// second init changes nothing.
TEST(StoreSafetyTest, InitCreatesAnEmptyPharmacyOnce) {
  testing_support::SuiteTree tree;
  const std::string drive = tree.Host("C:\\");
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> command{"TARNEXA_DRIVE_C=" + drive, TX_STORE_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return e2e::RunTool("/usr/bin/env", command);
  };
  const RunResult made = run({"init"});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  EXPECT_TRUE(tree.Exists("C:\\Tarnexa\\TX6SYS.INI"));
  const std::string main = tree.Host("C:\\Tarnexa\\Data\\datMain.mdb");
  std::unique_ptr<db::Database> file;
  ASSERT_TRUE(db::OpenSqlite(tree.Host("C:\\Tarnexa\\Data\\datRefer.mdb"), false, &file).ok());
  EXPECT_EQ(testing_support::QueryRows(*file, "SELECT COUNT(*) FROM \"상품\""),
            std::vector<std::string>{"0"});
  const auto size = fs::file_size(main);
  const RunResult again = run({"init"});
  EXPECT_EQ(again.exit_status, 2) << again.err;
  EXPECT_EQ(fs::file_size(main), size);
  EXPECT_EQ(run({"backup"}).exit_status, 0);
  EXPECT_EQ(run({"--help"}).exit_status, 0);
  EXPECT_EQ(run({}).exit_status, 64);
}

// On a server: a name outside the backup folders is refused before the server is touched; the
// tables a restore sets aside first are listed like every backup, and restore in their turn.
TEST(StoreSafetyTest, ServerRestoreListsWhatItSetAside) {
  if (!e2e::ServerDatabase::Available()) GTEST_SKIP() << "TX_PG_CONNECTION not set";
  e2e::ServerDatabase server;
  ASSERT_TRUE(server.ok());
  ProgramTree program(&server);
  program.DeliverFixture("price-demo.MDB");
  ASSERT_EQ(program.RunUpdate(false).exit_status, 0);
  const std::vector<std::string> run_backups = Listed(program);
  ASSERT_EQ(run_backups.size(), 1u);
  const std::vector<std::string> products =
      e2e::Rows(*program.OpenProducts(), "SELECT \"상품코드\", \"약가1\" FROM \"상품\" ORDER BY 1");

  for (const std::string& name : {std::string("../../evil"), run_backups[0] + ".server.mdb"}) {
    const RunResult refused = Store(program, {"restore", name, "--yes"});
    EXPECT_EQ(refused.exit_status, 2) << name << refused.err;
  }
  const RunResult restored = Store(program, {"restore", run_backups[0], "--yes"});
  ASSERT_EQ(restored.exit_status, 0) << restored.err;
  const RunResult list = Store(program, {"list"});
  EXPECT_NE(list.out.find("\tserver tables, set aside by a restore\t"), std::string::npos)
      << list.out;
  const std::vector<std::string> listed = Listed(program);
  ASSERT_EQ(listed.size(), 2u) << list.out;
  const std::string aside = listed[0] == run_backups[0] ? listed[1] : listed[0];
  const RunResult back = Store(program, {"restore", aside, "--yes"});
  ASSERT_EQ(back.exit_status, 0) << back.err;
  EXPECT_EQ(
      e2e::Rows(*program.OpenProducts(), "SELECT \"상품코드\", \"약가1\" FROM \"상품\" ORDER BY 1"),
      products);
}

}  // namespace
