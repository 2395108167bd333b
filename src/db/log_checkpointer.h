#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace db {

// Copies the write-ahead logs of SQLite files back into their files on a thread of its own, with
// connections of its own, while another connection writes: the writer then never stops for the
// copy, and the logs stay short, so that reading through them stays fast and the copy left when
// the writing ends is small. The writer's own connection should not copy (wal_autocheckpoint 0).
// Only committed pages are copied; a file that cannot be opened is left to the writer.
class LogCheckpointer {
 public:
  explicit LogCheckpointer(const std::vector<std::string>& host_paths);
  // Stops the thread and closes its connections, so that a file's journal mode can change.
  ~LogCheckpointer();
  LogCheckpointer(const LogCheckpointer&) = delete;
  LogCheckpointer& operator=(const LogCheckpointer&) = delete;

 private:
  struct Connections;
  void Run();

  std::unique_ptr<Connections> connections_;
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace db
