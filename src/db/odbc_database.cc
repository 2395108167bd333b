// The server engine: ODBC through unixODBC. Text crosses the driver manager as UTF-16 (the W
// functions and SQL_C_WCHAR): unixODBC widens narrow text byte by byte, which would garble UTF-8.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/column_lookup.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "db/jet_errors.h"
#include "platform/text.h"

namespace db {

namespace {

// The source named in every error Status that this file builds.
constexpr char kSource[] = "ODBC";
// Jet's "ODBC--call failed.", for a failure whose driver gives no native error number.
constexpr int32_t kOdbcCallFailed = 3146;

using WideString = std::basic_string<SQLWCHAR>;

// UTF-8 to UTF-16. A text never has more UTF-16 units than bytes, so the result is written in
// place and cut to its length.
WideString Widen(const std::string& text) {
  // Sized to the byte count as an upper bound. For example, "a가" is 4 bytes but gives 2 units, so
  // the string is cut from 4 units to 2.
  WideString wide(text.size(), 0);
  SQLWCHAR* out = wide.data();
  platform::PutUtf8AsUtf16(text, [&out](char16_t unit) { *out++ = unit; });
  // The distance `out` moved is the number of units written.
  wide.resize(static_cast<size_t>(out - wide.data()));
  return wide;
}

// UTF-16 to UTF-8; a text of the driver is mostly ASCII or Korean, one to three bytes a character.
std::string Narrow(const SQLWCHAR* wide, size_t size) {
  return platform::Utf16UnitsToUtf8(wide, size);
}

// The one place ODBC diagnostics become a Status.
Status OdbcError(SQLSMALLINT handle_type, SQLHANDLE handle, const std::string& context = "") {
  // Only the first diagnostic record is read. The state array holds the five SQLSTATE characters
  // plus a terminator.
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLWCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  // For the W function, the message buffer length is given in characters, not bytes.
  SQLRETURN rc = SQLGetDiagRecW(handle_type, handle, 1, state, &native, message,
                                sizeof message / sizeof message[0], &length);
  // If there is no diagnostic to read, Jet's generic code is used, with `context` appended to the
  // message.
  if (!SQL_SUCCEEDED(rc)) {
    return Status::Error(kOdbcCallFailed, "ODBC--call failed." + context, kSource);
  }
  std::string sqlstate = Narrow(state, 5);
  std::string text =
      Narrow(message, std::min<size_t>(length, sizeof message / sizeof message[0] - 1));
  // PostgreSQL's 42P01 and ODBC's 42S02, or a message naming a missing relation, all become
  // kTableNotFound, so a missing table reads alike on every engine.
  if (sqlstate == "42P01" || sqlstate == "42S02" ||
      (text.find("relation ") != std::string::npos &&
       text.find("does not exist") != std::string::npos)) {
    return Status::Error(Status::kTableNotFound, text, kSource);
  }
  // The driver's native error number becomes the Status code when there is one, and the SQLSTATE
  // is kept in the text.
  return Status::Error(native != 0 ? native : kOdbcCallFailed,
                       text + " (SQLSTATE " + sqlstate + ")", kSource);
}

// Parameter values in the form the driver reads them; they must stay put until execution.
class ParameterBuffers {
 public:
  // All four vectors are resized before any binding, so the element addresses handed to the driver
  // stay fixed until the next Bind. Parameters are bound by position, starting at 1. The first
  // failing bind returns its code at once.
  SQLRETURN Bind(SQLHSTMT stmt, const std::vector<Value>& params) {
    size_t count = params.size();
    ints_.resize(count);
    doubles_.resize(count);
    texts_.resize(count);
    indicators_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const Value& value = params[i];
      auto number = static_cast<SQLUSMALLINT>(i + 1);
      SQLRETURN rc;
      if (value.is_int()) {
        ints_[i] = value.AsInt();
        indicators_[i] = 0;
        rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                              &ints_[i], 0, &indicators_[i]);
      } else if (value.is_double()) {
        doubles_[i] = value.AsDouble();
        indicators_[i] = 0;
        rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                              &doubles_[i], 0, &indicators_[i]);
      } else if (value.is_text()) {
        texts_[i] = Widen(*value.if_text());
        // The length is in bytes, not units: "가나" widens to 2 units, so the indicator is 4.
        indicators_[i] = static_cast<SQLLEN>(texts_[i].size() * sizeof(SQLWCHAR));
        rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                              std::max<SQLULEN>(texts_[i].size(), 1), 0, texts_[i].data(),
                              indicators_[i], &indicators_[i]);
      } else {
        // Any value that is neither number nor text is sent as NULL, with no buffer, typed as wide
        // varchar.
        indicators_[i] = SQL_NULL_DATA;
        rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                              nullptr, 0, &indicators_[i]);
      }
      if (!SQL_SUCCEEDED(rc)) return rc;
    }
    return SQL_SUCCESS;
  }

 private:
  std::vector<SQLBIGINT> ints_;
  std::vector<double> doubles_;
  std::vector<WideString> texts_;
  std::vector<SQLLEN> indicators_;
};

