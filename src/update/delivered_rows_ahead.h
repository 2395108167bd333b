#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "database/delivered_file.h"
#include "db/database.h"

namespace update {

// The server merge's read of the delivered rows: their count, and the rows themselves with each
// standard code's rows together, its periods in order. Without a full update only the rows of
// notices after `previous` and of `notice` itself.
struct DeliveredRowsQuery {
  std::string count_sql;
  std::string rows_sql;
  std::vector<db::Value> params;
};
DeliveredRowsQuery DeliveredRowsFor(const db::Dialect& d, const std::string& table,
                                    bool full_update, double previous, const db::Value& notice);
// Runs `q` on `db`: the count, then the rows up to their first (which, sorted, is the slow part).
db::Status ReadDeliveredRows(db::Database& db, const DeliveredRowsQuery& q, int64_t* count,
                             std::unique_ptr<db::Recordset>* rows);

// A full update's delivered rows, counted and sorted for the server merge on a connection of their
// own while the run is checked: the checks leave the second processor idle, and the merge can then
// send its first rows at once.
class DeliveredRowsAhead {
 public:
  // Starts the read where the delivered file takes a second connection; null otherwise.
  static std::unique_ptr<DeliveredRowsAhead> Start(database::DeliveredFile& delivered);
  // Waits for the read; a run that does not take the rows only waits for it to end.
  ~DeliveredRowsAhead();

  // Waits for the count and the first row, and hands over the rows and the connection they read
  // on, which must outlive them.
  db::Status Take(int64_t* count, std::unique_ptr<db::Recordset>* rows,
                  std::unique_ptr<db::Database>* connection);

 private:
  std::unique_ptr<db::Database> reader_;
  std::future<db::Status> read_;
  int64_t count_ = 0;
  std::unique_ptr<db::Recordset> rows_;
};

}  // namespace update
