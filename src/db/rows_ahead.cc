/*
 * Streams a query's rows as chunks. The constructor starts a thread running Read, which opens the
 * cursor, fills BufferedRows chunks and passes each through Hand into a queue capped at
 * kChunksAhead. Next takes chunks from the front of that queue. One mutex guards the queue,
 * status_ and both flags, and one condition variable wakes both sides. The destructor sets
 * stopping_, which makes a waiting Hand return false so that Read ends before the join.
 */
#include "db/rows_ahead.h"

#include <utility>

namespace db {

RowsAhead::RowsAhead(Database& database, std::string sql, std::vector<Value> params,
                     int64_t chunk_rows)
    : database_(database), chunk_rows_(chunk_rows) {
  thread_ = std::thread(&RowsAhead::Read, this, std::move(sql), std::move(params));
}

RowsAhead::~RowsAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RowsAhead::Read(std::string sql, std::vector<Value> params) {
  std::unique_ptr<Recordset> cursor;
  Status s = database_.Query(sql, params, &cursor);
  while (s.ok() && !cursor->eof()) {
    auto chunk = std::make_unique<BufferedRows>(*cursor, chunk_rows_);
    s = chunk->status();
    if (s.ok() && !Hand(std::move(chunk))) return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = s;
  finished_ = true;
  changed_.notify_all();
}

bool RowsAhead::Hand(std::unique_ptr<BufferedRows> chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || chunks_.size() < kChunksAhead; });
  if (stopping_) return false;
  chunks_.push_back(std::move(chunk));
  changed_.notify_all();
  return true;
}

Status RowsAhead::Next(std::unique_ptr<BufferedRows>* chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return finished_ || !chunks_.empty(); });
  chunk->reset();
  // This is reached only once finished_ is set, so status_ is final; an ok status here means the
  // rows ran out.
  if (chunks_.empty()) return status_;
  *chunk = std::move(chunks_.front());
  chunks_.pop_front();
  changed_.notify_all();
  return Status::Ok();
}

}  // namespace db