enum class ColumnKind { kInteger, kReal, kText };

// NUMERIC and DECIMAL are read as doubles. BIT is read as an integer 0 or 1. Every type not
// listed, such as dates, is read as the text the driver converts it to.
ColumnKind KindOf(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ColumnKind::kInteger;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnKind::kReal;
    default:
      return ColumnKind::kText;
  }
}

// Owns the statement handle and frees it on destruction. Describe must run once before any Fetch;
// after each Fetch, values_ holds the current row. The recordset reads either whole blocks through
// bound arrays or single rows through SQLGetData.
class OdbcRecordset : public Recordset {
 public:
  explicit OdbcRecordset(SQLHSTMT stmt) : stmt_(stmt) {}
  ~OdbcRecordset() override { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

  // Fills names_, kinds_ and sizes_, one entry per result column, in order. A statement with no
  // result columns is at eof at once, with no binding.
  Status Describe() {
    SQLSMALLINT count = 0;
    SQLRETURN rc = SQLNumResultCols(stmt_, &count);
    if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt_);
    for (SQLSMALLINT i = 1; i <= count; ++i) {
      SQLWCHAR name[512] = {};
      SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      rc = SQLDescribeColW(stmt_, i, name, sizeof name / sizeof name[0], &name_length, &type, &size,
                           &digits, &nullable);
      if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt_);
      // The name is capped at 511 units, in case the driver reports a longer length than fits the
      // buffer.
      names_.push_back(
          Narrow(name, std::min<size_t>(name_length, sizeof name / sizeof name[0] - 1)));
      kinds_.push_back(KindOf(type));
      sizes_.push_back(size);
    }
    values_.resize(count);
    if (count == 0) {
      eof_ = true;
      return Status::Ok();
    }
    return BindBlock();
  }

  // Once eof_ is set, further calls change nothing. When the driver refused block fetching,
  // columns_ is empty and each call fetches one row and reads it with SQLGetData.
  Status Fetch() {
    if (eof_) return Status::Ok();
    if (!columns_.empty()) return FetchFromBlock();
    SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) return End(Status::Ok());
    if (!SQL_SUCCEEDED(rc)) return End(OdbcError(SQL_HANDLE_STMT, stmt_));
    for (size_t i = 0; i < values_.size(); ++i) {
      // Columns are read in ascending order, which SQLGetData requires of drivers that do not
      // allow any order.
      Status status = Load(static_cast<SQLUSMALLINT>(i + 1), kinds_[i], &values_[i]);
      if (!status.ok()) return End(status);
    }
    return Status::Ok();
  }

  bool eof() const override { return eof_; }
  Status MoveNext() override { return Fetch(); }
  int column_count() const override { return static_cast<int>(names_.size()); }
  const std::string& column_name(int index) const override { return names_.at(index); }
  int column_index(const std::string& name) const override { return FindColumn(names_, name); }
  const Value& field(int index) const override { return values_.at(index); }

 private:
  // One column bound to an array of the block: numbers as 64-bit integers or doubles, text as
  // UTF-16 of a fixed width per row.
  struct BoundColumn {
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
    size_t width = 0;  // bytes per row
  };

  // Fetches rows in blocks into bound arrays: the driver converts a block in one call, instead of
  // one call per field. Text up to the column's declared length fits its slot; a longer one (a
  // column without a declared length) is read again on its own.
  Status BindBlock() {
    // Numbers take 8 bytes a row. Text takes its declared length times two, in units, capped at
    // 4096, plus a terminator. For example, varchar(50) gives min(100, 4096) = 100 units, that is
    // 202 bytes.
    size_t row_bytes = 0;
    std::vector<size_t> widths;
    for (size_t i = 0; i < kinds_.size(); ++i) {
      size_t width = sizeof(SQLBIGINT);
      if (kinds_[i] == ColumnKind::kText) {
        const SQLULEN units =
            sizes_[i] > 0 ? std::min<SQLULEN>(sizes_[i] * 2, kMaxTextUnits) : kMaxTextUnits;
        width = (units + 1) * sizeof(SQLWCHAR);
      }
      widths.push_back(width);
      // Each row of each column also needs its indicator.
      row_bytes += width + sizeof(SQLLEN);
    }
    // Rows per block are 1 MiB divided by the row size, kept between 1 and 512. Two integer
    // columns give 32 bytes a row, so 32768 rows, clamped to 512. One text column of unknown
    // length gives 8202 bytes a row, so 127 rows.
    block_rows_ = std::clamp<size_t>(kBlockBytes / row_bytes, 1, kMaxBlockRows);
    SQLRETURN rc = SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(block_rows_), 0);
    // Anything but plain SQL_SUCCESS counts as refused, including SQL_SUCCESS_WITH_INFO. columns_
    // then stays empty, which makes Fetch use the single-row path.
    if (rc != SQL_SUCCESS) {  // the driver takes one row at a time
      SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
      return Status::Ok();
    }
    // The driver writes into fetched_ and row_status_ on each SQLFetch, so neither may move while
    // the statement is open. row_status_ is not resized after this.
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
    row_status_.resize(block_rows_);
    SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, row_status_.data(), 0);
    columns_.resize(kinds_.size());
    for (size_t i = 0; i < kinds_.size(); ++i) {
      BoundColumn& column = columns_[i];
      column.width = widths[i];
      column.data.resize(column.width * block_rows_);
      column.indicators.resize(block_rows_);
      const SQLSMALLINT type = kinds_[i] == ColumnKind::kInteger ? SQL_C_SBIGINT
                               : kinds_[i] == ColumnKind::kReal  ? SQL_C_DOUBLE
                                                                 : SQL_C_WCHAR;
      // The buffer length is in bytes: the width of one row's slot.
      rc = SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(i + 1), type, column.data.data(),
                      static_cast<SQLLEN>(column.width), column.indicators.data());
      if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt_);
    }
    return Status::Ok();
  }

  // row_ and fetched_ both start at 0, so the first call fetches a block and sets row_ back to 0.
  // Later calls step through the block. For example, with 3 rows fetched, rows 0, 1 and 2 are
  // read, then row_ becomes 3, so the next block is fetched, and SQL_NO_DATA ends the recordset.
  Status FetchFromBlock() {
    if (++row_ >= fetched_) {
      row_ = 0;
      fetched_ = 0;
      SQLRETURN rc = SQLFetch(stmt_);
      if (rc == SQL_NO_DATA) return End(Status::Ok());
      if (!SQL_SUCCEEDED(rc)) return End(OdbcError(SQL_HANDLE_STMT, stmt_));
      // A successful fetch that delivers no rows is also treated as the end.
      if (fetched_ == 0) return End(Status::Ok());
    }
    // A row that the driver marked as failed ends the recordset with the statement's diagnostics.
    if (row_status_[row_] == SQL_ROW_ERROR) return End(OdbcError(SQL_HANDLE_STMT, stmt_));
    for (size_t i = 0; i < columns_.size(); ++i) {
      Status status = LoadBound(i, &values_[i]);
      if (!status.ok()) return End(status);
    }
    return Status::Ok();
  }

  Status LoadBound(size_t index, Value* value) {
    const BoundColumn& column = columns_[index];
    const SQLLEN indicator = column.indicators[row_];
    if (indicator == SQL_NULL_DATA) {
      *value = Value();
      return Status::Ok();
    }
    const char* data = column.data.data() + column.width * row_;
    if (kinds_[index] == ColumnKind::kInteger) {
      SQLBIGINT number;
      // The value is copied out rather than cast, so the char buffer is never read through a
      // pointer of another type.
      std::memcpy(&number, data, sizeof number);
      *value = Value(static_cast<int64_t>(number));
      return Status::Ok();
    }
    if (kinds_[index] == ColumnKind::kReal) {
      double number;
      std::memcpy(&number, data, sizeof number);
      *value = Value(number);
      return Status::Ok();
    }
    // The indicator gives the full byte length, while the slot holds width minus a terminator. For
    // example, a 202-byte slot holds 200 bytes, so a text of 120 units reports 240 bytes and is
    // read again.
    const size_t capacity = column.width - sizeof(SQLWCHAR);
    if (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > capacity) {
      // Cut short by its slot: read the whole text of this row on its own.
      SQLRETURN rc =
          SQLSetPos(stmt_, static_cast<SQLSETPOSIROW>(row_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
      if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt_);
      return LoadText(static_cast<SQLUSMALLINT>(index + 1), value);
    }
    *value = Value(Narrow(reinterpret_cast<const SQLWCHAR*>(data),
                          static_cast<size_t>(indicator) / sizeof(SQLWCHAR)));
    return Status::Ok();
  }

  // Every field reads as NULL once the recordset has ended or failed. The status passed in is
  // returned unchanged.
  Status End(Status status) {
    eof_ = true;
    for (auto& value : values_) value = Value();
    return status;
  }

  // The value is assigned before rc is checked. An error is returned instead, and a NULL indicator
  // overwrites the value with an empty Value.
  Status Load(SQLUSMALLINT column, ColumnKind kind, Value* value) {
    SQLLEN indicator = 0;
    SQLRETURN rc;
    if (kind == ColumnKind::kInteger) {
      SQLBIGINT number = 0;
      rc = SQLGetData(stmt_, column, SQL_C_SBIGINT, &number, 0, &indicator);
      *value = Value(static_cast<int64_t>(number));
    } else if (kind == ColumnKind::kReal) {
      double number = 0;
      rc = SQLGetData(stmt_, column, SQL_C_DOUBLE, &number, 0, &indicator);
      *value = Value(number);
    } else {
      return LoadText(column, value);
    }
    if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt_);
    if (indicator == SQL_NULL_DATA) *value = Value();
    return Status::Ok();
  }

  // Text arrives in pieces when it is longer than the buffer.
  Status LoadText(SQLUSMALLINT column, Value* value) {
    WideString text;
    SQLWCHAR buffer[2048];
    for (;;) {
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
      // SQL_NO_DATA means nothing is left, and the units gathered so far are kept.
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt_);
      if (indicator == SQL_NULL_DATA) {
        *value = Value();
        return Status::Ok();
      }
      size_t capacity = sizeof buffer / sizeof buffer[0] - 1;
      // SQL_NO_TOTAL, or a remaining length beyond the buffer, means the buffer was filled to
      // capacity.
      size_t got = (indicator == SQL_NO_TOTAL || indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR)) >
                                                     static_cast<SQLLEN>(capacity))
                       ? capacity
                       : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
      text.append(buffer, got);
      if (rc == SQL_SUCCESS) break;
    }
    std::string utf8 = Narrow(text.data(), text.size());
    value->AssignText(utf8.data(), utf8.size());
    return Status::Ok();
  }

  // The handle is owned here. names_, kinds_, sizes_ and values_ are parallel, indexed by
  // zero-based column.
  SQLHSTMT stmt_;
  std::vector<std::string> names_;
  std::vector<ColumnKind> kinds_;
  std::vector<SQLULEN> sizes_;  // declared length of a text, 0 when unknown
  std::vector<Value> values_;
  bool eof_ = false;
  // Block fetching; no bound columns when the driver fetches one row at a time.
  static constexpr size_t kBlockBytes = 1 << 20;
  static constexpr size_t kMaxBlockRows = 512;
  // The most units a text slot holds per row. Longer text is read again through SQLSetPos and
  // LoadText.
  static constexpr SQLULEN kMaxTextUnits = 4096;
  std::vector<BoundColumn> columns_;
  std::vector<SQLUSMALLINT> row_status_;
  size_t block_rows_ = 1;
  SQLULEN fetched_ = 0;
  // Index of the current row within the fetched block.
  SQLULEN row_ = 0;
};

