#pragma once

// mdbtools.h includes glib inside extern "C", which breaks glib's C++ parts: include it first.
#include <glib.h>
#include <mdbtools.h>

#include <string>

#include "db/status.h"

namespace db {

// Checks what libmdb takes on trust in a table definition before any row is read through it: every
// column has a type libmdb knows, a fixed-size type is stored as a fixed column of its own size,
// fixed columns lie inside a row and do not overlap, and no two columns share a null-mask bit or a
// slot of the row's variable-column table. A damaged definition would otherwise read every value
// of a column from the wrong bytes, or not at all. `max_columns` is the definition's count of
// columns ever made (deleted ones included), which bounds the slots. Fails with
// Status::kNotADatabase naming the table and the column.
Status CheckColumnLayout(const MdbTableDef& table, unsigned max_columns, const std::string& path);

// Checks the table's usage map, which libmdb follows to the table's data pages without checking
// it: a map that could not be read is a null pointer there, a map shorter than its header or of an
// unknown kind makes libmdb read past its end or scan blindly, and a page of the map beyond the
// file (of `page_count` pages) ends the whole process. Fails with Status::kNotADatabase naming the
// table.
Status CheckUsageMap(const MdbTableDef& table, size_t page_count, const std::string& path);

// The bytes a value of a fixed-size type takes, or -1 for a type stored as a variable column.
// Unknown types give -2.
int FixedSizeOf(int type);

}  // namespace db
