#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/rows_ahead.h"

namespace update {

// A connection other than the run's own, for reading the selection's rows on another thread.
struct SelectionReader {
  enum class Kind {
    // Its transaction keeps reading the data as it stood before the loop's first write: the rows
    // come straight from the ordered query, without a work table, and the loop cannot go back
    // (Rewind).
    kSnapshot,
    // It reads what is committed: the work table is made and read back on it.
    kSecond,
  };
  db::Database* connection = nullptr;
  Kind kind = Kind::kSecond;
};

// Where each product's writes are collected and only its last one per table lasts, the rows whose
// writes last can be told apart in SQL. The conditions are over a selection row (its columns
// unqualified, the previous row's 표준코드 as 앞표준코드, the notice date as text as
// SyncSelection::kNoticeText).
struct LastingWrites {
  std::string adds;             // the row adds a product
  std::string product_written;  // the row writes its product
  std::string in_use_written;   // the row writes its product's in-use row
};

// The synchronisation's selection: the master left-joined with the products by standard code,
// standard codes descending, start dates ascending (NULL lowest), ties in stored order.
//
// It is taken as a snapshot into a temporary table before the row loop starts, so the updates and
// inserts of the loop never change what later rows read (a product added for one row is not seen by
// the next row of the same code, and the joined 기준일자2 is the value stored before the run).
// Rows are then read in chunks so that memory stays flat on large masters.
//
// Given a reader, the rows are read on it in chunks on a thread of their own, ahead of the loop.
class SyncSelection {
 public:
  // `master` and `products` are quoted, qualified table names. Without `all_rows`, only rows with
  // 고시적용일 > previous or = notice are selected.
  SyncSelection(db::Database& database, std::string master, std::string products, bool all_rows,
                double previous_notice_date, const std::string& notice_date,
                SelectionReader reader = {});
  ~SyncSelection();

  static constexpr char kNoticeText[] = "기준.고시일";

  // Stores in a work table on the run's connection the rows whose writes last: those that add a
  // product (추가 true) and each product's last row to write it (순번 = 상품끝) or its in-use row
  // (순번 = 사용끝), of each standard code and joined 상품코드, with their place in the whole
  // selection (순번) and every column the row loop reads. Sets total(); table() names the table.
  db::Status StoreLastingRows(const LastingWrites& lasting);
  const std::string& table() const { return table_; }

  // The columns of the master the selection reads: those it selects and those of its conditions.
  static std::vector<std::string> MasterColumns();

  // Begins reading the rows on the reader (making the work table first on a second reader), on a
  // thread, so that the caller can go on meanwhile. The caller writes nothing the selection reads
  // before Open() has returned.
  void StartMaking();
  // StartMaking() on a second reader, from a copy of the products' columns the selection reads,
  // taken there first: once products_copied() is ready, making the rest holds no lock on the
  // pharmacy's files, which may then change their journal mode and be written. The selection sees
  // the products as they were copied.
  void StartMakingFromCopy();
  std::shared_future<db::Status> products_copied() const { return copied_; }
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
  // The selection's rows, numbered and marked as StoreLastingRows() stores them.
  std::string LastingRows(const LastingWrites& lasting, std::vector<db::Value>* params) const;
  // Copies the columns of the products the selection reads into a work table on `on`.
  db::Status CopyProducts(db::Database& on, const std::string& copy);
  // Makes the work table on `on` and counts its rows.
  db::Status MakeTable(db::Database& on);
  db::Status CreateTable(db::Database& on);
  // Sets total_ from a COUNT query.
  db::Status Count(db::Database& on, const std::string& sql, const std::vector<db::Value>& params);
  // The work table's rows after last_read_, in order; `limit` rows at most when above 0.
  std::string ReadBack(int limit) const;
  // Starts reading the work table after last_read_ on the second reader's thread.
  void ReadAhead();
  db::Status FetchChunk();

  db::Database& database_;
  SelectionReader reader_;
  db::Database* table_db_ = nullptr;  // the connection that holds the work table
  std::future<db::Status> making_;    // StartMaking()'s work table and count
  std::unique_ptr<db::RowsAhead> ahead_;
  std::string master_, products_, table_;
  std::string joined_;  // the products the selection joins: products_ or a copy of them
  std::promise<db::Status> copying_;
  std::shared_future<db::Status> copied_;  // StartMakingFromCopy()'s copy
  bool all_rows_;
  double previous_;
  std::string notice_;
  int64_t total_ = 0;
  int64_t last_read_ = 0;  // 순번 of the current row
  bool started_ = false;
  std::unique_ptr<db::Recordset> chunk_;
  int sequence_column_ = -1;
};

// The notice date text as a bound number (NULL when it holds no digits).
db::Value NoticeAsNumber(const std::string& notice_date);

}  // namespace update