// Prepared once by OdbcDatabase::Prepare and owns its handle. The parameters are bound again on
// every Execute.
class OdbcStatement : public Statement {
 public:
  explicit OdbcStatement(SQLHSTMT stmt) : stmt_(stmt) {}
  ~OdbcStatement() override { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

  // Resetting first drops the bindings of the previous call when this one has fewer parameters.
  // Closing afterwards lets the statement run again, even if it produced a cursor.
  Status Execute(const std::vector<Value>& params, int64_t* affected) override {
    SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    SQLRETURN rc = buffers_.Bind(stmt_, params);
    if (SQL_SUCCEEDED(rc)) rc = SQLExecute(stmt_);
    Status status = Finish(stmt_, rc, affected);
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return status;
  }

  // Shared with OdbcDatabase::Execute. A row count of -1, meaning no count is known, is reported
  // as 0.
  static Status Finish(SQLHSTMT stmt, SQLRETURN rc, int64_t* affected) {
    if (rc == SQL_NO_DATA) {  // a searched UPDATE or DELETE that matched nothing
      if (affected) *affected = 0;
      return Status::Ok();
    }
    if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt);
    if (affected) {
      SQLLEN rows = 0;
      SQLRowCount(stmt, &rows);
      *affected = rows < 0 ? 0 : rows;
    }
    return Status::Ok();
  }

