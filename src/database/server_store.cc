/*
 * A Store over one server database connection. Statements and the run record both go through that
 * same connection, and table names are only quoted by its dialect, never qualified. Snapshot and
 * second readers are separate connections opened through the reconnect callback and owned by the
 * caller. The store needs no write session.
 */
#include <memory>
#include <string>
#include <utility>

#include "database/store.h"
#include "db/engines.h"

namespace database {

namespace {

// Rows per commit when the server takes one statement per write.
constexpr int kBatchRows = 500;

// Every table in the one database of the server, the master under the name DBF심평원약.
class ServerStore : public Store {
 public:
  ServerStore(std::unique_ptr<db::Database> connection, Reconnect reconnect)
      : connection_(std::move(connection)), reconnect_(std::move(reconnect)) {}

  db::Database& db() override { return *connection_; }
  std::string Table(const std::string& name) const override {
    return connection_->dialect().Quote(name);
  }
  db::Database& RecordWriter() override { return *connection_; }

  // Writes are collected only when the dialect can collect them and the caller has not asked for
  // one statement per write. Otherwise a commit comes every kBatchRows (500) rows with no pause,
  // no resume points and no held writes.
  BatchPlan batches(bool one_by_one) override {
    if (connection_->dialect().collects_writes() && !one_by_one) {
      return BatchPlan{BatchPlan::Mode::kCollected, 0, 0, false, false};
    }
    return BatchPlan{BatchPlan::Mode::kEveryRows, kBatchRows, 0, false, false};
  }

  // `*out` is assigned only on success, so on a failed open it keeps whatever it held before.
  db::Status OpenDelivered(const std::string& host_path,
                           std::unique_ptr<DeliveredFile>* out) override {
    std::unique_ptr<db::Database> file;
    db::Status status = db::OpenDeliveredFile(host_path, &file);
    if (status.ok()) *out = std::make_unique<OpenedDeliveredFile>(std::move(file));
    return status;
  }

  // A server needs nothing held open for the writes, so `note` is never called and the remembered
  // modes are not read.
  std::unique_ptr<WriteSession> BeginWrites(
      const JournalModes&, const std::function<bool(const JournalModes&)>&) override {
    return nullptr;
  }
  // Returns null when the dialect has no snapshot reads, or when the reconnect, the setting
  // statement, Begin or the first SELECT fails. A reader that is returned keeps its transaction
  // open for the caller.
  std::unique_ptr<db::Database> OpenSnapshotReader() override {
    const db::Dialect& dialect = connection_->dialect();
    if (!dialect.has_snapshot_reads()) return nullptr;
    const std::string setting = dialect.SnapshotReadsSetting();
    std::unique_ptr<db::Database> reader = OpenSecondReader();
    // The transaction's first query takes the snapshot.
    if (!reader || !reader->Execute(setting).ok() || !reader->Begin().ok() ||
        !reader->Execute("SELECT 1").ok()) {
      return nullptr;
    }
    return reader;
  }

  // Each call opens a new connection. It is null when no reconnect was given or the reconnect
  // fails.
  std::unique_ptr<db::Database> OpenSecondReader() override {
    std::unique_ptr<db::Database> reader;
    if (!reconnect_ || !reconnect_(&reader).ok()) return nullptr;
    return reader;
  }

  db::Status CloseAndRepair() override { return db::Status::Ok(); }

 private:
  std::unique_ptr<db::Database> connection_;
  Reconnect reconnect_;
};

}  // namespace

std::unique_ptr<Store> MakeServerStore(std::unique_ptr<db::Database> connection,
                                       Reconnect reconnect) {
  return std::make_unique<ServerStore>(std::move(connection), std::move(reconnect));
}

}  // namespace database
