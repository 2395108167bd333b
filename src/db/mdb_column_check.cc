/*
 * Checks a table definition read by libmdb before any of its rows are read. CheckColumnLayout runs
 * CheckColumn on each column for its type, number, size and place. It then checks the columns
 * against each other: no two may share a column number or a variable slot, and no fixed spans may
 * overlap. CheckUsageMap checks the bytes that map a table's data pages. Each refusal is a
 * kNotADatabase Status naming the file, and also the table and column where one applies.
 */
#include "db/mdb_column_check.h"

#include <algorithm>
#include <set>
#include <vector>

#include "db/jet_errors.h"

namespace db {

namespace {

constexpr char kSource[] = "Access";

struct FixedSpan {
  int begin;
  int end;
  const MdbColumn* column;
};

Status Refuse(const std::string& path, const MdbTableDef& table, const MdbColumn& column,
              const std::string& what) {
  return Status::Error(Status::kNotADatabase,
                       kNotADatabaseText + path + "': column '" + column.name + "' of table '" +
                           table.name + "' " + what + ".",
                       kSource);
}

// The checks of one column on its own.
Status CheckColumn(const MdbTableDef& table, const MdbColumn& column, unsigned max_columns,
                   unsigned var_slots, int page_size, const std::string& path) {
  int size = FixedSizeOf(column.col_type);
  if (size == -2) {
    return Refuse(path, table, column,
                  "has an unknown type (" + std::to_string(column.col_type) + ")");
  }
  // The cast turns a negative column number into a huge one, so it is refused too.
  if (static_cast<unsigned>(column.col_num) >= max_columns) {
    return Refuse(path, table, column, "has a column number beyond the table's columns");
  }
  if (column.col_type == MDB_BOOL) return Status::Ok();  // held in the null mask alone
  // A type with a known size must be fixed and exactly that size; for example, a 4-byte type
  // stored with col_size 2 is refused, while variable types (-1) skip this check.
  if (size >= 0 && (!column.is_fixed || column.col_size != size)) {
    return Refuse(path, table, column, "is not stored as its type is");
  }
  if (column.col_size < 0 || column.col_size > page_size) {
    return Refuse(path, table, column, "is larger than a page");
  }
  if (column.is_fixed) {
    // The span from fixed_offset to fixed_offset + col_size must lie within one page.
    if (column.fixed_offset < 0 || column.fixed_offset + column.col_size > page_size) {
      return Refuse(path, table, column, "lies outside the fixed part of a row");
    }
  } else if (column.var_col_num >= var_slots) {
    return Refuse(path, table, column, "names a variable column the rows do not have");
  }
  return Status::Ok();
}

}  // namespace

// The bytes a fixed type takes in a row: 0 for a bool, -1 for a type of variable length, -2 for a
// type not listed here.
int FixedSizeOf(int type) {
  switch (type) {
    case MDB_BOOL:
      return 0;
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      return 8;
    case MDB_REPID:
      return 16;
    case MDB_NUMERIC:
      return 17;
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
      return -1;
    default:
      return -2;
  }
}

Status CheckColumnLayout(const MdbTableDef& table, unsigned max_columns, const std::string& path) {
  const int page_size = static_cast<int>(table.entry->mdb->fmt->pg_size);
  std::vector<FixedSpan> spans;
  std::set<int> numbers;
  std::set<unsigned> slots;
  // Checked first so that max_columns - num_cols below cannot wrap.
  if (max_columns < table.num_cols) {
    return Status::Error(Status::kNotADatabase,
                         kNotADatabaseText + path + "': table '" + table.name +
                             "' counts fewer columns ever made than it has.",
                         kSource);
  }
  // A row's table of variable columns keeps a slot for every variable column ever made, deleted
  // ones included; those are at most the columns made and since deleted.
  const unsigned var_slots = table.num_var_cols + (max_columns - table.num_cols);
  // With 3 variable columns, 10 columns now and 12 ever made, var_slots is 5, so var_col_num 0 to
  // 4 are accepted.
  for (unsigned i = 0; i < table.num_cols; ++i) {
    const auto& column = *static_cast<const MdbColumn*>(g_ptr_array_index(table.columns, i));
    Status status = CheckColumn(table, column, max_columns, var_slots, page_size, path);
    if (!status.ok()) return status;
    if (!numbers.insert(column.col_num).second) {
      return Refuse(path, table, column, "shares its column number with another column");
    }
    // Bools take no bytes in the row, so they get no span or slot.
    if (column.col_type == MDB_BOOL) continue;
    if (column.is_fixed) {
      if (column.col_size > 0) {
        spans.push_back({column.fixed_offset, column.fixed_offset + column.col_size, &column});
      }
    } else if (!slots.insert(column.var_col_num).second) {
      return Refuse(path, table, column, "shares its variable column with another column");
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const FixedSpan& a, const FixedSpan& b) { return a.begin < b.begin; });
  // Once sorted by start, any overlap also shows up between neighbours, so adjacent pairs suffice;
  // for example, [0,4) followed by [2,10) is refused because 2 < 4.
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].begin < spans[i - 1].end) {
      return Refuse(path, table, *spans[i].column,
                    "overlaps column '" + std::string(spans[i - 1].column->name) + "'");
    }
  }
  return Status::Ok();
}

Status CheckUsageMap(const MdbTableDef& table, size_t page_count, const std::string& path) {
  const unsigned char* map = table.usage_map;
  const size_t size = table.usage_map ? table.map_sz : 0;
  // A map starting with 0 needs at least five bytes, and one starting with 1 is a list of
  // four-byte page numbers; any other first byte, or an empty or missing map, is refused.
  bool sound = size >= 1 && (map[0] == 0 ? size >= 5 : map[0] == 1);
  if (sound && map[0] == 1) {
    // A list of map pages, each a bitmap of the data pages; zero marks an unused entry.
    for (size_t at = 1; sound && at + 4 <= size; at += 4) {
      const uint32_t page =
          map[at] | map[at + 1] << 8 | map[at + 2] << 16 | static_cast<uint32_t>(map[at + 3]) << 24;
      // Each listed page must lie within the file; for example, bytes 01 03 00 00 00 name page 3,
      // which needs a page_count of at least 4.
      sound = page < page_count;
    }
  }
  if (sound) return Status::Ok();
  return Status::Error(Status::kNotADatabase,
                       kNotADatabaseText + path + "': table '" + table.name +
                           "' has a map of its data pages that cannot be read.",
                       kSource);
}

}  // namespace db
