// The connection half of Kvo_Ado: each kind of data opened as a db::Database.
#include <utility>

#include "database/server_connection.h"
#include "db/engines.h"
#include "db/jet_errors.h"
#include "db/odbc_drivers.h"
#include "toolkit/kvo_ado.h"
#include "toolkit/snapshot.h"

namespace toolkit {

namespace {

// Seconds used as the command timeout when a caller passes a value below 1. DBConnection_FOX and
// DBConnection_PARADOXS always pass 0.
constexpr int kDefaultTimeout = 600;

// "… (SQLSTATE 08001)" → "08001".
std::string SqlStateOf(const std::string& description) {
  const std::string marker = "(SQLSTATE ";
  // rfind takes the last marker in the text, and substr returns at most five characters after it,
  // fewer if the text ends sooner. Without a marker the result is the empty string.
  size_t at = description.rfind(marker);
  return at == std::string::npos ? "" : description.substr(at + marker.size(), 5);
}

// The password never reaches the last-error texts, whatever a driver echoes.
std::string Masked(std::string text, const std::string& password) {
  if (password.empty()) return text;
  // Each search resumes 4 characters past the start of the last replacement, which is just past
  // the inserted "****", so the mask itself is not searched again. For example, password "pw" in
  // "user pw, pw" gives "user ****, ****".
  for (size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 4)) {
    text.replace(at, password.size(), "****");
  }
  return text;
}

}  // namespace

// The status number fills number, provider_number and native_error alike. Description and source
// fill both their plain and provider fields, and sql_state comes from the description, so each
// failure overwrites every field set here.
void Kvo_Ado::SetLastError(const db::Status& status) {
  last_error_.number = status.number();
  last_error_.description = status.description();
  last_error_.source = status.source();
  last_error_.provider_number = status.number();
  last_error_.provider_description = status.description();
  last_error_.native_error = status.number();
  last_error_.provider_source = status.source();
  last_error_.sql_state = SqlStateOf(status.description());
}

// The shared ending of every DBConnection_ method. On failure it records last_error_ and returns
// false, leaving current_, kind_, type_names_, read_only_, qualifier_ and command_timeout_ as they
// were. On success it clears last_error_ and installs the new database as both `connection` and
// current_.
bool Kvo_Ado::Opened(Connection& connection, std::unique_ptr<db::Database> opened,
                     const db::Status& status, int kind, db::TypeNames names, bool read_only,
                     const std::string& qualifier, int timeout) {
  // The slot is emptied before the status is checked, so even a failed open drops whatever
  // `connection` held before.
  connection.reset();
  if (!status.ok()) {
    SetLastError(status);
    return false;
  }
  last_error_ = AdoLastError();
  // For example, 30 gives 30 seconds and a lock wait of 30000 ms; 0 or a negative value gives 600
  // seconds and 600000 ms.
  command_timeout_ = timeout >= 1 ? timeout : kDefaultTimeout;
  opened->SetLockWait(command_timeout_ * 1000);
  connection = std::move(opened);
  current_ = connection;
  // A negative kind keeps the kind of the previous open.
  if (kind >= 0) kind_ = kind;
  type_names_ = names;
  read_only_ = read_only;
  qualifier_ = qualifier;
  return true;
}

