#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/store.h"
#include "database/temp_database.h"
#include "db/log_checkpointer.h"

namespace database {

// The embedded store's write-ahead log for the length of the synchronisation.
//
// The synchronisation commits a batch every few hundred rows, and each batch writes two files
// (상품 in the reference database, 사용약품 in the main one). With rollback journals every commit
// waits for about a dozen disk flushes: both journals, the journal that ties them together, the
// folder and both files. With a write-ahead log a commit appends to the log and waits for none;
// a thread of its own (db::LogCheckpointer) copies the logs into the files (and flushes them)
// while the batches are written. A committed batch survives a killed process all the same, and a
// power failure loses at most the last batches, never the consistency of a file. Each file's batch
// is atomic on its own; a batch cut between the two files is completed by running the update
// again, as any interrupted run is.
//
// The files go back to their own journal mode when the session ends, so that nothing of this
// stays in the pharmacy's files. The main database is open twice (the temporary database links
// to it, and the program's own connection writes the run record), and a mode can only change
// through the last connection that holds a file: so the session detaches it from the temporary
// database, whose work is done, and returns its mode through `main_db`. A file that cannot
// switch (read-only, or in use elsewhere) keeps its mode and the run is only slower.
//
// A killed run never ends its session. Its files would stay in the log mode for good, and the log
// is unsafe where the pharmacy folder sits on a network share; so each file's own mode is noted
// (in the resume note) before any file switches, and the next session returns a file it finds in
// the log mode to the mode noted for it.
class EmbeddedWriteSession : public WriteSession {
 public:
  // `temp` owns the connection; the failure handler's repair path closes it before the session
  // ends, and then there is nothing to return.
  // `remembered` and `note` as Store::BeginWrites() tells.
  EmbeddedWriteSession(const std::unique_ptr<database::TempDatabase>& temp, db::Database* main_db,
                       const JournalModes& remembered,
                       const std::function<bool(const JournalModes&)>& note);
  ~EmbeddedWriteSession() override;

  EmbeddedWriteSession(const EmbeddedWriteSession&) = delete;
  EmbeddedWriteSession& operator=(const EmbeddedWriteSession&) = delete;

 private:
  struct Switched {
    std::string schema;
    std::string journal_mode;  // the mode to return to
    std::string synchronous;
    bool already_in_log = false;  // an interrupted run left it in the log mode
  };

  // Copies the switched files' logs back on a thread of their own from here on.
  void StartCheckpoints(db::Database& database);
  // Returns the main database (attached to the temporary one under `schema`) to `mode`.
  void ReturnMainDatabase(const std::string& schema, const std::string& mode);

  const std::unique_ptr<database::TempDatabase>& temp_;
  db::Database* main_db_;
  std::vector<Switched> switched_;
  std::string autocheckpoint_;  // the connection's own setting, while the checkpointer copies
  std::unique_ptr<db::LogCheckpointer> checkpointer_;
};

}  // namespace database
