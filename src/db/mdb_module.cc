// The read-only SQLite virtual table "mdb": a live view of one table of an Access file.

#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/dialects.h"
#include "db/engines.h"
#include "db/mdb_reader.h"

namespace db {

namespace {

// The table object SQLite holds for one virtual table. The callbacks cast a sqlite3_vtab* back to
// MdbVtab*, which relies on base being the first member.
struct MdbVtab {
  sqlite3_vtab base{};
  std::string path;
  std::string table;
  size_t column_count = 0;
  // The definition's row count, used only by BestIndex for its estimate.
  int64_t row_hint = 0;
  std::unique_ptr<MdbReader> file;  // the image every cursor reads from
};

// One scan. It owns its own reader and the table reader opened on it. eof stays true until
// Filter's first Next finds a row.
struct MdbCursor {
  sqlite3_vtab_cursor base{};
  std::unique_ptr<MdbReader> file;
  std::unique_ptr<MdbTableReader> table;
  bool eof = true;
};

// A module argument is a SQL string literal: '...' with '' for a quote.
std::string Unquote(const char* argument) {
  std::string text = argument;
  // Only a text wrapped in matching single or double quotes is unquoted. Anything else is returned
  // as it stands.
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') &&
      text.back() == text.front()) {
    char quote = text.front();
    std::string plain;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      plain += text[i];
      // A doubled quote keeps one copy and skips the second. For example, 'O''Brien' gives
      // O'Brien.
      if (text[i] == quote && text[i + 1] == quote) ++i;
    }
    return plain;
  }
  return text;
}

int SetError(sqlite3_vtab* vtab, const Status& status) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", status.description().c_str());
  // SQLITE_CORRUPT is passed on so that damage is reported as such; every other failure becomes
  // SQLITE_ERROR.
  return status.number() == SQLITE_CORRUPT ? SQLITE_CORRUPT : SQLITE_ERROR;
}

std::string DeclareTable(const MdbTableReader& table) {
  const Dialect& sql = SqliteDialect();
  // Columns are declared in the reader's order, so the index SQLite passes to Column is the
  // reader's column index.
  std::string declaration = "CREATE TABLE x(";
  for (size_t i = 0; i < table.columns().size(); ++i) {
    const MdbColumnInfo& column = table.columns()[i];
    if (i > 0) declaration += ", ";
    declaration += sql.Quote(column.name) + " " + column.affinity;
  }
  return declaration + ")";
}

int Connect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  // argv holds the module name, the database name and the table name before the arguments, so 5
  // means exactly the two arguments.
  if (argc != 5) {
    *error = sqlite3_mprintf("mdb: expected USING mdb('<file>', '<table>')");
    return SQLITE_ERROR;
  }
  auto vtab = std::make_unique<MdbVtab>();
  vtab->path = Unquote(argv[3]);
  vtab->table = Unquote(argv[4]);
  std::unique_ptr<MdbReader> file;
  std::unique_ptr<MdbTableReader> table;
  Status status = MdbReader::Open(vtab->path, &file);
  if (status.ok()) status = file->OpenTable(vtab->table, &table);
  if (!status.ok()) {
    *error = sqlite3_mprintf("%s", status.description().c_str());
    return SQLITE_ERROR;
  }
  // A failure here returns without error text; the unique_ptrs free the vtab and the readers.
  int rc = sqlite3_declare_vtab(db, DeclareTable(*table).c_str());
  if (rc != SQLITE_OK) return rc;
  // The column count is kept so that Open can check each cursor's table against the declared
  // columns.
  vtab->column_count = table->columns().size();
  vtab->row_hint = table->row_count_hint();
  // The table reader is dropped once the declaration and counts are taken; only the file is kept
  // for cursors to share.
  table.reset();
  vtab->file = std::move(file);
  *out = &vtab.release()->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* base) {
  sqlite3_free(base->zErrMsg);
  delete reinterpret_cast<MdbVtab*>(base);
  return SQLITE_OK;
}