 private:
  SQLHSTMT stmt_;
  ParameterBuffers buffers_;
};

// Owns the environment and connection handles and frees them on destruction. depth_ is 0 with no
// transaction, 1 for the outer transaction, and n for n-1 savepoints inside it.
class OdbcDatabase : public Database {
 public:
  OdbcDatabase(SQLHENV env, SQLHDBC dbc, const Dialect* dialect)
      : env_(env), dbc_(dbc), dialect_(dialect) {}
  ~OdbcDatabase() override {
    // An open transaction is rolled back before disconnecting, so its work is discarded rather
    // than left pending.
    if (depth_ > 0) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  const Dialect& dialect() const override { return *dialect_; }

  // The statement handle and the parameter buffers both live until SQLExecDirectW returns. The
  // handle is freed whatever the outcome.
  Status Execute(const std::string& sql, const std::vector<Value>& params,
                 int64_t* affected) override {
    SQLHSTMT stmt;
    Status status = NewStatement(&stmt);
    if (!status.ok()) return status;
    ParameterBuffers buffers;
    SQLRETURN rc = buffers.Bind(stmt, params);
    if (SQL_SUCCEEDED(rc)) {
      WideString text = Widen(sql);
      // The length is given in UTF-16 units.
      rc = SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    }
    status = OdbcStatement::Finish(stmt, rc, affected);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return status;
  }

  // The first row is fetched before returning, so the recordset is already on its first row or at
  // eof. On any failure, *out stays empty.
  Status Query(const std::string& sql, const std::vector<Value>& params,
               std::unique_ptr<Recordset>* out) override {
    out->reset();
    SQLHSTMT stmt;
    Status status = NewStatement(&stmt);
    if (!status.ok()) return status;
    auto recordset = std::make_unique<OdbcRecordset>(stmt);  // frees the handle from here on
    ParameterBuffers buffers;
    SQLRETURN rc = buffers.Bind(stmt, params);
    if (SQL_SUCCEEDED(rc)) {
      WideString text = Widen(sql);
      rc = SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    }
    // The diagnostics are read from the handle before the early return destroys the recordset and
    // frees the handle. SQL_NO_DATA still goes on to Describe.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return OdbcError(SQL_HANDLE_STMT, stmt);
    status = recordset->Describe();
    if (status.ok()) status = recordset->Fetch();
    if (!status.ok()) return status;
    *out = std::move(recordset);
    return Status::Ok();
  }

  Status Prepare(const std::string& sql, std::unique_ptr<Statement>* out) override {
    out->reset();
    SQLHSTMT stmt;
    Status status = NewStatement(&stmt);
    if (!status.ok()) return status;
    // The statement owns the handle from here on, so a failed prepare frees it on return.
    auto statement = std::make_unique<OdbcStatement>(stmt);
    WideString text = Widen(sql);
    SQLRETURN rc = SQLPrepareW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_STMT, stmt);
    *out = std::move(statement);
    return Status::Ok();
  }

