/*
 * Copies a capped number of rows from a recordset into memory and then replays them as a
 * Recordset, with a 1-based cursor over a flat value array.
 */
#include "db/buffered_rows.h"

#include "db/column_lookup.h"

namespace db {

BufferedRows::BufferedRows(Recordset& source, int64_t limit) {
  const int columns = source.column_count();
  names_.reserve(columns);
  for (int i = 0; i < columns; ++i) names_.push_back(source.column_name(i));
  for (; rows_ < limit && !source.eof(); ++rows_) {
    for (int i = 0; i < columns; ++i) values_.push_back(source.field(i));
    status_ = source.MoveNext();
    if (!status_.ok()) break;
  }
  // After a read failure no rows are kept, so eof() is true at once (next_ 1 > rows_ 0).
  if (!status_.ok()) rows_ = 0;
}

Status BufferedRows::MoveNext() {
  // next_ stops at rows_ + 1, so MoveNext past the end stays at eof.
  if (next_ <= rows_) ++next_;
  return Status::Ok();
}

int BufferedRows::column_index(const std::string& name) const { return FindColumn(names_, name); }

const Value& BufferedRows::field(int index) const {
  static const Value kNull;
  if (eof() || index < 0 || index >= column_count()) return kNull;
  // Example: with 3 columns, at row 2, index 1 reads values_[1*3+1] = values_[4].
  return values_[(next_ - 1) * names_.size() + index];
}

}  // namespace db
