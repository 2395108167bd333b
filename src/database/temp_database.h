#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "db/database.h"

namespace database {

// The temporary database: a connection whose linked tables point into other databases. In the
// embedded store it is datTemp.mdb (SQLite) with the source databases ATTACHed under a schema name
// of their own and a catalog of links (name, connect string, source table) stored in the file; in
// server mode it holds the delivered file and has no links.
// All SQL of the update procedures names its tables through Table(), which resolves a link name to
// its qualified source in this one place.
class TempDatabase {
 public:
  struct Link {
    std::string schema;        // schema that holds the source: "datMain", "datRefer", "delivered",
                               // or "temp" for a table of the delivered Access file
    std::string source_table;  // table name in that schema
  };

  explicit TempDatabase(std::unique_ptr<db::Database> connection)
      : connection_(std::move(connection)) {}

  db::Database& db() { return *connection_; }

  void AddLink(const std::string& name, Link link) { links_[name] = std::move(link); }
  const std::map<std::string, Link>& links() const { return links_; }

  // Quoted, qualified source of a link name ("DBF심평원약" → "datRefer"."DBF심평원약가"); a name
  // that is no link comes back quoted as it is.
  std::string Table(const std::string& name) const;

  // Attaches an existing SQLite file under `schema`; a missing file fails with 3024 (ATTACH would
  // otherwise create an empty database in its place). `read_only` opens it with mode=ro.
  db::Status Attach(const std::string& schema, const std::string& host_path, bool read_only);
  // Detaches `schema`; detaching a schema that is not attached is not an error.
  void Detach(const std::string& schema);
  // Makes table `table` of the Access file at `host_path` readable as temp.`local_name` through
  // the read-only "mdb" virtual-table module.
  db::Status MountAccessTable(const std::string& local_name, const std::string& host_path,
                              const std::string& table);
  // Drops the tables MountAccessTable made, so that the Access file's image is handed back once no
  // other connection has them mounted. Their links stay: a read through one fails, rather than
  // finding a table of the same name elsewhere.
  void UnmountAccessTables();
  // Reads one row of the link's source, so a missing table or unreadable file fails now rather
  // than in the middle of an update.
  db::Status Verify(const std::string& name);

 private:
  std::unique_ptr<db::Database> connection_;
  std::map<std::string, Link> links_;
  bool mdb_module_registered_ = false;
};

}  // namespace database
