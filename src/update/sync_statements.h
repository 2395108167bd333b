#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/bulk_loader.h"
#include "db/column_values.h"
#include "db/database.h"
#include "update/price_row.h"

namespace update {

// The synchronisation's writes, prepared once per run and bound per row.
class SyncStatements {
 public:
  enum class Target { k상품, k사용약품 };

  SyncStatements(db::Database& database, std::string products, std::string in_use)
      : database_(database), products_(std::move(products)), in_use_(std::move(in_use)) {}

  // With `batched` (PostgreSQL only), writes are collected and sent in large statements: each
  // update of a product writes every column of the set, so only the last update per product and
  // table has a lasting effect, and updates never touch the products the run adds. The final
  // tables are those of executing every statement in turn. Finish() applies what was collected.
  db::Status Prepare(bool batched = false);

  // The cascade update of one product row, keyed by the joined 상품코드. `set_standard_code` adds
  // the 표준코드 clause; `barcode_as_text` writes 바코드2 as the text "0" instead of the number.
  db::Status Update(Target target, const PriceRow& row, bool set_standard_code,
                    bool barcode_as_text);
  // A new product with code `code`; `today` is YYYYMMDD.
  db::Status Insert(const PriceRow& row, const std::string& code, const std::string& today);

  // Batched mode: collects the writes of the rows of work table `rows` (as
  // SyncSelection::StoreLastingRows() stores them) in a few statements: the updates of each
  // product and in-use row, and the products the rows add, numbered from `first_code` in the rows'
  // order, carried over `today`. `added` receives their count. The updates are applied by Finish().
  db::Status CollectFromRows(const std::string& rows, int64_t first_code, const std::string& today,
                             int64_t* added);

  // Batched mode: sends what is left and applies the updates.
  db::Status Finish();

  // Row mode: with `on`, Update() and Insert() hold their writes until Flush(), and a product
  // updated by several rows is written once, with the values the updates leave in turn. The rows of
  // one batch touch a product many times (one row per price period), so this halves the
  // statements without changing the tables a batch leaves.
  void Defer(bool on) { deferred_ = on; }
  // Writes what was held, inserts first; on a failure the rest is dropped unwritten.
  db::Status Flush();
  // Drops what was held.
  void Discard();

  ~SyncStatements();

 private:
  // The last values for one product of one table (in the work table's column order, the sequence
  // last), and when they were collected.
  struct Pending {
    std::vector<db::Value> values;
    int64_t sequence = 0;
  };

  // The writes held for one product of one table: the values of its latest update, and the
  // 표준코드 of the latest update that set it, if any did.
  struct Held {
    PriceRow row;
    bool barcode_as_text = false;
    bool set_standard_code = false;
    std::string standard_code;
  };
  // Held writes are kept from batch to batch, with their texts' buffers; `count` are in use.
  struct HeldUpdates {
    std::vector<Held> updates;  // in the order the products were first updated
    size_t count = 0;
    std::unordered_map<std::string, size_t> at;  // by 상품코드: the place in `updates`
  };
  struct HeldInsert {
    PriceRow row;
    std::string code, today;
  };
  struct HeldInserts {
    std::vector<HeldInsert> rows;
    size_t count = 0;
  };

  db::RowStatement* UpdateStatement(Target target, bool set_standard_code) const;
  // Writes one update or new product at once, its values bound in the statement's order.
  db::Status ExecuteUpdate(Target target, const PriceRow& row, const std::string* standard_code,
                           bool barcode_as_text);
  db::Status ExecuteInsert(const PriceRow& row, const std::string& code, const std::string& today);
  void Hold(Target target, const PriceRow& row, bool set_standard_code, bool barcode_as_text);
  db::Status CreateWorkTables();
  db::Status Collect(int target, const std::string& key, db::ColumnValues row);
  db::BulkLoader& Loader(std::unique_ptr<db::BulkLoader>& loader, const std::string& table,
                         const std::vector<std::string>& columns);
  db::Status FlushUpdates(int target);
  db::Status FlushInserts();
  db::Status ApplyUpdates(int target);
  db::Status InsertFromRows(const std::string& rows, const std::vector<std::string>& values,
                            int64_t first_code, const std::string& today, int64_t* added);

  db::Database& database_;
  std::string products_, in_use_;
  std::unique_ptr<db::RowStatement> update_products_, update_products_keep_code_, update_in_use_,
      insert_;

  bool batched_ = false;
  bool work_created_ = false;
  std::string work_[2];
  std::map<std::string, Pending> pending_[2];  // by 상품코드, per target
  int64_t sequence_ = 0;
  std::vector<db::ColumnValues> inserts_;  // collected new products (batched)
  // Batched mode: the loaders of the two work tables and of the added products.
  std::unique_ptr<db::BulkLoader> work_loaders_[2], insert_loader_;

  bool deferred_ = false;
  HeldUpdates held_[2];  // per target
  HeldInserts held_inserts_;
  // The values of the last update and new product written, whose texts' buffers the next reuses.
  std::vector<db::Value> values_, insert_values_;
};

}  // namespace update
