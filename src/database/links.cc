/*
 * Describes how the temporary database reaches the tables of the main, reference and delivered
 * files. The five fixed link definitions name each link, its source table and its source. Each
 * source maps to a schema name, a host path and a ";DATABASE=" connect string, and a connect
 * string can be mapped back to its source. Main and reference files are attached writable and a
 * SQLite delivered file read-only. The tables of an Access delivered file are instead mounted one
 * by one into the temp schema. Every established link is verified before it counts.
 */
#include "database/links.h"

#include "db/engines.h"
#include "db/jet_errors.h"

namespace database {

namespace {

constexpr char kConnectPrefix[] = ";DATABASE=";

}  // namespace

db::Status RecordLink(db::Database& temp, const std::string& name, const std::string& connect,
                      const std::string& source_table) {
  const std::string catalog = temp.dialect().Quote(kLinkCatalog);
  db::Status status =
      temp.Execute("CREATE TABLE IF NOT EXISTS " + catalog +
                   " (name TEXT PRIMARY KEY, connect TEXT NOT NULL, source_table TEXT NOT NULL)");
  // Deleting before inserting leaves one row per name, so recording a name again replaces its
  // connect and source table; the first failing statement stops the rest and its status is
  // returned.
  if (status.ok()) status = temp.Execute("DELETE FROM " + catalog + " WHERE name = ?", {name});
  if (status.ok()) {
    status =
        temp.Execute("INSERT INTO " + catalog + " VALUES (?, ?, ?)", {name, connect, source_table});
  }
  return status;
}

const std::vector<LinkDefinition>& TempLinks() {
  // The delivered price table is linked as DBF임시심평원약, so that DBF심평원약 can name the reference
  // master (stored as DBF심평원약가).
  static const std::vector<LinkDefinition> kLinks = {
      {"사용약품", "사용약품", LinkSource::kMain},
      {"DBF심평원약", "DBF심평원약가", LinkSource::kRefer},
      {"상품", "상품", LinkSource::kRefer},
      {"DBF임시심평원약", "DBF심평원약", LinkSource::kDelivered},
      {"고시적용일", "고시적용일", LinkSource::kDelivered},
  };
  return kLinks;
}

std::string SchemaOf(LinkSource source) {
  switch (source) {
    case LinkSource::kMain:
      return "datMain";
    case LinkSource::kRefer:
      return "datRefer";
    case LinkSource::kDelivered:
      break;
  }
  // Reached for kDelivered and also for any value outside the enum.
  return "delivered";
}

std::string SourcePath(const config::Paths& paths, LinkSource source) {
  switch (source) {
    case LinkSource::kMain:
      return paths.main_database;
    case LinkSource::kRefer:
      return paths.refer_database;
    case LinkSource::kDelivered:
      break;
  }
  return paths.delivered_file;
}

std::string ConnectString(const config::Paths& paths, LinkSource source) {
  return kConnectPrefix + SourcePath(paths, source);
}

// Only an exact string match counts, tried in the order main, refer, delivered. When two paths are
// equal, the earlier source wins; on false `*source` is left untouched.
bool SourceOfConnect(const config::Paths& paths, const std::string& connect, LinkSource* source) {
  for (LinkSource candidate : {LinkSource::kMain, LinkSource::kRefer, LinkSource::kDelivered}) {
    if (connect == ConnectString(paths, candidate)) {
      *source = candidate;
      return true;
    }
  }
  return false;
}

db::Status AttachSource(TempDatabase& temp, LinkSource source, const std::string& host_path) {
  if (source != LinkSource::kDelivered) return temp.Attach(SchemaOf(source), host_path, false);
  switch (db::DetectFileKind(host_path)) {
    case db::FileKind::kSqlite:
      return temp.Attach(SchemaOf(source), host_path, /*read_only=*/true);
    case db::FileKind::kAccess:
      // An Access delivered file is not attached; EstablishLink() mounts its tables.
      return db::Status::Ok();
    case db::FileKind::kMissing:
      return db::FileNotFoundError(host_path, "mdb");
    case db::FileKind::kUnknown:
      break;
  }
  return db::NotADatabaseError(host_path, "mdb");
}

db::Status EstablishLink(TempDatabase& temp, const LinkDefinition& link,
                         const std::string& host_path) {
  if (link.source == LinkSource::kDelivered &&
      db::DetectFileKind(host_path) == db::FileKind::kAccess) {
    // An Access table is mounted under its link name and then reached in schema "temp".
    db::Status status = temp.MountAccessTable(link.name, host_path, link.source_table);
    if (!status.ok()) return status;
    temp.AddLink(link.name, {"temp", link.name});
  } else {
    if (link.source == LinkSource::kDelivered) {
      // A view or virtual table of the delivered SQLite file would run its maker's query.
      db::Status status =
          db::RequireOrdinaryTable(temp.db(), SchemaOf(link.source), link.source_table);
      if (!status.ok()) return status;
    }
    temp.AddLink(link.name, {SchemaOf(link.source), link.source_table});
  }
  return temp.Verify(link.name);
}

}  // namespace database
