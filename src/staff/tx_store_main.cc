// tx-store: backups and moves of the pharmacy's store, for the pharmacy's staff.
//
//   tx-store init
//   tx-store backup  [--to <folder>]
//   tx-store list    [--from <folder>]
//   tx-store restore <name> [--from <folder>] [--yes]
//   tx-store move-to-server [--driver <ODBC driver>] [--server <host[,port]>] [--database <name>]
//                           [--user <name>]
//   tx-store tables [<source>] [--table <name>]
//   tx-store export <table>... [--from <source>] --to <folder>
//
// The pharmacy is the one the suite's settings file C:\Tarnexa\TX6SYS.INI names, through the
// drive map (TARNEXA_DRIVE_C), as the drug price update finds it.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/run_lock.h"
#include "staff/pharmacy_settings.h"
#include "staff/schema_commands.h"
#include "staff/store_commands.h"
#include "staff/store_common.h"
#include "toolkit/embedded_restore.h"

namespace {

// Printed on stdout for --help or -h, and on stderr after the cause of any parse failure.
constexpr char kUsage[] =
    "usage: tx-store init\n"
    "       tx-store backup  [--to <folder>]\n"
    "       tx-store list    [--from <folder>]\n"
    "       tx-store restore <name> [--from <folder>] [--yes]\n"
    "       tx-store move-to-server [--driver <ODBC driver>] [--server <host[,port]>]\n"
    "                               [--database <name>] [--user <name>]\n"
    "       tx-store tables [<source>] [--table <name>]\n"
    "       tx-store export <table>... [--from <source>] --to <folder>\n"
    "  init       creates an empty pharmacy (datMain.mdb, datRefer.mdb) in the settings' data\n"
    "             folder, and the settings file with the defaults when it is missing\n"
    "  backup     backs up the pharmacy (embedded files, or the server's database) into the\n"
    "             settings' backup folder, named from the date and time; safe while in use\n"
    "  list       lists the complete backups, and those the update took before it wrote\n"
    "  restore    puts an embedded backup back (the staff's or an update's), after backing up\n"
    "             the current data; on a server, the tables of an update's backup; refused while\n"
    "             the pharmacy programs or the drug price update run\n"
    "  move-to-server  copies the embedded pharmacy onto a server and compares every table;\n"
    "             the password comes from TX_STORE_PASSWORD or is asked, never an option\n"
    "  tables     lists the tables of a source, or the columns of one table; a source is an\n"
    "             embedded store or Access file (.mdb, .accdb), an Excel workbook (.xls) or a\n"
    "             folder of dBASE files; without one, the pharmacy's files or its server\n"
    "  export     writes tables into dBASE III files (<folder>\\<table>.dbf, text in CP949)\n"
    "  Ctrl-C stops a running operation without leaving a half-made copy.\n";

// The parsed command line: command is argv[1], names are the bare words in their order, options
// holds each valued option once with its last value, and yes is set only by restore's --yes.
struct Arguments {
  std::string command;
  std::vector<std::string> names;
  std::map<std::string, std::string> options;
  bool yes = false;
};

// Fills `args` from argv and checks the words each command takes; false with the cause in `error`,
// which main prints above the usage.
bool Parse(int argc, char** argv, Arguments* args, std::string* error) {
  // The keys are the only commands accepted, each with the options that take a value. init takes
  // none, so any word starting with -- after it is refused.
  static const std::map<std::string, std::vector<std::string>> kOptions = {
      {"init", {}},
      {"backup", {"--to"}},
      {"list", {"--from"}},
      {"restore", {"--from"}},
      {"move-to-server", {"--driver", "--server", "--database", "--user"}},
      {"tables", {"--table", "--driver", "--server", "--database", "--user"}},
      {"export", {"--from", "--to", "--driver", "--server", "--database", "--user"}}};
  if (argc < 2 || kOptions.count(argv[1]) == 0) {
    *error = "expected a command";
    return false;
  }
  args->command = argv[1];
  const std::vector<std::string>& allowed = kOptions.at(args->command);
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    // --yes is a flag only for restore; after any other command it falls to the next branch and is
    // refused as an unknown option.
    if (word == "--yes" && args->command == "restore") {
      args->yes = true;
    } else if (word.rfind("--", 0) == 0) {
      bool known = false;
      for (const std::string& option : allowed) known = known || option == word;
      // An option that is last on the line has no value: the message names the missing value when
      // the option is allowed, and names the unknown option otherwise.
      if (!known || i + 1 >= argc) {
        *error = known ? "a value is missing after " + word : "unknown option " + word;
        return false;
      }
      // The next word is taken as the value whatever it is, so "--to --from" sets --to to
      // "--from"; a repeated option keeps its last value.
      args->options[word] = argv[++i];
    } else {
      args->names.push_back(word);
    }
  }
  // export takes one or more tables and must name --to; --from may be left out.
  if (args->command == "export") {
    if (!args->names.empty() && args->options.count("--to")) return true;
    *error = "name the tables to export and the folder (--to)";
    return false;
  }
  // restore needs exactly one name and tables at most one source; every other command takes none,
  // so "tx-store backup x" fails with "unexpected x".
  const size_t names = args->command == "restore" ? 1 : 0;
  if (args->command == "tables" && args->names.size() <= 1) return true;
  if (args->names.size() != names) {
    *error =
        names ? "name one backup to restore (see tx-store list)" : "unexpected " + args->names[0];
    return false;
  }
  return true;
}

