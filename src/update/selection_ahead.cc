/*
 * Lets a full update's selection start on a second connection before the run writes.
 * RowsAsRefreshed decides whether the delivered table may stand in for the refreshed master. Start
 * then builds a SyncSelection over all rows on the second reader and starts it copying the
 * products and making its table. The caller waits on ProductsCopied, then either takes the
 * selection and connection over or drops both.
 */
#include "update/selection_ahead.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "db/column_values.h"
#include "db/engines.h"

namespace update {

std::string RowsAsRefreshed(db::Database& db, const std::string& master,
                            const std::string& delivered) {
  const std::string columns = db::QuotedList(db.dialect(), SyncSelection::MasterColumns());
  std::vector<std::string> in_master, in_delivered;
  // All four tests must pass: both type lists read, equal column by column, and no column without
  // a declared type; otherwise "" tells Start not to read ahead.
  if (!db::DeclaredTypes(db, "SELECT " + columns + " FROM " + master, &in_master).ok() ||
      !db::DeclaredTypes(db, "SELECT " + columns + " FROM " + delivered, &in_delivered).ok() ||
      in_master != in_delivered ||
      std::find(in_master.begin(), in_master.end(), "") != in_master.end()) {
    return "";
  }
  return delivered;
}

std::unique_ptr<SelectionAhead> SelectionAhead::Start(database::Store& store,
                                                      database::DeliveredFile& delivered,
                                                      const std::string& notice_date) {
  auto ahead = std::make_unique<SelectionAhead>();
  ahead->rows_ =
      RowsAsRefreshed(store.db(), store.Table("DBF심평원약"), delivered.Table("DBF심평원약"));
  // Returning null here frees the half-built object.
  if (ahead->rows_.empty()) return nullptr;
  ahead->reader_ = store.OpenSecondReader();
  if (!ahead->reader_) return nullptr;
  // all_rows leaves the notice condition out of the selection's FROM, so the previous notice date
  // of 0 is never used.
  ahead->selection_ = std::make_unique<SyncSelection>(
      store.db(), ahead->rows_, store.Table("상품"), /*all_rows=*/true, /*previous_notice_date=*/0,
      notice_date, SelectionReader{ahead->reader_.get(), SelectionReader::Kind::kSecond});
  ahead->selection_->StartMakingFromCopy();
  return ahead;
}

// get() blocks until the copy has set its status; the shared future lets this be asked more than
// once.
bool SelectionAhead::ProductsCopied() { return selection_->products_copied().get().ok(); }

std::unique_ptr<SyncSelection> SelectionAhead::TakeOver(std::unique_ptr<db::Database>* reader) {
  *reader = std::move(reader_);
  return std::move(selection_);
}

void SelectionAhead::Drop() {
  // The selection goes first: its destructor waits for the making thread and may drop its work
  // table on the reader connection, which must still be open then.
  selection_.reset();
  reader_.reset();
}

}  // namespace update
