#pragma once

#include <string>
#include <vector>

#include "config/paths.h"
#include "database/temp_database.h"
#include "db/status.h"
#include "platform/drive_map.h"

namespace database {

// The database a link of the temporary database points into.
enum class LinkSource { kMain, kRefer, kDelivered };

// One linked table of the temporary database.
struct LinkDefinition {
  std::string name;          // name used in the update's SQL
  std::string source_table;  // table in the source database
  LinkSource source;
};

// The table of the temporary database that records its links (name, connect string, source
// table).
inline constexpr char kLinkCatalog[] = "link_catalog";

// Records one link in the catalog, replacing a link of that name; makes the catalog first when the
// temporary database has none yet.
db::Status RecordLink(db::Database& temp, const std::string& name, const std::string& connect,
                      const std::string& source_table);

// The five links, in the order staging makes them.
const std::vector<LinkDefinition>& TempLinks();

// Schema under which a source is attached to the temporary database.
std::string SchemaOf(LinkSource source);

// Windows path of a source database: the main or reference database, or the delivered price file.
std::string SourcePath(const config::Paths& paths, LinkSource source);

// The link's connect string as the catalog records it: ";DATABASE=" + the source's path. It carries
// no password: the embedded store's SQLite files have none.
std::string ConnectString(const config::Paths& paths, LinkSource source);

// Which source a catalog connect string names; false when it names none of them.
bool SourceOfConnect(const config::Paths& paths, const std::string& connect, LinkSource* source);

// Makes `source` reachable from `temp`: the main and reference databases are ATTACHed; a delivered
// SQLite file is ATTACHed read-only; a delivered Access file needs nothing here (each of its tables
// is mounted when its link is made). A missing delivered file fails with 3024, a file of no known
// database kind with 3343.
db::Status AttachSource(TempDatabase& temp, LinkSource source, const std::string& host_path);

// Makes one link: mounts the Access table when the source is a delivered Access file, registers the
// name with `temp` and reads one row of the source so a missing table fails here. A table of a
// delivered SQLite file that is a view or a virtual table is refused (3343) before anything of it
// runs.
db::Status EstablishLink(TempDatabase& temp, const LinkDefinition& link,
                         const std::string& host_path);

}  // namespace database