// Only full scans: every constraint is left to SQLite.
int BestIndex(sqlite3_vtab* base, sqlite3_index_info* info) {
  auto* vtab = reinterpret_cast<MdbVtab*>(base);
  // The estimate is at least 1 row, and the cost grows by 10 per row over a fixed 1000. For
  // example, 500 rows cost 6000.
  info->estimatedRows = vtab->row_hint > 0 ? vtab->row_hint : 1;
  info->estimatedCost = 1000.0 + static_cast<double>(info->estimatedRows) * 10.0;
  return SQLITE_OK;
}

int Open(sqlite3_vtab* base, sqlite3_vtab_cursor** out) {
  auto* vtab = reinterpret_cast<MdbVtab*>(base);
  auto cursor = std::make_unique<MdbCursor>();
  // Each cursor has its own libmdb handle, which keeps the current page.
  Status status = vtab->file->OpenAnother(&cursor->file);
  if (status.ok()) status = cursor->file->OpenTable(vtab->table, &cursor->table);
  // A column count that differs from the declaration fails with SQLITE_SCHEMA rather than letting
  // Column read mismatched indexes.
  if (status.ok() && cursor->table->columns().size() != vtab->column_count) {
    status = Status::Error(SQLITE_SCHEMA, "The columns of table '" + vtab->table + "' in '" +
                                              vtab->path + "' have changed.");
  }
  // On failure the cursor's unique_ptr frees whatever was opened.
  if (!status.ok()) return SetError(base, status);
  *out = &cursor.release()->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* base) {
  delete reinterpret_cast<MdbCursor*>(base);
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
  auto* cursor = reinterpret_cast<MdbCursor*>(base);
  Status status;
  // Next gives false both at the end and on failure, so eof is set either way, and status decides
  // the return code.
  cursor->eof = !cursor->table->Next(&status);
  return status.ok() ? SQLITE_OK : SetError(base->pVtab, status);
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value**) {
  // The index number and arguments are ignored because BestIndex uses no constraints. Each filter
  // restarts the scan and moves to the first row.
  reinterpret_cast<MdbCursor*>(base)->table->Rewind();
  return Next(base);
}

int Eof(sqlite3_vtab_cursor* base) { return reinterpret_cast<MdbCursor*>(base)->eof; }

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index) {
  auto* cursor = reinterpret_cast<MdbCursor*>(base);
  MdbCell cell;
  Status status = cursor->table->Read(index, &cell);
  if (!status.ok()) {
    sqlite3_result_error(context, status.description().c_str(), -1);
    return SQLITE_ERROR;
  }
  switch (cell.kind) {
    case MdbCell::kInteger:
      sqlite3_result_int64(context, cell.integer);
      break;
    case MdbCell::kReal:
      sqlite3_result_double(context, cell.real);
      break;
    case MdbCell::kText:
      // SQLITE_TRANSIENT makes SQLite copy the text, because cell.text is only valid until the
      // reader moves on. Empty text is passed as "" because a null pointer would give NULL.
      sqlite3_result_text64(context, cell.text.empty() ? "" : cell.text.data(), cell.text.size(),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case MdbCell::kNull:
      sqlite3_result_null(context);
      break;
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = reinterpret_cast<MdbCursor*>(base)->table->row_number();
  return SQLITE_OK;
}

// xCreate and xConnect are both Connect, since nothing is written to the file. For the same reason
// xDestroy is Disconnect.
const sqlite3_module kModule = {
    /* iVersion */ 1,
    /* xCreate */ Connect,
    /* xConnect */ Connect,
    /* xBestIndex */ BestIndex,
    /* xDisconnect */ Disconnect,
    /* xDestroy */ Disconnect,
    /* xOpen */ Open,
    /* xClose */ Close,
    /* xFilter */ Filter,
    /* xNext */ Next,
    /* xEof */ Eof,
    /* xColumn */ Column,
    /* xRowid */ Rowid,
    /* xUpdate: none, the table is read-only */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

Status RegisterMdbModule(Database& sqlite_database) {
  sqlite3* handle = SqliteHandle(sqlite_database);
  // A null handle means the database is not SQLite.
  if (!handle) return Status::Error(SQLITE_MISUSE, "mdb tables need a SQLite database", "SQLite");
  int rc = sqlite3_create_module_v2(handle, "mdb", &kModule, nullptr, nullptr);
  if (rc != SQLITE_OK) return Status::Error(rc, sqlite3_errmsg(handle), "SQLite");
  return Status::Ok();
}

}  // namespace db
