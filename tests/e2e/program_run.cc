/*
 * Runs the program under test and its suite tools as child processes, and gives tests the stores
 * and comparisons they check. RunProcess starts a child with Spawn, which rewrites its environment
 * and sends stdout and stderr into pipes, then drains those pipes with Collect, which also sends
 * the signal a KillPlan asks for. ServerDatabase makes a database of its own for a test over an
 * admin ODBC connection, fills it with tx-pharmacy, and drops it on destruction. ProgramTree
 * builds a suite tree around a linked program and its settings, then runs the program and opens
 * its stores. Rows and ExpectSameRows turn query results into text lines and compare them as
 * unordered lists.
 */
#include "e2e/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/engines.h"

extern char** environ;

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Environment variables the harness sets itself or keeps from the program.
bool Replaced(const std::string& entry) {
  // A prefix test, so "TARNEXA_DRIVE_" drops every variable whose name starts with it, whatever
  // drive letter follows.
  for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "TARNEXA_DRIVE_"}) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}

// DISPLAY and WAYLAND_DISPLAY are dropped and never put back. Only drive C and the runtime folder
// are added, even when the texts are empty, as in RunTool's "TARNEXA_DRIVE_C=".
std::vector<std::string> ChildEnvironment(const std::string& drive_c, const std::string& runtime) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!Replaced(*e)) env.emplace_back(*e);
  }
  env.push_back("TARNEXA_DRIVE_C=" + drive_c);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  return env;
}

// The pointers point into `texts`, so that vector must outlive the result and must not grow. The
// trailing null ends argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Starts `path` with `args` (argv[0] = path), stdin /dev/null, stdout and stderr into pipes.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args,
            std::vector<std::string> env, int* out_fd, int* err_fd) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps these descriptors out of the child. The dup2 actions below give it fresh
  // copies on 1 and 2 without that flag.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<std::string> argv_texts{path};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, which is why strerror takes rc.
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write ends. Otherwise read would never return 0 after the child
  // exits, and Collect would loop forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
  }
  *out_fd = out_pipe[0];
  *err_fd = err_pipe[0];
  return pid;
}

// Reads both pipes until they close, killing the process as `kill` says (or after a generous
// time limit, so that a hanging program fails the test instead of the whole suite).
RunResult Collect(pid_t pid, int out_fd, int err_fd, const KillPlan& kill) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTimeLimit = std::chrono::seconds(180);
  RunResult result;
  const auto started = Clock::now();
  std::optional<Clock::time_point> kill_at;
  // With empty text, the deadline counts from the start. With text, it is set later, once the text
  // shows up on stderr. The default delay of -1 means no kill at all.
  if (kill.delay.count() >= 0 && kill.text.empty()) kill_at = started + kill.delay;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto now = Clock::now();
    // kill_at is reset after the plan's signal, so that signal goes only once. Past the time
    // limit, SIGKILL is sent again on every pass until the pipes close. `killed` is set for
    // whichever signal was sent.
    if ((kill_at && now >= *kill_at && !result.killed) || now - started > kTimeLimit) {
      ::kill(pid, now - started > kTimeLimit ? SIGKILL : kill.signal);
      result.killed = true;
      kill_at.reset();
    }
    int timeout_ms = 100;
    if (kill_at) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*kill_at - now);
      // poll waits at most 100 ms, or only until the deadline. A deadline 30 ms away gives 30, 250
      // ms away gives 100, and one already past gives 0.
      timeout_ms = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), 100)));
    }
    // EINTR just starts another pass.
    if (poll(fds, 2, timeout_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is included so that a closed pipe is still read once. That read returns 0 and ends
      // it.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll ignores a negative fd, so the closed pipe drops out of later calls.
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      std::string& sink = i == 0 ? result.out : result.err;
      sink.append(buffer, static_cast<size_t>(n));
      // The search runs over all of stderr gathered so far, so text split across two reads is
      // still found. Since kill_at is set only once, only the first match counts.
      if (i == 1 && !kill_at && !result.killed && kill.delay.count() >= 0 &&
          sink.find(kill.text) != std::string::npos) {
        kill_at = Clock::now() + kill.delay;
      }
    }
  }
  int status = 0;
  // Runs only after both pipes have closed. It reaps the child and retries when interrupted.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // On a signal, exit_status keeps its -1 and `signal` takes the signal's number.
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

RunResult RunProcess(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const KillPlan& kill = {}) {
  int out_fd = -1, err_fd = -1;
  const pid_t pid = Spawn(path, args, env, &out_fd, &err_fd);
  return Collect(pid, out_fd, err_fd, kill);
}

