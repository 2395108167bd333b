/*
 * Builds libmdb's mdb->catalog by reading MSysObjects directly. It sets up a catalog entry for
 * page 2, reads that table and its columns, checks them, binds four columns to buffers, and keeps
 * one entry per row whose type matches MDB_TABLE. On any failure the previous catalog is left as
 * it was, and the table definition is still freed.
 */
#include "db/mdb_catalog.h"

#include <cstdlib>
#include <vector>

#include "db/jet_errors.h"
#include "db/mdb_column_check.h"

namespace db {

namespace {

constexpr char kSource[] = "Access";
constexpr unsigned long kCatalogPage = 2;  // MSysObjects' definition, in every Jet version

Status Unreadable(const std::string& path) {
  return Status::Error(Status::kNotADatabase,
                       kNotADatabaseText + path + "': its catalog (MSysObjects) cannot be read.",
                       kSource);
}

}  // namespace

Status ReadCatalogWithoutProperties(MdbHandle* mdb, size_t page_count, const std::string& path) {
  MdbCatalogEntry catalog{};
  catalog.mdb = mdb;
  catalog.object_type = MDB_TABLE;
  catalog.table_pg = kCatalogPage;
  g_strlcpy(catalog.object_name, "MSysObjects", sizeof catalog.object_name);
  MdbTableDef* table = mdb_read_table(&catalog);
  if (!table) return Unreadable(path);
  Status status = Status::Ok();
  // A table with no columns, or with more than MDB_MAX_COLS, is refused before its column list is
  // used.
  if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS) {
    status = Unreadable(path);
  }
  if (status.ok()) status = CheckUsageMap(*table, page_count, path);
  // Buffers of the size libmdb copies a bound value into.
  std::vector<std::vector<char>> bound(4, std::vector<char>(mdb->bind_size + 1, '\0'));
  const char* columns[] = {"Id", "Name", "Type", "Flags"};
  for (size_t i = 0; status.ok() && i < bound.size(); ++i) {
    if (mdb_bind_column_by_name(table, const_cast<gchar*>(columns[i]), bound[i].data(), nullptr) ==
        -1) {
      status = Unreadable(path);
    }
  }
  if (status.ok()) {
    // The old catalog is freed only once every check and binding has passed.
    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
      // Only the low seven bits of Type are compared; for example, a Type of 0x81 counts as 1.
      if ((std::atoi(bound[2].data()) & 0x7F) != MDB_TABLE) continue;  // tables only, as libmdb
      auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
      entry->mdb = mdb;
      g_strlcpy(entry->object_name, bound[1].data(), sizeof entry->object_name);
      entry->object_type = std::atoi(bound[2].data()) & 0x7F;
      // Only the low 24 bits of Id are kept as the table's first page.
      entry->table_pg = std::strtoul(bound[0].data(), nullptr, 10) & 0x00FFFFFF;
      entry->flags = static_cast<int>(std::strtol(bound[3].data(), nullptr, 10));
      g_ptr_array_add(mdb->catalog, entry);
    }
    mdb->num_catalog = mdb->catalog->len;
  }
  // Reached on every path after the read, so the definition is freed whether or not the checks
  // passed.
  mdb_free_tabledef(table);
  return status;
}

}  // namespace db