// Returns empty both when the option is absent and when it was given an empty value; main counts
// the options directly where that difference matters.
std::string Option(const Arguments& args, const std::string& name) {
  const auto found = args.options.find(name);
  return found == args.options.end() ? "" : found->second;
}

// A restore a kill interrupted is finished (or undone) before anything else reads the data.
// It runs under the lock a restore (and the update) holds: while one of them works, its files are
// its own and nothing is finished or removed here.
bool FinishInterruptedRestore(const staff::Pharmacy& pharmacy) {
  if (!pharmacy.embedded()) return true;
  const database::RunLockAttempt lock = database::LockEmbeddedData(pharmacy.paths, pharmacy.drives);
  // Busy and failed locks alike skip the recovery and let the command go on.
  if (lock.state != database::RunLockAttempt::State::kHeld) return true;
  toolkit::RestoreRecovery recovery;
  const db::Status recovered = toolkit::RecoverInterruptedRestore(pharmacy.files(), &recovery);
  if (!recovered.ok()) {
    std::fprintf(stderr, "tx-store: an interrupted restore: %s\n", recovered.ToString().c_str());
    return false;
  }
  // Any outcome other than these two prints nothing, and the command runs.
  if (recovery == toolkit::RestoreRecovery::kFinished) {
    std::fprintf(stderr,
                 "tx-store: finished a restore that was interrupted after its copies were "
                 "complete\n");
  } else if (recovery == toolkit::RestoreRecovery::kUndone) {
    std::fprintf(stderr,
                 "tx-store: removed the copies of a restore that was interrupted before it "
                 "changed anything\n");
  }
  return true;
}

// Runs the parsed command on the loaded pharmacy.
int Dispatch(const Arguments& args, staff::Pharmacy& pharmacy, bool settings_created) {
  if (args.command == "init") return staff::InitCommand(pharmacy, settings_created);
  // The one folder option is --to for backup and --from for list and restore; the commands after
  // these build their own options and do not use this one.
  staff::BackupOptions backup{Option(args, args.command == "backup" ? "--to" : "--from")};
  if (args.command == "backup") return staff::BackupCommand(pharmacy, backup);
  if (args.command == "list") return staff::ListCommand(pharmacy, backup);
  if (args.command == "restore") {
    return staff::RestoreCommand(pharmacy, backup, args.names[0], args.yes);
  }
  staff::ServerOptions server{Option(args, "--driver"), Option(args, "--server"),
                              Option(args, "--database"), Option(args, "--user")};
  if (args.command == "tables") {
    return staff::TablesCommand(pharmacy, server, args.names.empty() ? "" : args.names[0],
                                Option(args, "--table"));
  }
  if (args.command == "export") {
    return staff::ExportCommand(pharmacy, server, Option(args, "--from"), args.names,
                                Option(args, "--to"));
  }
  // Parse admits only the seven commands, so the one left here is move-to-server.
  return staff::MoveToServerCommand(pharmacy, server);
}

}  // namespace

int main(int argc, char** argv) {
  // --help, -h and --version count only as the sole argument; after a command they reach Parse as
  // unknown options.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return staff::kExitOk;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tx-store %s\n", TX_VERSION);
    return staff::kExitOk;
  }
  Arguments args;
  std::string error;
  if (!Parse(argc, argv, &args, &error)) {
    std::fprintf(stderr, "tx-store: %s\n%s", error.c_str(), kUsage);
    return 64;
  }
  const std::string driver = Option(args, "--driver");
  // Checked before the pharmacy is loaded or any recovery runs; without --driver the check is
  // skipped.
  if (args.options.count("--driver") != 0 && !staff::KnownDriver(driver)) {
    // A connection string may name a driver by its library's path, which would then be loaded.
    std::fprintf(stderr,
                 "tx-store: unknown ODBC driver '%s'; give a driver name that odbcinst -q -d "
                 "lists\n",
                 driver.c_str());
    return staff::kExitRefused;
  }
  staff::Pharmacy pharmacy;
  bool settings_created = false;
  // Only init may create a missing settings file with the defaults; settings_created tells
  // InitCommand whether that happened.
  if (!staff::LoadPharmacy(&pharmacy, &error, args.command == "init", &settings_created)) {
    std::fprintf(stderr, "tx-store: %s\n", error.c_str());
    return staff::kExitFailed;
  }
  // Runs before every command, init included; a recovery that fails ends the run with kExitFailed
  // before the command starts.
  if (!FinishInterruptedRestore(pharmacy)) return staff::kExitFailed;
  return Dispatch(args, pharmacy, settings_created);
}
