#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/rows_ahead.h"

namespace update {

// The synchronisation's selection: the master left-joined with the products by standard code,
// standard codes descending, start dates ascending (NULL lowest), ties in stored order.
//
// It is taken as a snapshot into a temporary table before the row loop starts, so the updates and
// inserts of the loop never change what later rows read (a product added for one row is not seen by
// the next row of the same code, and the joined 기준일자2 is the value stored before the run).
// Rows are then read in chunks so that memory stays flat on large masters.
//
// Given a reader (a connection whose transaction keeps reading the data as it stood before the
// loop's first write), the rows are read on it instead, without a work table, in chunks on a thread
// of their own ahead of the loop. The loop cannot then go back (Rewind).
class SyncSelection {
 public:
  // `master` and `products` are quoted, qualified table names. Without `all_rows`, only rows with
  // 고시적용일 > previous or = notice are selected.
  SyncSelection(db::Database& database, std::string master, std::string products, bool all_rows,
                double previous_notice_date, const std::string& notice_date,
                db::Database* reader = nullptr);
  ~SyncSelection();

  db::Status Open();
  int64_t total() const { return total_; }
  // Positions on the next row; false at the end. The row is current() until the next call.
  db::Status Next(bool* has_row);
  const db::Recordset& current() const { return *chunk_; }
  // Goes back so that the next call of Next() gives the row numbered `sequence` (from 1).
  db::Status Rewind(int64_t sequence);

 private:
  // The selected columns after SELECT, and the FROM clause with its conditions and their values.
  std::string Columns() const;
  std::string From(std::vector<db::Value>* params) const;
  // The selection's order.
  std::string Order() const;
  db::Status CreateTable();
  db::Status FetchChunk();

  db::Database& database_;
  db::Database* reader_;
  std::unique_ptr<db::RowsAhead> ahead_;
  std::string master_, products_, table_;
  bool all_rows_;
  double previous_;
  std::string notice_;
  int64_t total_ = 0;
  int64_t last_read_ = 0;  // 순번 of the current row
  bool started_ = false;
  bool created_ = false;
  std::unique_ptr<db::Recordset> chunk_;
  int sequence_column_ = -1;
};

// The notice date text as a bound number (NULL when it holds no digits).
db::Value NoticeAsNumber(const std::string& notice_date);

}  // namespace update
