#pragma once

#include <optional>
#include <string>

#include "db/status.h"

namespace startup {
struct Program;
}

namespace update {

// A note, kept in the database folder, that an update refreshed the master but has not yet
// finished synchronising the products. It holds the previous notice date the update started from.
//
// Without it, a run that dies during the synchronisation (power cut, killed process) would leave a
// refreshed master whose newest notice the next run takes as "previous", so that run would select
// only the rows of the delivered notice and never reach the products the first run did not.
class PendingSync {
 public:
  explicit PendingSync(std::string host_path) : path_(std::move(host_path)) {}
  // The note of the embedded store: 약가갱신미완료.txt beside the databases.
  static PendingSync ForEmbeddedStore(const startup::Program& program);

  // The previous notice date of an update that did not finish, if there is one.
  std::optional<double> Read() const;
  // Records `previous_notice_date` durably (written whole, then renamed into place).
  db::Status Write(double previous_notice_date) const;
  // The update finished: nothing is pending any more.
  void Clear() const;

 private:
  std::string path_;
};

}  // namespace update