bool Kvo_Ado::DBConnection_MDB(Connection& connection, const std::string& MDB_PATH,
                               const std::string& /*MDBPASSWORD*/, int MDBVERSION, int ConTimeOut) {
  // Stored before the file is examined, so it changes even when the open fails.
  mdb_version_ = MDBVERSION;
  const std::string host = drives_.ToHost(MDB_PATH);
  std::unique_ptr<db::Database> opened;
  db::Status status;
  // The detected kind of the host path picks the engine. A missing or unrecognised file gets an
  // error status that names the path as the caller gave it.
  const db::FileKind file_kind = db::DetectFileKind(host);
  switch (file_kind) {
    case db::FileKind::kSqlite:
      status = db::OpenSqlite(host, /*create=*/false, &opened);
      break;
    case db::FileKind::kAccess:
      status = db::OpenDeliveredFile(host, &opened);
      break;
    case db::FileKind::kMissing:
      status = db::FileNotFoundError(MDB_PATH, "Access");
      break;
    case db::FileKind::kUnknown:
      status = db::NotADatabaseError(MDB_PATH, "Access");
      break;
  }
  // Only a genuine Access file is read-only and uses Access type names; a SQLite file is writable
  // with SQLite names, yet both record kAccess as the kind. The qualifier is the caller's path,
  // not the host path.
  const bool access = file_kind == db::FileKind::kAccess;
  return Opened(connection, std::move(opened), status, kAccess,
                access ? db::TypeNames::kAccess : db::TypeNames::kSqlite, access, MDB_PATH,
                ConTimeOut);
}

bool Kvo_Ado::DBConnection_SQL(Connection& connection, const std::string& SQL_Server,
                               const std::string& SQL_DATABASE, const std::string& SQL_USERID,
                               const std::string& SQL_USERPASSWORD, int /*NewWorkLB*/,
                               int ConTimeOut) {
  database::ServerConnectionValues values;
  values.server_name = SQL_Server;
  values.database = SQL_DATABASE;
  values.user = SQL_USERID;
  values.password = SQL_USERPASSWORD;
  values.driver = odbc_driver;
  // The driver check falls back to FreeTDS when odbc_driver is empty, while the connection values
  // carry odbc_driver unchanged.
  const std::string driver = odbc_driver.empty() ? "FreeTDS" : odbc_driver;
  std::unique_ptr<db::Database> opened;
  db::Status status = db::IsKnownOdbcDriver(driver)
                          ? db::OpenOdbc(database::ConnectionString(values), &opened)
                          : db::Status::Error(db::Status::kFileNotFound,
                                              "unknown ODBC driver '" + driver + "'", "ODBC");
  // Rebuilt so the error keeps its number and source, but every occurrence of the password in the
  // driver's text is masked.
  if (!status.ok()) {
    status = db::Status::Error(status.number(), Masked(status.description(), SQL_USERPASSWORD),
                               status.source());
  }
  // The dialect of an opened connection picks the type names; without a connection, the SQL Server
  // names are passed.
  const db::TypeNames names =
      opened ? db::TypeNamesOf(opened->dialect()) : db::TypeNames::kSqlServer;
  return Opened(connection, std::move(opened), status, kSqlServer, names, false, SQL_DATABASE,
                ConTimeOut);
}

bool Kvo_Ado::DBConnection_EXCEL(Connection& connection, const std::string& EXCEL_PATH,
                                 const std::string& /*EXCELDir*/, int ConTimeOut) {
  std::unique_ptr<db::Database> opened;
  // Workbooks open read-only with Access type names, and the qualifier is the path as given.
  db::Status status = OpenExcelWorkbook(drives_.ToHost(EXCEL_PATH), &opened);
  return Opened(connection, std::move(opened), status, kExcel, db::TypeNames::kAccess, true,
                EXCEL_PATH, ConTimeOut);
}

bool Kvo_Ado::DBConnection_FOX(Connection& connection, const std::string& Path) {
  std::unique_ptr<db::Database> opened;
  db::Status status = OpenDbaseFolder(drives_.ToHost(Path), &opened);
  // The kind is left as it was: DataType tells only Access, server and Excel.
  return Opened(connection, std::move(opened), status, -1, db::TypeNames::kAccess, true, Path, 0);
}

// Always fails with kNotSupported, so its only effects are clearing `connection` and setting
// last_error_; type_names_ is passed back unchanged.
bool Kvo_Ado::DBConnection_PARADOXS(Connection& connection, const std::string& Path) {
  return Opened(connection, nullptr,
                db::Status::Error(kNotSupported,
                                  "Paradox data cannot be opened: no Paradox reader is available "
                                  "on this system ('" +
                                      Path + "').",
                                  "Paradox"),
                -1, type_names_, true, Path, 0);
}

}  // namespace toolkit
