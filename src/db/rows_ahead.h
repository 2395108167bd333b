#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/buffered_rows.h"
#include "db/database.h"

namespace db {

// The rows of a query, read in chunks on a thread of their own while the caller works through the
// chunks before them, at most a few chunks ahead (so memory stays flat). The connection is the
// thread's from construction until the object is gone.
class RowsAhead {
 public:
  RowsAhead(Database& database, std::string sql, std::vector<Value> params, int64_t chunk_rows);
  // Stops the reading and waits for the thread.
  ~RowsAhead();
  RowsAhead(const RowsAhead&) = delete;
  RowsAhead& operator=(const RowsAhead&) = delete;

  // The next chunk, waiting for it if need be; null after the last. A failure of the query or of a
  // read is returned once every chunk read before it has been taken.
  Status Next(std::unique_ptr<BufferedRows>* chunk);

 private:
  void Read(std::string sql, std::vector<Value> params);
  // Hands a chunk over; false when the reading must stop.
  bool Hand(std::unique_ptr<BufferedRows> chunk);

  static constexpr size_t kChunksAhead = 2;
  Database& database_;
  const int64_t chunk_rows_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<BufferedRows>> chunks_;
  Status status_;
  bool finished_ = false;  // the reading ended (status_ says how)
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace db