  // The outer level switches autocommit off; inner levels are savepoints.
  Status Begin() override {
    if (depth_ > 0) {
      // A Begin at depth n creates savepoint tx_level_n. For example, from depth 1 it makes
      // tx_level_1 and depth becomes 2. The depth grows only when the savepoint succeeds.
      Status status = Execute(SavepointSql("SAVEPOINT ", "SAVE TRANSACTION ", depth_), {}, nullptr);
      if (status.ok()) ++depth_;
      return status;
    }
    // Turning autocommit off starts the manual transaction that SQLEndTran later ends.
    SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(rc)) return OdbcError(SQL_HANDLE_DBC, dbc_);
    depth_ = 1;
    return Status::Ok();
  }

  Status Commit() override {
    if (depth_ == 0) return NoTransactionError(kSource);
    if (depth_ > 1) {
      Status status = Status::Ok();
      if (!IsSqlServer())
        status = Execute(SavepointSql("RELEASE SAVEPOINT ", "", depth_ - 1), {}, nullptr);
      --depth_;
      return status;
    }
    return EndTransaction(SQL_COMMIT);
  }

  Status Rollback() override {
    if (depth_ == 0) return NoTransactionError(kSource);
    if (depth_ > 1) {
      // At depth 3 this rolls back to tx_level_2, and the depth drops whether or not the statement
      // succeeds.
      Status status = Execute(
          SavepointSql("ROLLBACK TO SAVEPOINT ", "ROLLBACK TRANSACTION ", depth_ - 1), {}, nullptr);
      --depth_;
      return status;
    }
    return EndTransaction(SQL_ROLLBACK);
  }

  bool in_transaction() const override { return depth_ > 0; }

 private:
  // Compared by address, not by contents, so this holds only for the same object that DialectFor
  // handed out.
  bool IsSqlServer() const { return dialect_ == &SqlServerDialect(); }

  // The statement on savepoint `level` (Begin at depth n makes savepoint n).
  std::string SavepointSql(const std::string& standard, const std::string& sql_server,
                           int level) const {
    // For example, ("SAVEPOINT ", "SAVE TRANSACTION ", 2) gives "SAVEPOINT tx_level_2", or "SAVE
    // TRANSACTION tx_level_2" on SQL Server.
    return (IsSqlServer() ? sql_server : standard) + "tx_level_" + std::to_string(level);
  }

  // Autocommit is turned back on and the depth reset whatever SQLEndTran returned. The status
  // reports only SQLEndTran.
  Status EndTransaction(SQLSMALLINT completion) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, completion);
    Status status = SQL_SUCCEEDED(rc) ? Status::Ok() : OdbcError(SQL_HANDLE_DBC, dbc_);
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    depth_ = 0;
    return status;
  }

  Status NewStatement(SQLHSTMT* stmt) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc_, stmt);
    return SQL_SUCCEEDED(rc) ? Status::Ok() : OdbcError(SQL_HANDLE_DBC, dbc_);
  }

  SQLHENV env_;
  SQLHDBC dbc_;
  const Dialect* dialect_;
  int depth_ = 0;
};

