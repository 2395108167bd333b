#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "database/delivered_file.h"
#include "database/temp_database.h"
#include "db/database.h"
#include "records/record_context.h"

namespace database {

// How the product synchronisation commits its writes.
struct BatchPlan {
  enum class Mode {
    kEveryRows,  // commit every `rows` rows, then pause `pause_ms`
    kCollected,  // collect the writes and send them as a few large statements in one transaction
  };
  Mode mode = Mode::kEveryRows;
  int rows = 500;
  int pause_ms = 0;
  // A resume point is noted after every commit, so a killed run can be taken up where it stopped.
  bool resumable = false;
  // kEveryRows: each batch's writes are held and sent at its end, once per product and table.
  bool holds_writes = false;
};

// Each file's own journal mode, by the name its database is attached under.
using JournalModes = std::map<std::string, std::string>;

// Something that lasts while the synchronisation writes (the embedded store's write-ahead log).
class WriteSession {
 public:
  virtual ~WriteSession() = default;
};

// Where the pharmacy's tables live and how the update writes them: the embedded store (SQLite files
// datMain.mdb and datRefer.mdb, linked through datTemp.mdb) or a database server. The product and
// price records reach their tables through it.
class Store : public records::RecordTables {
 public:
  // The connection on which the update's statements run; every pharmacy table is reachable on it.
  db::Database& db() override = 0;
  // Quoted, qualified name on db() of a pharmacy table: `상품`, `사용약품`, `DBF심평원약` (the
  // price master, under the name it is stored as), `갱신정보`, `상품설정이력`, `DBF원료약가`,
  // `거래전표`, `입출상품`, `재고변경이력`.
  std::string Table(const std::string& name) const override = 0;
  // The connection that writes the run record 갱신정보.
  virtual db::Database& RecordWriter() = 0;
  // How the synchronisation commits. `one_by_one` asks for one statement per write even where the
  // store could collect or hold them (the reference the faster forms are compared with).
  virtual BatchPlan batches(bool one_by_one) = 0;

  // The delivered file at `host_path`: in the embedded store the links staging made (the path is
  // not read again); on a server the file opened read-only.
  virtual db::Status OpenDelivered(const std::string& host_path,
                                   std::unique_ptr<DeliveredFile>* out) = 0;

  // Starts what the synchronisation's writes need for their length; null when nothing. Where files
  // change their journal mode for the session, `note` is called with each such file's own mode
  // before any file changes (a file changes only when it returns true), so that a run killed
  // before the session ends can be undone; `remembered` holds the modes such a note kept, and a
  // file an interrupted run left in the session's mode returns to its remembered one at the end.
  virtual std::unique_ptr<WriteSession> BeginWrites(
      const JournalModes& remembered, const std::function<bool(const JournalModes&)>& note) = 0;
  // A second connection whose open transaction reads the data as it stands now, while db() goes on
  // to write it; null where the store has none (the caller then reads on db() before writing).
  virtual std::unique_ptr<db::Database> OpenSnapshotReader() { return nullptr; }
  // A second connection that reads the committed tables under the names Table() gives and may keep
  // work tables of its own, to be read on another thread while db() writes; it holds no
  // transaction open between its statements. Null where the store has none.
  virtual std::unique_ptr<db::Database> OpenSecondReader() { return nullptr; }
  // Closes the connections and repairs the reference database (the damaged-data path of the
  // synchronisation). The store is unusable afterwards.
  virtual db::Status CloseAndRepair() = 0;
};

// The embedded store over the connections start-up opened; `refer_host_path` is datRefer.mdb.
std::unique_ptr<Store> MakeEmbeddedStore(std::unique_ptr<db::Database> main_db,
                                         std::unique_ptr<TempDatabase> temp_db,
                                         std::string refer_host_path);
// Opens another connection to the same server database.
using Reconnect = std::function<db::Status(std::unique_ptr<db::Database>*)>;

// A server store over the main connection; `reconnect` (if any) opens its snapshot readers.
std::unique_ptr<Store> MakeServerStore(std::unique_ptr<db::Database> connection,
                                       Reconnect reconnect = nullptr);

}  // namespace database
