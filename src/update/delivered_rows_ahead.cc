/*
 * Builds the count and row queries over the delivered table and runs them, either inline or on a
 * second connection through std::async, so a full update's rows are counted and sorted in the
 * background. Take later blocks on that future and moves the count, the rows and the connection to
 * the caller.
 */
#include "update/delivered_rows_ahead.h"

#include <cmath>
#include <utility>

#include "db/engines.h"

namespace update {

DeliveredRowsQuery DeliveredRowsFor(const db::Dialect& d, const std::string& table,
                                    bool full_update, double previous, const db::Value& notice) {
  DeliveredRowsQuery q;
  std::string from = " From " + table + " AS d";
  if (!full_update) {
    from += " where d." + d.Quote("고시적용일") + " > ? or d." + d.Quote("고시적용일") + " = ?";
    // The previous notice is rounded to bind as an integer. The two placeholders take it and then
    // the notice value, in that order.
    q.params = {db::Value(static_cast<int64_t>(std::llround(previous))), notice};
  }
  std::string order =
      d.Descending("d." + d.Quote("표준코드")) + ", " + d.Ascending("d." + d.Quote("적용시작일"));
  // Where the engine keeps a stored row order, that order breaks ties among rows sharing a code
  // and a start.
  if (d.has_stored_order()) order += ", " + d.StoredOrderKey("d");
  q.count_sql = "SELECT COUNT(*)" + from;
  q.rows_sql = "SELECT d.*" + from + " Order By " + order;
  return q;
}

db::Status ReadDeliveredRows(db::Database& db, const DeliveredRowsQuery& q, int64_t* count,
                             std::unique_ptr<db::Recordset>* rows) {
  std::unique_ptr<db::Recordset> counted;
  db::Status s = db.Query(q.count_sql, q.params, &counted);
  if (!s.ok()) return s;
  *count = counted->eof() ? 0 : counted->field(0).AsInt();
  return db.Query(q.rows_sql, q.params, rows);
}

std::unique_ptr<DeliveredRowsAhead> DeliveredRowsAhead::Start(database::DeliveredFile& delivered) {
  auto ahead = std::make_unique<DeliveredRowsAhead>();
  // Null makes the merge read the rows itself on the delivered file's own connection.
  if (!db::OpenSqliteAlongside(delivered.db(), &ahead->reader_).ok()) return nullptr;
  const DeliveredRowsQuery q = DeliveredRowsFor(
      ahead->reader_->dialect(), delivered.Table("DBF심평원약"), /*full_update=*/true, 0, {});
  DeliveredRowsAhead* self = ahead.get();
  ahead->read_ = std::async(std::launch::async, [self, q] {
    return ReadDeliveredRows(*self->reader_, q, &self->count_, &self->rows_);
  });
  return ahead;
}

DeliveredRowsAhead::~DeliveredRowsAhead() {
  if (read_.valid()) read_.wait();
}

db::Status DeliveredRowsAhead::Take(int64_t* count, std::unique_ptr<db::Recordset>* rows,
                                    std::unique_ptr<db::Database>* connection) {
  db::Status s = read_.get();
  *count = count_;
  *rows = std::move(rows_);
  *connection = std::move(reader_);
  return s;
}

}  // namespace update