// An unset variable and an empty one both give "".
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The value of one key of an ODBC connection string, braces removed.
std::string ConnectionValue(const std::string& connection, const std::string& key) {
  // Splits on ';' and compares keys without case, so the first match wins. For "Driver={A
  // B};Server=h" and key "driver" it returns "A B". A missing key gives "".
  size_t at = 0;
  while (at < connection.size()) {
    size_t end = connection.find(';', at);
    if (end == std::string::npos) end = connection.size();
    const std::string pair = connection.substr(at, end - at);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos && strcasecmp(pair.substr(0, eq).c_str(), key.c_str()) == 0) {
      std::string value = pair.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
    at = end + 1;
  }
  return "";
}

std::string Trimmed(std::string text) {
  // Decimal texts from the server carry the column's scale ("48.0000"): drop trailing zeros.
  const size_t dot = text.find('.');
  // Only plain numbers with a dot after their first character are changed. "48.0000" becomes "48",
  // "1.50" becomes "1.5", and ".5" stays as it is. Since a dot is present, the loop stops there at
  // the latest.
  if (dot == std::string::npos || dot == 0 ||
      text.find_first_not_of("-0123456789.") != std::string::npos) {
    return text;
  }
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// Only checks that the variable is set. The constructor can still fail.
bool ServerDatabase::Available() { return !Env("TX_PG_CONNECTION").empty(); }

ServerDatabase::ServerDatabase() {
  static std::atomic<int> serial{0};
  const std::string admin_connection = Env("TX_PG_CONNECTION");
  // Unique per process and per construction. Two databases made by process 4242 are tx_e2e_4242_0
  // and tx_e2e_4242_1.
  name_ = "tx_e2e_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
  // Each early return leaves ok_ false. admin_ may stay null, which the destructor checks.
  if (!db::OpenOdbc(admin_connection, &admin_).ok()) return;
  if (!admin_->Execute("CREATE DATABASE " + name_).ok()) return;
  // Only the driver comes from the admin string. Host, port and credentials come from their own
  // TX_PG_* variables.
  connection_ = "Driver={" + ConnectionValue(admin_connection, "Driver") +
                "};Server=" + Env("TX_PG_HOST") + ";Port=" + Env("TX_PG_PORT") +
                ";Database=" + name_ + ";Uid=" + Env("TX_PG_USER") +
                ";Pwd=" + Env("TX_PG_PASSWORD") + ";";
  // No drive map and no runtime folder: tx-pharmacy only needs the connection.
  const RunResult created =
      RunProcess(TX_PHARMACY_BINARY, {"create", "--server", connection_}, ChildEnvironment("", ""));
  ok_ = created.exit_status == 0;
  if (!ok_) std::fprintf(stderr, "tx-pharmacy: %s%s\n", created.out.c_str(), created.err.c_str());
}

ServerDatabase::~ServerDatabase() {
  // FORCE also ends sessions still connected to the database. The result is ignored.
  if (admin_ != nullptr) admin_->Execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

RunResult RunTool(const std::string& path, const std::vector<std::string>& args) {
  return RunProcess(path, args, ChildEnvironment("", ""));
}

ProgramTree::ProgramTree(const ServerDatabase* server,
                         const std::vector<std::string>& pharmacy_args)
    : server_(server) {
  const std::string program_folder = tree_.Host(kProgramFolder);
  fs::create_directories(program_folder);
  // The program always runs through this link, so it finds itself inside the program folder of the
  // tree.
  fs::create_symlink(fs::path(TX_APP_BINARY), fs::path(program_folder) / "약품자료갱신");
  private_runtime_ = tree_.root() + "/runtime";
  fs::create_directories(private_runtime_);
  // Replacing the permissions gives mode 0700, which XDG_RUNTIME_DIR calls for.
  fs::permissions(private_runtime_, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directories(tree_.Host("C:\\Tarnexa\\DB"));
  fs::create_directories(tree_.Host("C:\\Tarnexa\\Data"));
  WriteSettings();
  tree_.WriteFile("C:\\Windows\\win.ini",
                  "[intl]\r\nsShortDate=yyyy-MM-dd\r\nsTimeFormat=HH:mm:ss\r\n");
  // In server mode, ServerDatabase's constructor has already created the tables.
  if (embedded()) {
    std::vector<std::string> args{"create", "--embedded", tree_.Host("C:\\Tarnexa\\Data")};
    args.insert(args.end(), pharmacy_args.begin(), pharmacy_args.end());
    const RunResult created = RunTool(TX_PHARMACY_BINARY, args);
    if (created.exit_status != 0) throw std::runtime_error("tx-pharmacy: " + created.err);
  }
}

void ProgramTree::WriteSettings() {
  // The flag is "0" for the embedded store and "1" for a server.
  std::string ini = "[설정]\r\n디비구분=" + std::string(embedded() ? "0" : "1") + "\r\n";
  ini +=
      "[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:"
      "\\Tarnexa\\DB\\\r\n";
  if (!embedded()) {
    const std::string connection = Env("TX_PG_CONNECTION");
    ini += "[ODBC]\r\nDB_DRIVER=" + ConnectionValue(connection, "Driver") + "\r\n";
    // Host and port are joined by a comma.
    ini += "Server_Name=" + Env("TX_PG_HOST") + "," + Env("TX_PG_PORT") + "\r\n";
    ini += "DATABASE=" + server_->name() + "\r\nUid=" + Env("TX_PG_USER") + "\r\n";
    ini += "PSW=" + Env("TX_PG_PASSWORD") + "\r\n";
  }
  tree_.WriteFile("C:\\Tarnexa\\TX6SYS.INI", ini);
}

void ProgramTree::DeliverFixture(const std::string& fixture_name) {
  DeliverFile(testing_support::FixturePath(fixture_name));
}

void ProgramTree::DeliverFile(const std::string& host_path) {
  const fs::path target = tree_.Host(kDelivered);
  // Overwriting lets a test deliver again after a run has moved the file. The added owner rights
  // let the program change or move a read-only copy.
  fs::copy_file(host_path, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

RunResult ProgramTree::Run(const std::vector<std::string>& args, const KillPlan& kill) {
  const std::string program = tree_.Host(kProgramFolder) + "/약품자료갱신";
  // Same environment as RunSuiteTool: drive C under the tree root and the private runtime folder.
  return RunProcess(program, args, ChildEnvironment(tree_.root() + "/drive_c", private_runtime_),
                    kill);
}

RunResult ProgramTree::RunSuiteTool(const std::string& path, const std::vector<std::string>& args,
                                    const KillPlan& kill) {
  return RunProcess(path, args, ChildEnvironment(tree_.root() + "/drive_c", private_runtime_),
                    kill);
}

RunResult ProgramTree::RunUpdate(bool full, const KillPlan& kill) {
  std::vector<std::string> args{"--console", "--yes", "--start"};
  if (full) args.push_back("--full");
  return Run(args, kill);
}

std::unique_ptr<db::Database> ProgramTree::OpenProducts() {
  std::unique_ptr<db::Database> out;
  const db::Status s = embedded() ? db::OpenSqlite(tree_.Host(kRefer), false, &out)
                                  : db::OpenOdbc(server_->connection(), &out);
  if (!s.ok()) throw std::runtime_error("cannot open the pharmacy: " + s.ToString());
  return out;
}

std::unique_ptr<db::Database> ProgramTree::OpenMain() {
  // In server mode, one database holds both sets of tables.
  if (!embedded()) return OpenProducts();
  std::unique_ptr<db::Database> out;
  const db::Status s = db::OpenSqlite(tree_.Host(kMain), false, &out);
  if (!s.ok()) throw std::runtime_error("cannot open datMain.mdb: " + s.ToString());
  return out;
}

std::vector<std::string> Rows(db::Database& database, const std::string& sql) {
  std::unique_ptr<db::Recordset> rs;
  const db::Status s = database.Query(sql, &rs);
  // A failed query comes back as a single row holding the error, so a comparison fails and shows
  // it instead of throwing.
  if (!s.ok()) return {"query failed: " + s.ToString()};
  std::vector<std::string> out;
  for (; !rs->eof(); rs->MoveNext()) {
    std::string line;
    for (int i = 0; i < rs->column_count(); ++i) {
      const db::Value& v = rs->field(i);
      std::string text;
      if (v.is_null()) {
        text = "NULL";
      } else if (v.is_double()) {
        char buffer[64];
        // %.15g drops needless digits: 20.5 prints "20.5" and 10.0 prints "10".
        std::snprintf(buffer, sizeof buffer, "%.15g", v.AsDouble());
        text = buffer;
      } else {
        text = Trimmed(v.AsText());
      }
      line += (i ? "\t" : "") + text;
    }
    out.push_back(line);
  }
  return out;
}

void ExpectSameRows(const std::vector<std::string>& actual_rows,
                    const std::vector<std::string>& expected_rows) {
  // set_difference on sorted ranges counts duplicates. Expected {a, a} against actual {a} leaves
  // one "a" missing.
  std::vector<std::string> actual = actual_rows, expected = expected_rows, missing, extra;
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                      std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  std::string report;
  // The report lists at most five rows of each kind. The counts still give the full totals.
  for (size_t i = 0; i < missing.size() && i < 5; ++i) report += "\n  missing:  " + missing[i];
  for (size_t i = 0; i < extra.size() && i < 5; ++i) report += "\n  unwanted: " + extra[i];
  EXPECT_TRUE(missing.empty() && extra.empty())
      << missing.size() << " rows missing, " << extra.size() << " rows not expected" << report;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
  return buffer;
}

// The embedded trace lives only inside the braces, so it does not also label the server run.
void ForEachStore(const std::function<void(const ServerDatabase* server)>& test) {
  {
    SCOPED_TRACE("embedded");
    test(nullptr);
  }
  if (!ServerDatabase::Available()) return;
  SCOPED_TRACE("server");
  ServerDatabase server;
  // A failed ASSERT only returns from ForEachStore, so the server run is skipped.
  ASSERT_TRUE(server.ok());
  test(&server);
}

}  // namespace e2e
