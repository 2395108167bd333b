#pragma once

#include <memory>
#include <string>

#include "database/delivered_file.h"
#include "database/store.h"
#include "db/database.h"
#include "update/sync_selection.h"

namespace update {

// The table whose rows the refreshed master holds as they stand, where every column the selection
// reads is declared alike in the master and in the delivered file: SQLite then stores each
// delivered value in the master as it stands, and the selection may read the delivered rows
// instead of the master. Empty where they differ or cannot be told apart.
std::string RowsAsRefreshed(db::Database& db, const std::string& master,
                            const std::string& delivered);

// A full update's selection, made on a connection of its own from the moment the run is asked for:
// the checks before the run leave the second processor idle, and the selection is then ready when
// the master is refreshed. The synchronisation takes it over.
class SelectionAhead {
 public:
  // Starts making it where the store has a second connection and the selection may read the
  // delivered rows (RowsAsRefreshed); null otherwise.
  static std::unique_ptr<SelectionAhead> Start(database::Store& store,
                                               database::DeliveredFile& delivered,
                                               const std::string& notice_date);

  // Waits until the selection has copied the products it reads. False when the copy failed: the
  // selection is then not to be taken over.
  bool ProductsCopied();
  // The table of the rows the selection reads (RowsAsRefreshed at its start).
  const std::string& rows() const { return rows_; }

  // Hands the selection and its connection over; `reader` must outlive the selection.
  std::unique_ptr<SyncSelection> TakeOver(std::unique_ptr<db::Database>* reader);
  // Closes the selection and its connection unused: an open connection would keep the files from
  // returning to their own journal mode at the end of the run.
  void Drop();

 private:
  std::string rows_;
  std::unique_ptr<db::Database> reader_;
  std::unique_ptr<SyncSelection> selection_;
};

}  // namespace update
