#pragma once

#include <memory>
#include <string>
#include <thread>

#include "db/database.h"
#include "db/status.h"
#include "update/run_context.h"

namespace update {

// The run's backup (when the run has a backup folder) of the data as it stood before the run's
// first write; the newest few are kept. Where the store gives a connection that keeps reading the
// data as it stood, the backup is made on it in a thread beside the run's first writes, and the
// run must Wait() for it before its first commit; else Start() makes it at once.
class RunBackup {
 public:
  explicit RunBackup(RunContext& run) : run_(run) {}
  ~RunBackup();
  RunBackup(const RunBackup&) = delete;
  RunBackup& operator=(const RunBackup&) = delete;

  // False when the backup failed (the message names the folder and the cause): the run must stop
  // before its first write.
  bool Start();
  // Waits for a backup made beside the writes. A failure is shown as Start() shows it and returned:
  // the run must undo its writes and stop.
  db::Status Wait();
  bool failed() const { return failed_; }

 private:
  // Shows the failure, or keeps the newest backups after a success.
  db::Status Finish(const db::Status& status);

  RunContext& run_;
  std::unique_ptr<db::Database> reader_;
  std::thread thread_;
  db::Status status_;
  std::string made_;
  bool failed_ = false;
};

}  // namespace update
