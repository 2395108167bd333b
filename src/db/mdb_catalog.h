#pragma once

// mdbtools.h includes glib inside extern "C", which breaks glib's C++ parts: include it first.
#include <glib.h>
#include <mdbtools.h>

#include <cstddef>
#include <string>

#include "db/status.h"

namespace db {

// Reads the catalog of an open Access file into mdb->catalog as libmdb's
// mdb_read_catalog(mdb, MDB_TABLE) does (name, type, first page and flags of every table in
// MSysObjects), without the objects'
// properties: libmdb parses those blobs without checking their record lengths, and a damaged one
// makes it loop for ever taking memory (found by the Access-reader fuzz target). Nothing here
// reads properties. The catalog table itself is checked as any table is before a row is read.
// Fails with Status::kNotADatabase naming `path`; `page_count` is the file's size in pages.
Status ReadCatalogWithoutProperties(MdbHandle* mdb, size_t page_count, const std::string& path);

}  // namespace db
