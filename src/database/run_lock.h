#pragma once

#include <memory>
#include <string>

#include "config/paths.h"
#include "db/database.h"
#include "platform/drive_map.h"

namespace database {

// The name under which a run locks the pharmacy's data, and the lock file's name in the database
// folder of the embedded store.
inline constexpr char kRunLockName[] = "약품자료갱신";
inline constexpr char kRunLockFile[] = "약품자료갱신.lock";

// Keeps a second run off the same pharmacy data for as long as it lives. The single-instance lock
// of start-up is per account and per runtime folder; this one lies beside the data, so two
// accounts (or two runtime folders) cannot update one pharmacy at once.
class RunLock {
 public:
  virtual ~RunLock() = default;
};

struct RunLockAttempt {
  enum class State { kHeld, kBusy, kFailed };
  State state = State::kFailed;
  std::unique_ptr<RunLock> lock;  // while held (may be empty where the connection holds it)
  std::string failure;            // what could not be locked, and why (kFailed)
};

// The embedded store: an exclusive lock on the lock file in the database folder. A database folder
// that does not exist holds no data to lock (the database step reports the missing files).
RunLockAttempt LockEmbeddedData(const config::Paths& paths, const platform::DriveMap& drives);

// A server: the server's session lock on the main connection, held until the connection closes.
RunLockAttempt LockServerData(db::Database& connection);

}  // namespace database
