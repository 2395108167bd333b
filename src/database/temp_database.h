#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "db/database.h"

namespace database {

// The temporary database: a connection whose linked tables point into other databases. In the
// embedded store it is datTemp.mdb (SQLite) with the sources ATTACHed and a catalog of links (name,
// connect string, source table); in server mode it holds the delivered file and has no links.
// All SQL of the update procedures names its tables through Table(), which resolves a link name to
// its qualified source in this one place.
class TempDatabase {
 public:
  struct Link {
    std::string schema;        // attached schema that holds the source ("main_db", "refer", ...)
    std::string source_table;  // table name in the source
  };

  explicit TempDatabase(std::unique_ptr<db::Database> connection)
      : connection_(std::move(connection)) {}

  db::Database& db() { return *connection_; }

  void AddLink(const std::string& name, Link link) { links_[name] = std::move(link); }

  // Quoted, qualified source of a link name ("DBF심평원약" → "refer"."DBF심평원약가"); a name that
  // is no link comes back quoted as it is.
  std::string Table(const std::string& name) const {
    const db::Dialect& d = connection_->dialect();
    auto it = links_.find(name);
    if (it == links_.end()) return d.Quote(name);
    return d.Quote(it->second.schema) + "." + d.Quote(it->second.source_table);
  }

 private:
  std::unique_ptr<db::Database> connection_;
  std::map<std::string, Link> links_;
};

}  // namespace database
