#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace db {

// How a field of a row text becomes a value: as the ODBC driver hands out columns of that type.
enum class FieldKind { kInteger, kReal, kText };

// Splits `text`, a row in PostgreSQL's row literal form ((1,,"a ""b""",2.5): an empty field is
// NULL, a quoted one text as written), into `values`, one per kind. False when the text is not
// such a row of that many fields, or a number field is not a number.
bool SplitRowText(std::string_view text, const std::vector<FieldKind>& kinds,
                  std::vector<Value>* values);

// The rows of the columns `columns` of `table` (quoted; every column, in order, when `columns` is
// empty), optionally narrowed by `where` ("WHERE ...", bound to `params`), with the values a
// SELECT of those columns gives. Where the engine hands out a row as one text (PostgreSQL), the
// driver converts one field per row instead of one per column, which takes it a fraction of the
// time and holds the rows in half the memory; the texts are split back into the columns here.
Status QueryTableRows(Database& database, const std::string& table,
                      const std::vector<std::string>& columns, const std::string& where,
                      const std::vector<Value>& params, std::unique_ptr<Recordset>* out);

}  // namespace db
