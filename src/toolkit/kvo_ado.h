#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/catalog.h"
#include "db/database.h"
#include "db/ddl.h"
#include "platform/drive_map.h"

namespace toolkit {

// Particulars of the last failed open: the failure itself and the provider's first error record.
struct AdoLastError {
  int32_t number = 0;
  std::string description;
  std::string source;
  int32_t provider_number = 0;
  std::string provider_description;
  int32_t native_error = 0;
  std::string provider_source;
  std::string sql_state;
};

// A connection toolkit: opens an embedded store file (read-write) or a real Access file
// (read-only), a server through ODBC, an Excel workbook or a folder of dBASE files (both
// read-only), and lists, creates, copies and changes tables and columns in the form the connected
// engine takes. Paths are Windows paths, turned into host paths through the drive map.
//
// Every connection is a db::Database; the one opened last is the current connection, on which the
// schema operations work. Names are quoted and values bound; nothing a caller passes is pasted
// into a statement as SQL.
class Kvo_Ado {
 public:
  using Connection = std::shared_ptr<db::Database>;

  // The database kinds DataType() tells.
  static constexpr int kAccess = 0;
  static constexpr int kSqlServer = 1;
  static constexpr int kExcel = 2;
  // Error number of a change asked of a read-only connection (Jet's "cannot update; database or
  // object is read-only"), and of a kind no library here reads.
  static constexpr int32_t kReadOnly = 3027;
  static constexpr int32_t kNotSupported = 3251;
  static constexpr int32_t kUnknownFieldType = 3259;  // invalid field data type

  explicit Kvo_Ado(const platform::DriveMap& drives) : drives_(drives) {}

  // --- Connections: true when `connection` (also kept as the current one) is open; on failure the
  // last-error fields say why. A time-out below 1 stands for 600 seconds.

  // An embedded store file, or a real Access file read-only (decided by the file's header). The
  // embedded store carries no password and no engine version; both are kept and have no role.
  bool DBConnection_MDB(Connection& connection, const std::string& MDB_PATH,
                        const std::string& MDBPASSWORD, int MDBVERSION, int ConTimeOut = 0);
  // A server through ODBC, with the main connection's driver rules: `odbc_driver` (empty: FreeTDS)
  // must be a driver the driver manager knows; "host,port" gives the port. The network library
  // has no ODBC form.
  bool DBConnection_SQL(Connection& connection, const std::string& SQL_Server,
                        const std::string& SQL_DATABASE, const std::string& SQL_USERID,
                        const std::string& SQL_USERPASSWORD, int NewWorkLB = 0, int ConTimeOut = 0);
  // An Excel 97–2003 workbook (.xls), read-only; EXCELDir has no role.
  bool DBConnection_EXCEL(Connection& connection, const std::string& EXCEL_PATH,
                          const std::string& EXCELDir, int ConTimeOut = 0);
  // A folder of dBASE files, read-only.
  bool DBConnection_FOX(Connection& connection, const std::string& Path);
  // Paradox data: no maintained library reads it here; always false, with the reason in the
  // last-error fields.
  bool DBConnection_PARADOXS(Connection& connection, const std::string& Path);

  int DataType() const { return kind_; }
  const AdoLastError& last_error() const { return last_error_; }
  int command_timeout() const { return command_timeout_; }
  int mdb_version() const { return mdb_version_; }
  bool read_only() const { return read_only_; }
  std::string odbc_driver;  // the ODBC driver DBConnection_SQL uses

  // --- Listing, as a plain API (for commands) and in the suite's joined-text form.
  db::Status ListTables(std::vector<std::string>* tables);
  db::Status ListColumns(const std::string& table, std::vector<db::CatalogColumn>* columns);
  // The table names joined by ","; *count receives how many.
  std::string TableNameGet(int* count = nullptr);
  bool TableFind(const std::string& table);
  // The column names joined by ","; "ERR" when the table cannot be read.
  std::string FieldNameGet(const std::string& table, int* count = nullptr);
  bool FieldFind(const std::string& table, const std::string& field);
  enum class FieldInfoKind { kTypeName = 0, kPrecision = 1, kIsNullable = 2, kTableQualifier = 3 };
  // TYPE_NAME, the precision (length of a text), IS_NULLABLE ("YES"/"NO") or the qualifier (the
  // database) of a column; NULL when the column is not found.
  db::Value FieldInfo(const std::string& table, const std::string& field, FieldInfoKind kind);

  // --- Changes (refused on a read-only connection).
  bool TableAdd(const std::string& table, const std::string& field, int field_type, int size = 0);
  db::Status TableDelete(const std::string& table);
  // Creates `new_table` on `target` with the columns of `old_table` on the current connection and
  // the indexes of `old_table`.
  db::Status TableCopy(db::Database& target, const std::string& old_table,
                       const std::string& new_table);
  bool FieldAdd(const std::string& table, const std::string& field, int field_type, int size = 0);
  // The type name of a field-type code for the connected engine; empty for an unknown code.
  std::string FieldTypeName(int field_type) const;
  // Changes a column's type and keeps its values: adds field + "_X" of the new type, copies the
  // values into it converted, drops the old column and gives the new one the old name, all in one
  // transaction. The column moves to the end of the table.
  db::Status FieldTypeChange(const std::string& table, const std::string& field, int field_type,
                             int size = 0);
  // `value` as an SQL literal for the column: between apostrophes (doubled inside) for a text
  // column or a value that is no number, bare otherwise.
  std::string FieldTypeGetSql(const std::string& table, const std::string& field,
                              const std::string& value);
  db::Status FieldDelete(const std::string& table, const std::string& field);

 private:
  bool Opened(Connection& connection, std::unique_ptr<db::Database> opened,
              const db::Status& status, int kind, db::TypeNames names, bool read_only,
              const std::string& qualifier, int timeout);
  void SetLastError(const db::Status& status);
  db::Status Writable();
  db::Status FindColumn(const std::string& table, const std::string& field,
                        db::CatalogColumn* column);

  const platform::DriveMap& drives_;
  Connection current_;
  int kind_ = kAccess;
  db::TypeNames type_names_ = db::TypeNames::kAccess;
  bool read_only_ = false;
  std::string qualifier_;
  int command_timeout_ = 600;
  int mdb_version_ = 0;
  AdoLastError last_error_;
};

}  // namespace toolkit