// A substring match on the name the driver reports. Any other name, including an empty one, gets
// the SQL Server dialect.
const Dialect* DialectFor(const std::string& dbms_name) {
  if (dbms_name.find("PostgreSQL") != std::string::npos) return &PostgresDialect();
  return &SqlServerDialect();  // SQL Server, the server the suite was made for
}

}  // namespace

// Allocates the environment, sets ODBC 3, then allocates and connects the connection. Each failure
// frees whatever was allocated before it and leaves *out empty.
Status OpenOdbc(const std::string& connection_string, std::unique_ptr<Database>* out) {
  out->reset();
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    return Status::Error(kOdbcCallFailed, "ODBC--call failed (no environment).", kSource);
  }
  // ODBC requires the version to be set on the environment before a connection handle is allocated
  // from it.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    Status status = OdbcError(SQL_HANDLE_ENV, env);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return status;
  }
  // The login timeout is in seconds.
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
  WideString text = Widen(connection_string);
  // With SQL_DRIVER_NOPROMPT and no window handle, no dialog is shown, and the completed
  // connection string is not asked for.
  SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()),
                                   nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    Status status = OdbcError(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return status;
  }
  SQLWCHAR name[256] = {};
  SQLSMALLINT length = 0;
  // SQLGetInfoW takes and returns lengths in bytes, hence the division into units. At most 255
  // units are kept, leaving the terminator.
  SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof name, &length);
  std::string dbms = Narrow(name, std::min<size_t>(length / sizeof(SQLWCHAR), 255));
  *out = std::make_unique<OdbcDatabase>(env, dbc, DialectFor(dbms));
  return Status::Ok();
}

}  // namespace db
