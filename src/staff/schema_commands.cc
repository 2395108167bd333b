/*
 * Answers tx-store's tables and export commands: both first open their data sources (the one
 * named, else the pharmacy's two embedded files, else its server), then query each source's
 * catalog in that order. Without a table name, the tables of every source are listed, indented
 * under the source's label when there is more than one; with a name, the columns are printed from
 * each source that has that table. Export checks every table name before writing anything, then
 * takes each table from the first source that has it. The first failure stops the run, and files
 * written before it stay.
 */
#include "staff/schema_commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "db/catalog.h"
#include "toolkit/dbf_export.h"
#include "toolkit/kvo_ado.h"

namespace staff {

namespace {

// One open data source and the name it is shown under.
struct Source {
  // The path as the staff gave it, or "server/database" for a server; it begins every message
  // about this source.
  std::string label;
  toolkit::Kvo_Ado::Connection connection;
};

// Lowers a copy of text only, so the suffix must already be lower case: "BOOK.XLS" matches ".xls",
// but a suffix of ".XLS" would match nothing.
bool EndsWith(std::string text, const std::string& suffix) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A table name that names a file inside the target folder: no separator, no drive, not "." or
// "..", no control character.
bool ConfinedFileName(const std::string& table) {
  // An empty name would give "<folder>/.dbf", and "." or ".." would name the folder itself or its
  // parent.
  if (table.empty() || table == "." || table == "..") return false;
  for (char c : table) {
    // A separator or a drive colon could place the file outside the folder; bytes from 0x80 up
    // pass, so CP949 table names are kept.
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// Chooses the kind of source from the path: a Windows form ending in .xls opens as Excel, an
// existing host directory as a dBASE folder, and anything else as Access, so a mistyped path is
// reported by the MDB connection.
bool OpenOne(Pharmacy& pharmacy, const std::string& given, Source* out, std::string* error) {
  toolkit::Kvo_Ado ado(pharmacy.drives);
  const std::string host = pharmacy.drives.HostPathOf(given);
  const std::string path = pharmacy.drives.ToWindows(host);
  bool opened;
  if (EndsWith(path, ".xls")) {
    opened = ado.DBConnection_EXCEL(out->connection, path, "");
  } else if (std::filesystem::is_directory(host)) {
    opened = ado.DBConnection_FOX(out->connection, path);
  } else {
    opened = ado.DBConnection_MDB(out->connection, path, "", 0);
  }
  out->label = given;
  // The label is set even on failure, and the message names the path as given, not the converted
  // one.
  if (!opened) *error = given + ": " + ado.last_error().description;
  return opened;
}

// The sources a command reads: the one named, else the pharmacy's files or server.
bool OpenSources(Pharmacy& pharmacy, const ServerOptions& server, const std::string& source,
                 std::vector<Source>* out, std::string* error) {
  // A named source replaces the pharmacy's own sources entirely.
  if (!source.empty()) {
    out->emplace_back();
    return OpenOne(pharmacy, source, &out->back(), error);
  }
  if (pharmacy.embedded()) {
    // Main comes before refer, and this order decides which one ExportCommand uses when both hold
    // a table.
    for (const std::string& file : {pharmacy.paths.main_database, pharmacy.paths.refer_database}) {
      out->emplace_back();
      if (!OpenOne(pharmacy, file, &out->back(), error)) return false;
    }
    return true;
  }
  // May ask for the password on the terminal.
  const database::ServerConnectionValues values = ServerValuesFor(pharmacy, server);
  toolkit::Kvo_Ado ado(pharmacy.drives);
  ado.odbc_driver = values.driver;
  out->emplace_back();
  out->back().label = values.server_name + "/" + values.database;
  if (ado.DBConnection_SQL(out->back().connection, values.server_name, values.database, values.user,
                           values.password)) {
    return true;
  }
  *error = out->back().label + ": " + ado.last_error().description;
  return false;
}

}  // namespace

int TablesCommand(Pharmacy& pharmacy, const ServerOptions& server, const std::string& source,
                  const std::string& table) {
  std::vector<Source> sources;
  std::string error;
  if (!OpenSources(pharmacy, server, source, &sources, &error)) {
    std::fprintf(stderr, "tx-store: %s\n", error.c_str());
    return kExitFailed;
  }
  // With no table named there is nothing to find, so success depends only on every listing
  // working; with a name, found stays false until some source has the table.
  bool found = table.empty();
  for (Source& s : sources) {
    if (table.empty()) {
      std::vector<std::string> tables;
      db::Status status = db::ListTables(*s.connection, &tables);
      if (!status.ok()) {
        std::fprintf(stderr, "tx-store: %s: %s\n", s.label.c_str(), status.ToString().c_str());
        return kExitFailed;
      }
      if (sources.size() > 1) std::printf("%s\n", s.label.c_str());
      for (const std::string& name : tables)
        std::printf("%s%s\n", sources.size() > 1 ? "  " : "", name.c_str());
      continue;
    }
    bool has = false;
    // A failed HasTable counts as absent, so the search goes on in the next source instead of
    // stopping.
    if (!db::HasTable(*s.connection, table, &has).ok() || !has) continue;
    found = true;
    std::vector<db::CatalogColumn> columns;
    db::Status status = db::ListColumns(*s.connection, table, &columns);
    if (!status.ok()) {
      std::fprintf(stderr, "tx-store: %s: %s\n", s.label.c_str(), status.ToString().c_str());
      return kExitFailed;
    }
    std::printf("%s: %s\n", s.label.c_str(), table.c_str());
    for (const db::CatalogColumn& c : columns) {
      // The size is shown only when positive: a text column of size 20 prints "(20)", one of size
      // 0 prints nothing.
      std::printf("  %s\t%s%s\t%s\n", c.name.c_str(), c.type_name.c_str(),
                  c.size > 0 ? ("(" + std::to_string(c.size) + ")").c_str() : "",
                  c.nullable ? "" : "NOT NULL");
    }
  }
  if (found) return kExitOk;
  std::fprintf(stderr, "tx-store: no table %s\n", table.c_str());
  return kExitRefused;
}

int ExportCommand(Pharmacy& pharmacy, const ServerOptions& server, const std::string& source,
                  const std::vector<std::string>& tables, const std::string& folder) {
  std::vector<Source> sources;
  std::string error;
  if (!OpenSources(pharmacy, server, source, &sources, &error)) {
    std::fprintf(stderr, "tx-store: %s\n", error.c_str());
    return kExitFailed;
  }
  const std::string host_folder = pharmacy.drives.HostPathOf(folder);
  // A table's file is <folder>/<table>.dbf: a name that would place it anywhere else is refused
  // before anything is written.
  for (const std::string& table : tables) {
    if (!ConfinedFileName(table)) {
      std::fprintf(stderr,
                   "tx-store: the table name '%s' cannot be a file name in %s; nothing "
                   "was exported\n",
                   table.c_str(), folder.c_str());
      return kExitRefused;
    }
  }
  for (const std::string& table : tables) {
    Source* from = nullptr;
    for (Source& s : sources) {
      bool has = false;
      // Only the first source with the table is kept; the same table in a later source is ignored.
      if (from == nullptr && db::HasTable(*s.connection, table, &has).ok() && has) from = &s;
    }
    // Stops here, and the tables before this one in the list have already been written.
    if (from == nullptr) {
      std::fprintf(stderr, "tx-store: no table %s\n", table.c_str());
      return kExitRefused;
    }
    const std::string file = host_folder + "/" + table + ".dbf";
    db::Status status = toolkit::ExportToDbf(*from->connection, table, file);
    if (!status.ok()) {
      std::fprintf(stderr, "tx-store: %s: %s\n", table.c_str(), status.ToString().c_str());
      return kExitFailed;
    }
    std::printf("%s\n", file.c_str());
  }
  return kExitOk;
}

}  // namespace staff
