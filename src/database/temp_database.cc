/*
 * Resolves link names to qualified tables and brings sources into the temporary database's
 * connection. SQLite files are ATTACHed, and tables of an Access file are exposed through the
 * "mdb" virtual-table module. Table() consults the links map filled by AddLink, so links must be
 * added before the SQL that names them is built. Verify uses the same resolution to read a row of
 * each source early.
 */
#include "database/temp_database.h"

#include <cstdio>

#include "db/engines.h"
#include "db/jet_errors.h"
#include "platform/files.h"

namespace database {

namespace {

// A path as an SQLite URI filename: everything but unreserved characters and "/" percent-encoded.
std::string UriPath(const std::string& host_path) {
  // Example: "/d/a b.mdb" becomes "file:/d/a%20b.mdb". Each byte of a multi-byte character is
  // encoded on its own.
  std::string out = "file:";
  for (unsigned char c : host_path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      // Four bytes exactly fit "%XX" and its terminating NUL.
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Text as an SQL string literal. Only used for the arguments of CREATE VIRTUAL TABLE, which SQLite
// takes as literal text and cannot bind.
std::string Literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string TempDatabase::Table(const std::string& name) const {
  const db::Dialect& d = connection_->dialect();
  auto it = links_.find(name);
  // A name with no link is quoted as is, so it refers to a table of the connection's own main
  // schema or of a temporary table.
  if (it == links_.end()) return d.Quote(name);
  return d.Quote(it->second.schema) + "." + d.Quote(it->second.source_table);
}

db::Status TempDatabase::Attach(const std::string& schema, const std::string& host_path,
                                bool read_only) {
  // The existence check must come before ATTACH, because ATTACH on a missing path would create an
  // empty file there.
  if (!platform::FileExists(host_path)) return db::FileNotFoundError(host_path, "SQLite");
  // mode=ro is a URI parameter, so only the read-only form needs the encoded URI. The plain path
  // is bound otherwise.
  std::string target = read_only ? UriPath(host_path) + "?mode=ro" : host_path;
  return connection_->Execute("ATTACH DATABASE ? AS " + connection_->dialect().Quote(schema),
                              {db::Value(target)});
}

void TempDatabase::Detach(const std::string& schema) {
  // The Execute status is dropped, so detaching an unattached schema passes silently.
  connection_->Execute("DETACH DATABASE " + connection_->dialect().Quote(schema));
}

db::Status TempDatabase::MountAccessTable(const std::string& local_name,
                                          const std::string& host_path, const std::string& table) {
  // The flag is set only after a successful registration, so a failed one is tried again on the
  // next mount.
  if (!mdb_module_registered_) {
    db::Status status = db::RegisterMdbModule(*connection_);
    if (!status.ok()) return status;
    mdb_module_registered_ = true;
  }
  if (!platform::FileExists(host_path)) return db::FileNotFoundError(host_path, "mdb");
  return connection_->Execute("CREATE VIRTUAL TABLE temp." +
                              connection_->dialect().Quote(local_name) + " USING mdb(" +
                              Literal(host_path) + ", " + Literal(table) + ")");
}

void TempDatabase::UnmountAccessTables() {
  // For links in the "temp" schema the source table is the mounted local name. DROP IF EXISTS lets
  // repeated calls pass, and their statuses are dropped.
  for (const auto& [name, link] : links_) {
    if (link.schema == "temp") {
      connection_->Execute("DROP TABLE IF EXISTS temp." +
                           connection_->dialect().Quote(link.source_table));
    }
  }
}

db::Status TempDatabase::Verify(const std::string& name) {
  std::unique_ptr<db::Recordset> rows;
  // The recordset is released on return, closing its cursor. Only the query's status is reported.
  return connection_->Query("SELECT * FROM " + Table(name) + connection_->dialect().LimitSuffix(1),
                            &rows);
}

}  // namespace database
