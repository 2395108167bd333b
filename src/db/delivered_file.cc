// The delivered price file: an Access file read live through "mdb" virtual tables, or a SQLite
// file attached read-only, either way a database of its own in which each table has its own name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "db/engines.h"
#include "db/jet_errors.h"
#include "db/mdb_reader.h"
#include "db/sqlite_database.h"

namespace db {

namespace {

constexpr char kSource[] = "Access";

std::string Literal(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return literal + "'";
}

// A read-only URI for ATTACH; every byte outside the unreserved set is percent-encoded so that
// '?', '#' and '%' in a path stay part of the path.
std::string ReadOnlyUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?mode=ro";
}

// Up to `size` bytes from the start of `path`, which must be a regular file (opened without
// waiting, so that a FIFO put in its place after the check cannot block). The count read, or -1.
ssize_t ReadRegularFileHead(const std::string& path, char* out, size_t size) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  ssize_t got = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    do got = pread(fd, out, size, 0);
    while (got < 0 && errno == EINTR);
  }
  close(fd);
  return got;
}

Status OpenAccess(const std::string& path, SqliteDatabase* database) {
  std::unique_ptr<MdbReader> file;
  Status status = MdbReader::Open(path, &file);
  if (!status.ok()) return status;
  status = RegisterMdbModule(*database);
  for (const std::string& table : file->TableNames()) {
    if (!status.ok()) break;
    // Opening the table checks its definition; a damaged one is refused here, with its own error,
    // rather than at the first query.
    std::unique_ptr<MdbTableReader> checked;
    status = file->OpenTable(table, &checked);
    if (!status.ok()) break;
    status = database->Execute("CREATE VIRTUAL TABLE temp." + database->dialect().Quote(table) +
                               " USING mdb(" + Literal(path) + ", " + Literal(table) + ")");
  }
  return status;
}

}  // namespace

FileKind DetectFileKind(const std::string& host_path) {
  struct stat info;
  if (stat(host_path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kUnknown;
  }
  // Only a regular file: a FIFO or a device would block the open or the read, or never end.
  if (!S_ISREG(info.st_mode)) return FileKind::kUnknown;
  char header[20] = {};
  if (ReadRegularFileHead(host_path, header, sizeof header) != sizeof header) {
    return FileKind::kUnknown;
  }
  if (std::memcmp(header, "SQLite format 3", 16) == 0) return FileKind::kSqlite;
  if (std::memcmp(header + 4, "Standard Jet DB", 15) == 0 ||
      std::memcmp(header + 4, "Standard ACE DB", 15) == 0) {
    return FileKind::kAccess;
  }
  return FileKind::kUnknown;
}

Status OpenDeliveredFile(const std::string& host_path, std::unique_ptr<Database>* out) {
  out->reset();
  FileKind kind = DetectFileKind(host_path);
  if (kind == FileKind::kMissing) return FileNotFoundError(host_path, kSource);
  if (kind == FileKind::kUnknown) return NotADatabaseError(host_path, kSource);

  std::unique_ptr<SqliteDatabase> database;
  Status status = OpenSqliteMemory(host_path, &database);
  if (!status.ok()) return status;
  if (kind == FileKind::kAccess) {
    status = OpenAccess(host_path, database.get());
  } else {
    database->RefuseTextWithNul();
    // A view runs the query of whoever made the file (an endless recursive one hangs the run):
    // only its tables are read. Nor may its schema call functions with side effects.
    sqlite3* handle = database->handle();
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Unqualified names find the attached tables, as the in-memory main database has none.
    status = database->Execute("ATTACH DATABASE ? AS delivered", {ReadOnlyUri(host_path)});
    if (status.ok()) status = database->Execute("SELECT count(*) FROM delivered.sqlite_master");
  }
  if (!status.ok()) return status;
  *out = std::move(database);
  return Status::Ok();
}

Status RequireOrdinaryTable(Database& database, const std::string& schema,
                            const std::string& table) {
  std::unique_ptr<Recordset> rows;
  Status status = database.Query("SELECT type, sql FROM " + database.dialect().Quote(schema) +
                                     ".sqlite_schema WHERE name = ? COLLATE NOCASE AND "
                                     "type IN ('table', 'view')",
                                 {table}, &rows);
  for (; status.ok() && !rows->eof(); status = rows->MoveNext()) {
    std::string sql = rows->field(1).AsText().substr(0, 32);
    for (char& c : sql) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool view = rows->field(0).AsText() == "view";
    if (view || sql.find("VIRTUAL") != std::string::npos) {
      return Status::Error(Status::kNotADatabase,
                           "'" + table + "' of the delivered file is " +
                               (view ? "a view" : "a virtual table") +
                               ", not a table: it is not read.",
                           "SQLite");
    }
  }
  return status;
}

}  // namespace db
