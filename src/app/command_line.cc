/*
 * Turns the program's arguments into a CommandLine and provides the usage and version texts that
 * main prints. Each argument sets one field, and only --timings consumes the argument after it;
 * --help and --version are only recorded, for the caller to act on once the whole line parses.
 * Parsing stops at the first error with a message in error, leaving the fields set before it.
 */
#include "app/command_line.h"

namespace app {

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error) {
  using Answers = ui::RunOptions::Answers;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--console") {
      out->console = true;
    } else if (arg == "--yes" || arg == "--no") {
      const Answers answer = arg == "--yes" ? Answers::kYes : Answers::kNo;
      // Repeating the same answer is allowed; only a switch from one answer to the other fails, as
      // in --yes --no.
      if (out->options.answers != Answers::kAsk && out->options.answers != answer) {
        *error = "--yes and --no cannot be given together.";
        return false;
      }
      out->options.answers = answer;
    } else if (arg == "--full") {
      out->options.full_update = true;
    } else if (arg == "--start") {
      out->options.start = true;
    } else if (arg == "--continue-on-error") {
      out->options.continue_on_error = true;
    } else if (arg == "--dry-run") {
      out->options.dry_run = true;
    } else if (arg == "--timings") {
      if (i + 1 >= argc) {
        *error = "--timings needs a file name.";
        return false;
      }
      // A later --timings replaces an earlier file name.
      out->timings_file = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      out->help = true;
    } else if (arg == "--version") {
      out->version = true;
    } else {
      *error = "Unknown argument: " + arg;
      return false;
    }
  }
  return true;
}

std::string Usage() {
  return "Usage: 약품자료갱신 [--console] [--yes | --no] [--full] [--start] [--continue-on-error]\n"
         "                  [--dry-run] [--timings FILE]\n"
         "       약품자료갱신 --help | --version\n"
         "  --console  run in the terminal even when a display is present\n"
         "  --yes      answer Yes to the questions of start-up, the full-update warning and\n"
         "             \"notice already applied\" (--no: answer No); a failed row then stops the\n"
         "             run, and a full update from a list under half the master stops it too\n"
         "  --full     tick 전체약가갱신 (full price update) once the update window is ready\n"
         "  --start    press start as soon as the update window is ready\n"
         "  --continue-on-error  skip a row that fails and go on, without asking; the run\n"
         "             still ends with status 1 and names the failed rows\n"
         "  --dry-run  the whole run (checks, counts and report) on a copy of the data; the\n"
         "             pharmacy's data and the delivered file stay as they were\n"
         "  --timings FILE  write the time, rows and memory of each phase to FILE\n"
         "  --help     print this text; --version: print the version\n"
         "Exit status: 0 updated, 2 ended by the user without an update, 1 failure (also when\n"
         "any row failed).\n"
         "Drive C: is the folder named by TARNEXA_DRIVE_C; other drives by "
         "TARNEXA_DRIVE_<LETTER>.\n"
         "Run from outside drive C: (installed), the program folder is C:\\Tarnexa\\SUBPRG: it\n"
         "holds Error.LOG and receives the delivered file 심평원약.MDB.\n";
}

// TX_VERSION must be defined at build time as a string.
std::string VersionText() { return std::string("약품자료갱신 ") + TX_VERSION + "\n"; }

}  // namespace app
