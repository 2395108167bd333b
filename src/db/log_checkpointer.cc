#include "db/log_checkpointer.h"

#include <sqlite3.h>

#include <chrono>

namespace db {

namespace {

// Often enough that little is left to copy when the writing ends.
constexpr std::chrono::milliseconds kInterval{100};

}  // namespace

struct LogCheckpointer::Connections {
  std::vector<sqlite3*> handles;
  ~Connections() {
    for (sqlite3* handle : handles) sqlite3_close_v2(handle);
  }
};

LogCheckpointer::LogCheckpointer(const std::vector<std::string>& host_paths)
    : connections_(std::make_unique<Connections>()) {
  for (const std::string& path : host_paths) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
      connections_->handles.push_back(handle);
    } else {
      sqlite3_close_v2(handle);
    }
  }
  if (!connections_->handles.empty()) thread_ = std::thread([this] { Run(); });
}

LogCheckpointer::~LogCheckpointer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_requested_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LogCheckpointer::Run() {
  // A connection finds a file's log when it first reads the file.
  for (sqlite3* handle : connections_->handles) {
    sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_requested_.wait_for(lock, kInterval, [this] { return stopping_; })) {
    lock.unlock();
    // A passive copy never waits for the writer nor holds it up; what a reader still needs stays.
    for (sqlite3* handle : connections_->handles) {
      sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    lock.lock();
  }
}

}  // namespace db
