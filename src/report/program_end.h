#pragma once

namespace report {

// Exit statuses of the program.
constexpr int kExitUpdated = 0;    // an update ran to its success message
constexpr int kExitFailure = 1;    // any failure
constexpr int kExitCancelled = 2;  // the user ended it without an update

// Ends the whole program: thrown by the logic, unwound to main(), which closes the windows and
// exits with `status`. Nothing after the throw runs.
struct ProgramEnd {
  int status;
};

}  // namespace report
