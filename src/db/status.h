#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace db {

// Outcome of a database call. Engine errors carry the numbers the program tests for where the
// meaning matches (kNotADatabase, kTableNotFound); any other error keeps the engine's own number
// and message.
class Status {
 public:
  static constexpr int32_t kNotADatabase = 3343;   // unrecognised format / not a database
  static constexpr int32_t kTableNotFound = 3078;  // input table or query not found
  static constexpr int32_t kFileNotFound = 3024;   // a file to open does not exist
  static constexpr int32_t kNoTransaction = 3034;  // commit or rollback without a transaction
  static constexpr int32_t kItemNotFound = 3265;   // no column (field) of that name
  static constexpr int32_t kOutOfMemory = 7;       // memory could not be had

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(int32_t number, std::string description, std::string source = "") {
    Status s;
    s.ok_ = false;
    s.number_ = number;
    s.description_ = std::move(description);
    s.source_ = std::move(source);
    return s;
  }

  // An error of an engine that found its file damaged (SQLite's "malformed" and the like), which a
  // repair of the file may cure.
  static Status Damaged(int32_t number, std::string description, std::string source = "") {
    Status s = Error(number, std::move(description), std::move(source));
    s.damaged_ = true;
    return s;
  }

  // An error of an engine that gave up waiting for a lock another connection holds ("database is
  // locked"): the same call may succeed once that connection lets go.
  static Status Busy(int32_t number, std::string description, std::string source = "") {
    Status s = Error(number, std::move(description), std::move(source));
    s.busy_ = true;
    return s;
  }

  bool ok() const { return ok_; }
  bool damaged() const { return damaged_; }
  bool busy() const { return busy_; }
  int32_t number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }  // engine name, e.g. "SQLite", "ODBC"
  std::string ToString() const;

 private:
  bool ok_ = true;
  bool damaged_ = false;
  bool busy_ = false;
  int32_t number_ = 0;
  std::string description_;
  std::string source_;
};

}  // namespace db
