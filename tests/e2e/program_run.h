#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/suite_tree.h"

namespace e2e {

// How one run of the program ended.
struct RunResult {
  int exit_status = -1;  // the exit code, or -1 when a signal ended the process
  int signal = 0;        // the signal that ended it, 0 when it exited
  bool killed = false;   // the harness sent SIGKILL
  std::string out, err;
};

// When to end a run with `signal` (SIGKILL unless told; SIGINT is Ctrl-C): `delay` after `text`
// first appears on stderr (right after the start when `text` is empty). No kill when `delay` is
// negative.
struct KillPlan {
  std::string text;
  std::chrono::milliseconds delay{-1};
  int signal = 9;  // SIGKILL
};

// The server named by TX_PG_* with a database of its own for one test, dropped at the end.
class ServerDatabase {
 public:
  // Skips nothing: check Available() first. Creates the database and the pharmacy tables.
  ServerDatabase();
  ~ServerDatabase();
  ServerDatabase(const ServerDatabase&) = delete;
  ServerDatabase& operator=(const ServerDatabase&) = delete;

  static bool Available();
  const std::string& name() const { return name_; }
  const std::string& connection() const { return connection_; }  // to this test's database
  bool ok() const { return ok_; }

 private:
  std::unique_ptr<db::Database> admin_;
  std::string name_, connection_;
  bool ok_ = false;
};

// A suite tree with the program linked into C:\Tarnexa\SUBPRG, the suite's settings and an empty
// pharmacy (embedded files in C:\Tarnexa\Data, or the tables of `server`), ready to run.
class ProgramTree {
 public:
  static constexpr char kProgramFolder[] = "C:\\Tarnexa\\SUBPRG";
  static constexpr char kDelivered[] = "C:\\Tarnexa\\SUBPRG\\심평원약.MDB";
  static constexpr char kStaged[] = "C:\\Tarnexa\\DB\\심평원약.MDB";
  static constexpr char kMain[] = "C:\\Tarnexa\\Data\\datMain.mdb";
  static constexpr char kRefer[] = "C:\\Tarnexa\\Data\\datRefer.mdb";

  // Embedded store when `server` is null. `pharmacy_args` go to "tx-pharmacy create --embedded"
  // (for example {"--demo"}).
  explicit ProgramTree(const ServerDatabase* server = nullptr,
                       const std::vector<std::string>& pharmacy_args = {});

  bool embedded() const { return server_ == nullptr; }
  testing_support::SuiteTree& tree() { return tree_; }

  // Puts a delivered file (a fixture name, or a host path) into the program folder.
  void DeliverFixture(const std::string& fixture_name);
  void DeliverFile(const std::string& host_path);

  // Runs the program with `args` (after the program name), stdin from /dev/null.
  RunResult Run(const std::vector<std::string>& args, const KillPlan& kill = {});
  // Runs another program of the suite (e.g. tx-store) with this tree's drive map.
  RunResult RunSuiteTool(const std::string& path, const std::vector<std::string>& args,
                         const KillPlan& kill = {});
  // The usual unattended run: --console --yes --start, with --full when asked.
  RunResult RunUpdate(bool full, const KillPlan& kill = {});

  // Connections to the pharmacy: the database holding 상품 and the price master, and the one
  // holding 사용약품 and 갱신정보 (the same server database in server mode).
  std::unique_ptr<db::Database> OpenProducts();
  std::unique_ptr<db::Database> OpenMain();
  // The price master's table name in this store.
  std::string MasterTable() const { return embedded() ? "DBF심평원약가" : "DBF심평원약"; }

 private:
  void WriteSettings();
  std::string private_runtime_;
  testing_support::SuiteTree tree_;
  const ServerDatabase* server_;
};

// Runs `test` on the embedded store (`server` null), then on a server database of its own when
// a server is available, each under a trace that names the store.
void ForEachStore(const std::function<void(const ServerDatabase* server)>& test);

// Runs a helper program (no suite tree) and waits for it.
RunResult RunTool(const std::string& path, const std::vector<std::string>& args);

// Rows of a query, each as tab-joined texts; NULL as "NULL", numbers without trailing zeros.
std::vector<std::string> Rows(db::Database& database, const std::string& sql);

// Expects the same rows in any order, and tells only the differing rows (the lists can be long).
void ExpectSameRows(const std::vector<std::string>& actual,
                    const std::vector<std::string>& expected);

// Today's local date as YYYYMMDD.
std::string Today();

}  // namespace e2e
