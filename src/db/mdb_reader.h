#pragma once

// mdbtools.h includes glib inside extern "C", which breaks glib's C++ parts: include it first.
#include <glib.h>
#include <iconv.h>
#include <locale.h>
#include <mdbtools.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/status.h"

namespace db {

// One field of the current row, valid until the reader moves on.
struct MdbCell {
  enum Kind { kNull, kInteger, kReal, kText } kind = kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

struct MdbColumnInfo {
  std::string name;
  int type;              // libmdb's MDB_* column type
  const char* affinity;  // the SQLite type the column is declared with
  int scale;
  int precision;
};

class MdbTableReader;

// An Access file (Jet 3, Jet 4 or ACE) opened read-only through libmdb. The file is read into
// memory once (libmdb's own file access costs several system calls per page) and its header is
// checked before libmdb sees it, so a file that is not an Access database, or is cut short, fails
// with Status::kNotADatabase instead of reaching libmdb's unchecked reads.
class MdbReader {
 public:
  static Status Open(const std::string& path, std::unique_ptr<MdbReader>* out);
  // An image already in memory, checked as a file is; `name` stands for it in error texts.
  static Status OpenBytes(const std::string& name, const std::string& bytes,
                          std::unique_ptr<MdbReader>* out);
  // A second handle on the same image, for a scan that runs beside this one's.
  Status OpenAnother(std::unique_ptr<MdbReader>* out) const;
  ~MdbReader();
  MdbReader(const MdbReader&) = delete;
  MdbReader& operator=(const MdbReader&) = delete;

  const std::string& path() const { return path_; }
  // Names of the user tables, in catalog order.
  std::vector<std::string> TableNames() const;
  // A missing table fails with Status::kTableNotFound.
  Status OpenTable(const std::string& name, std::unique_ptr<MdbTableReader>* out);

 private:
  friend class MdbTableReader;
  struct FileImage;
  using Image = std::shared_ptr<const FileImage>;
  static Status LoadImage(const std::string& path, Image* out);
  static Status OpenImage(const std::string& path, Image image, std::unique_ptr<MdbReader>* out);
  MdbReader(std::string path, Image image, MdbHandle* mdb, bool jet3);
  unsigned MaxColumns(const MdbCatalogEntry& entry) const;

  std::string path_;
  Image image_;  // the whole file; libmdb reads from it and must not outlive it
  MdbHandle* mdb_;
  bool jet3_;
  iconv_t codepage_ = reinterpret_cast<iconv_t>(-1);  // CP949 to UTF-8, for Jet 3 text
};

// A forward scan over one table. Only one scan per reader may run at a time (libmdb keeps the
// current page in the file handle).
class MdbTableReader {
 public:
  ~MdbTableReader();
  MdbTableReader(const MdbTableReader&) = delete;
  MdbTableReader& operator=(const MdbTableReader&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<MdbColumnInfo>& columns() const { return columns_; }
  int64_t row_count_hint() const;

  void Rewind();
  // Moves to the next row. Returns false at the end, or with a failure in *status (naming the
  // table and row) when a row cannot be read.
  bool Next(Status* status);
  // Number of the current row, from 1.
  int64_t row_number() const { return row_number_; }
  // Field `column` of the current row.
  Status Read(int column, MdbCell* cell);

 private:
  friend class MdbReader;
  MdbTableReader(MdbReader* file, MdbTableDef* table, std::string name);
  bool NextPage();
  Status Damaged(const std::string& what) const;
  std::string FixedFieldOutsideRow(int row_start, size_t row_size, int field_count) const;
  void DecodeText(const unsigned char* data, size_t size, std::string* out) const;

  MdbReader* file_;
  MdbTableDef* table_;
  std::string name_;
  std::vector<MdbColumnInfo> columns_;
  std::vector<int> field_of_column_;  // index into fields_ for each column
  std::vector<MdbField> fields_;      // the current row as libmdb cracks it
  bool started_ = false;
  bool at_end_ = false;
  unsigned row_on_page_ = 0;
  int64_t row_number_ = 0;
  std::vector<std::string> scratch_;  // text of the current row, one per column
};

}  // namespace db
