#include "db/mdb_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <sqlite3.h>

#include "db/jet4_text.h"
#include "db/jet_errors.h"
#include "db/mdb_catalog.h"
#include "db/mdb_column_check.h"
#include "platform/large_buffer.h"

namespace db {

namespace {

constexpr char kSource[] = "Access";
constexpr int kDeletedRow = 0x4000;
constexpr int kOffsetMask = 0x1fff;
constexpr size_t kHeaderSize = 0x80;
constexpr double kFirstDate = -657434;  // 0100-01-01
constexpr double kLastDate = 2958466;   // 10000-01-01

// Checks what libmdb itself takes on trust: the signature, a known version, and a size that is a
// whole number of pages, at least the header page and one more.
bool HeaderLooksSound(const char* bytes, size_t size) {
  if (size < kHeaderSize) return false;
  const auto* header = reinterpret_cast<const unsigned char*>(bytes);
  if (std::memcmp(header + 4, "Standard Jet DB", 15) != 0 &&
      std::memcmp(header + 4, "Standard ACE DB", 15) != 0) {
    return false;
  }
  uint32_t version = header[0x14] | header[0x15] << 8 | header[0x16] << 16 | header[0x17] << 24;
  if (version > MDB_VER_ACCDB_2019) return false;
  size_t page_size = version == MDB_VER_JET3 ? 2048 : 4096;
  return size >= 2 * page_size && size % page_size == 0;
}

// Exactly `size` bytes of the regular file `path`. Opened without waiting, so that a FIFO put in
// its place after the caller's check cannot block; a file of another kind is refused.
bool ReadRegularFile(const std::string& path, char* out, size_t size) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  for (size_t done = 0; ok && done < size;) {
    ssize_t got = pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    ok = got > 0;
    if (ok) done += static_cast<size_t>(got);
  }
  close(fd);
  return ok;
}

int Int16(const unsigned char* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int32_t Int32(const unsigned char* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
int64_t Int64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<int64_t>(v);
}

// Access dates count days from 1899-12-30; the fraction is the time of day (for negative dates
// too, so the sign applies to the day only).
std::string DateText(double serial) {
  double day = std::trunc(serial);
  int64_t seconds = std::llround(std::fabs(serial - day) * 86400.0);
  int64_t days = static_cast<int64_t>(day) + seconds / 86400;
  seconds %= 86400;
  // Days from 1970-01-01, then the civil date (Howard Hinnant's algorithm).
  int64_t z = days - 25569 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2);
  char text[160];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  return text;
}

const char* AffinityOf(int type) {
  switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
      return "INTEGER";
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
      return "REAL";
    case MDB_BINARY:
    case MDB_OLE:
      // No text form here (Read() gives NULL): declared as what they are, so that a column that
      // should hold text is not taken for an empty one.
      return "BLOB";
    default:
      return "TEXT";
  }
}

// The fewest bytes a stored value of the type takes.
size_t MinimumSize(int type) {
  switch (type) {
    case MDB_MEMO:
      return MDB_MEMO_OVERHEAD;
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      return 8;
    case MDB_NUMERIC:
      return 17;
    default:
      return 0;
  }
}

}  // namespace

MdbReader::MdbReader(std::string path, Image image, MdbHandle* mdb, bool jet3)
    : path_(std::move(path)), image_(std::move(image)), mdb_(mdb), jet3_(jet3) {
  if (jet3_) codepage_ = iconv_open("UTF-8", "CP949");
}

MdbReader::~MdbReader() {
  if (codepage_ != reinterpret_cast<iconv_t>(-1)) iconv_close(codepage_);
  mdb_close(mdb_);
}

struct MdbReader::FileImage {
  platform::LargeBuffer bytes;
  size_t size = 0;
  int64_t modified_ns = 0;
};

// Images are shared while any reader of the same unchanged file is open: the tables of one
// delivered file, and the cursors on each, then cost one read of the file.
Status MdbReader::LoadImage(const std::string& path, Image* out) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const FileImage>> loaded;

  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return NotADatabaseError(path, kSource);
  }
  int64_t modified_ns = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  std::lock_guard<std::mutex> lock(mutex);
  if (Image image = loaded[path].lock()) {
    if (image->size == static_cast<size_t>(info.st_size) && image->modified_ns == modified_ns) {
      *out = std::move(image);
      return Status::Ok();
    }
  }
  auto image = std::make_shared<FileImage>();
  image->size = static_cast<size_t>(info.st_size);
  image->modified_ns = modified_ns;
  image->bytes = platform::AllocateLargeBuffer(image->size);
  if (!image->bytes) return OutOfMemoryError(path, kSource);
  if (!ReadRegularFile(path, image->bytes.get(), image->size) ||
      !HeaderLooksSound(image->bytes.get(), image->size)) {
    return NotADatabaseError(path, kSource);
  }
  for (auto it = loaded.begin(); it != loaded.end();) {
    it = it->second.expired() ? loaded.erase(it) : std::next(it);
  }
  loaded[path] = image;
  *out = std::move(image);
  return Status::Ok();
}

Status MdbReader::Open(const std::string& path, std::unique_ptr<MdbReader>* out) {
  out->reset();
  Image image;
  Status status = LoadImage(path, &image);
  if (!status.ok()) return status;
  return OpenImage(path, std::move(image), out);
}

Status MdbReader::OpenBytes(const std::string& name, const std::string& bytes,
                            std::unique_ptr<MdbReader>* out) {
  out->reset();
  if (!HeaderLooksSound(bytes.data(), bytes.size())) return NotADatabaseError(name, kSource);
  auto image = std::make_shared<FileImage>();
  image->size = bytes.size();
  image->bytes = platform::AllocateLargeBuffer(image->size);
  if (!image->bytes) return OutOfMemoryError(name, kSource);
  std::memcpy(image->bytes.get(), bytes.data(), bytes.size());
  return OpenImage(name, std::move(image), out);
}

Status MdbReader::OpenAnother(std::unique_ptr<MdbReader>* out) const {
  return OpenImage(path_, image_, out);
}

Status MdbReader::OpenImage(const std::string& path, Image image, std::unique_ptr<MdbReader>* out) {
  out->reset();
  // libmdb only reads through this pointer (the stream is opened read-only).
  MdbHandle* mdb = mdb_open_buffer(image->bytes.get(), image->size, MDB_NOFLAGS);
  if (!mdb) return NotADatabaseError(path, kSource);
  bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
  if (jet3) {
    // Jet 3 keeps names and text in the writer's code page: Korean Windows wrote CP949.
    iconv_t cp949 = iconv_open("UTF-8", "CP949");
    if (cp949 != reinterpret_cast<iconv_t>(-1)) {
      if (mdb->iconv_in != reinterpret_cast<iconv_t>(-1)) iconv_close(mdb->iconv_in);
      mdb->iconv_in = cp949;
    }
  }
  std::unique_ptr<MdbReader> reader(new MdbReader(path, std::move(image), mdb, jet3));
  Status status = ReadCatalogWithoutProperties(mdb, reader->image_->size / mdb->fmt->pg_size, path);
  if (!status.ok()) return status;
  *out = std::move(reader);
  return Status::Ok();
}

std::vector<std::string> MdbReader::TableNames() const {
  std::vector<std::string> names;
  for (unsigned i = 0; mdb_->catalog && i < mdb_->catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
    if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
      names.emplace_back(entry->object_name);
    }
  }
  return names;
}

// The count of columns ever made in a table (deleted ones included), from the first page of its
// definition, where libmdb reads the other counts but does not keep this one.
unsigned MdbReader::MaxColumns(const MdbCatalogEntry& entry) const {
  const MdbFormatConstants& fmt = *mdb_->fmt;
  size_t at = entry.table_pg * static_cast<size_t>(fmt.pg_size) + fmt.tab_num_cols_offset - 4;
  if (at + 2 > image_->size) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(image_->bytes.get()) + at;
  return bytes[0] | bytes[1] << 8;
}

Status MdbReader::OpenTable(const std::string& name, std::unique_ptr<MdbTableReader>* out) {
  out->reset();
  MdbCatalogEntry* found = nullptr;
  for (unsigned i = 0; mdb_->catalog && i < mdb_->catalog->len && !found; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
    if (entry->object_type == MDB_TABLE &&
        g_ascii_strcasecmp(entry->object_name, name.c_str()) == 0) {
      found = entry;
    }
  }
  if (!found) return TableNotFoundError(name, kSource);
  MdbTableDef* table = mdb_read_table(found);
  if (!table) {
    return Status::Error(Status::kNotADatabase,
                         kNotADatabaseText + path_ + "': the definition of table '" +
                             found->object_name + "' cannot be read.",
                         kSource);
  }
  if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS) {
    mdb_free_tabledef(table);
    return NotADatabaseError(path_, kSource);
  }
  Status status = CheckColumnLayout(*table, MaxColumns(*found), path_);
  if (status.ok()) status = CheckUsageMap(*table, image_->size / mdb_->fmt->pg_size, path_);
  if (!status.ok()) {
    mdb_free_tabledef(table);
    return status;
  }
  out->reset(new MdbTableReader(this, table, found->object_name));
  return Status::Ok();
}

MdbTableReader::MdbTableReader(MdbReader* file, MdbTableDef* table, std::string name)
    : file_(file), table_(table), name_(std::move(name)) {
  for (unsigned i = 0; i < table_->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
    columns_.push_back(
        {col->name, col->col_type, AffinityOf(col->col_type), col->col_scale, col->col_prec});
  }
  fields_.resize(columns_.size());
  field_of_column_.assign(columns_.size(), -1);
  scratch_.resize(columns_.size());
}

MdbTableReader::~MdbTableReader() { mdb_free_tabledef(table_); }

int64_t MdbTableReader::row_count_hint() const { return table_->num_rows; }

void MdbTableReader::Rewind() {
  mdb_rewind_table(table_);
  started_ = false;
  at_end_ = false;
  row_on_page_ = 0;
  row_number_ = 0;
}

Status MdbTableReader::Damaged(const std::string& what) const {
  return Status::Error(SQLITE_CORRUPT,
                       "Table '" + name_ + "', row " + std::to_string(row_number_ + 1) + " of '" +
                           file_->path() + "': " + what,
                       kSource);
}

bool MdbTableReader::NextPage() {
  row_on_page_ = 0;
  return mdb_read_next_dpg(table_) != 0;
}

// The table scan libmdb's mdb_fetch_row does, without binding: each row is cracked once and its
// fields are read straight from the page, which keeps NULL apart from empty text.
bool MdbTableReader::Next(Status* status) {
  *status = Status::Ok();
  if (at_end_) return false;
  MdbHandle* mdb = file_->mdb_;
  bool more_pages = true;
  if (!started_) {
    started_ = true;
    more_pages = NextPage();
  }
  for (;;) {
    unsigned rows = static_cast<unsigned>(mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset));
    if (!more_pages || row_on_page_ >= rows) {
      if (more_pages && NextPage()) continue;
      at_end_ = true;
      // libmdb ends a scan quietly at a page it cannot read; the row count of the table
      // definition tells a cut-short file from the end of the table.
      if (row_number_ != static_cast<int64_t>(table_->num_rows)) {
        *status = Damaged("the table holds " + std::to_string(table_->num_rows) + " rows, only " +
                          std::to_string(row_number_) + " could be read");
      }
      return false;
    }
    int start = 0;
    size_t size = 0;
    int found = mdb_find_row(mdb, row_on_page_++, &start, &size);
    if (found != 0 || size == 0 || (start & kDeletedRow)) continue;
    start &= kOffsetMask;
    int count = mdb_crack_row(table_, start, size, fields_.data());
    if (count < 0 || count > static_cast<int>(fields_.size())) {
      *status = Damaged("the row cannot be read");
      at_end_ = true;
      return false;
    }
    std::fill(field_of_column_.begin(), field_of_column_.end(), -1);
    for (int i = 0; i < count; ++i) {
      int column = fields_[i].colnum;
      if (column >= 0 && column < static_cast<int>(columns_.size())) field_of_column_[column] = i;
    }
    if (std::string misfit = FixedFieldOutsideRow(start, size, count); !misfit.empty()) {
      *status = Damaged("field '" + misfit + "' lies outside the fixed part of the row");
      at_end_ = true;
      return false;
    }
    ++row_number_;
    return true;
  }
}

// The fixed part of a row ends where its first variable field begins, and before the null mask at
// the row's end. libmdb places each fixed field by the definition's offset alone; a field that
// reaches past that end reads the bytes of other fields. Returns its column name, or "".
std::string MdbTableReader::FixedFieldOutsideRow(int row_start, size_t row_size,
                                                 int field_count) const {
  int limit = row_start + static_cast<int>(row_size) - (field_count + 7) / 8;
  for (int i = 0; i < field_count; ++i) {
    if (!fields_[i].is_fixed && fields_[i].value) limit = std::min(limit, fields_[i].start);
  }
  for (int i = 0; i < field_count; ++i) {
    const MdbField& field = fields_[i];
    if (field.is_fixed && field.value && field.start + field.siz > limit) {
      return columns_[field.colnum].name;
    }
  }
  return "";
}

void MdbTableReader::DecodeText(const unsigned char* data, size_t size, std::string* out) const {
  out->clear();
  if (!file_->jet3_) return Jet4TextToUtf8(data, size, out);
  if (file_->codepage_ == reinterpret_cast<iconv_t>(-1)) {
    out->assign(reinterpret_cast<const char*>(data), size);
    return;
  }
  iconv(file_->codepage_, nullptr, nullptr, nullptr, nullptr);
  out->resize(size * 3 + 4);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
  size_t in_left = size;
  char* put = out->data();
  size_t out_left = out->size();
  while (in_left > 0) {
    if (iconv(file_->codepage_, &in, &in_left, &put, &out_left) != static_cast<size_t>(-1)) break;
    if (out_left < 2) break;
    // A byte the code page cannot map: show '?' and go on, as Access shows a box.
    ++in;
    --in_left;
    *put++ = '?';
    --out_left;
  }
  out->resize(out->size() - out_left);
}

Status MdbTableReader::Read(int column, MdbCell* cell) {
  *cell = MdbCell();
  if (column < 0 || column >= static_cast<int>(columns_.size())) return Status::Ok();
  int index = field_of_column_[column];
  if (index < 0) return Status::Ok();
  const MdbField& field = fields_[index];
  int type = columns_[column].type;
  if (type == MDB_BOOL) {
    // Yes/No lives in the null bit; Jet reads Yes as -1.
    cell->kind = MdbCell::kInteger;
    cell->integer = field.is_null ? 0 : -1;
    return Status::Ok();
  }
  if (field.is_null) return Status::Ok();
  MdbHandle* mdb = file_->mdb_;
  int page_size = static_cast<int>(mdb->fmt->pg_size);
  if (field.start < 0 || field.siz < 0 || field.start + field.siz > page_size ||
      (field.siz > 0 && static_cast<size_t>(field.siz) < MinimumSize(type))) {
    return Damaged("field '" + columns_[column].name + "' lies outside its page");
  }
  const unsigned char* data = mdb->pg_buf + field.start;
  if (field.siz == 0) {
    // A zero-length TEXT or MEMO is empty text; no other type is stored that way.
    if (type == MDB_TEXT || type == MDB_MEMO) {
      cell->kind = MdbCell::kText;
      cell->text = std::string_view();
    }
    return Status::Ok();
  }
  switch (type) {
    case MDB_BYTE:
      cell->kind = MdbCell::kInteger;
      cell->integer = data[0];
      return Status::Ok();
    case MDB_INT:
      cell->kind = MdbCell::kInteger;
      cell->integer = Int16(data);
      return Status::Ok();
    case MDB_LONGINT:
      cell->kind = MdbCell::kInteger;
      cell->integer = Int32(data);
      return Status::Ok();
    case MDB_MONEY:
      cell->kind = MdbCell::kReal;
      cell->real = static_cast<double>(Int64(data)) / 10000.0;
      return Status::Ok();
    case MDB_FLOAT: {
      float f;
      std::memcpy(&f, data, 4);
      // Single precision shows seven digits, as Access shows it (printf's %.7g).
      char text[32];
      auto written = std::to_chars(text, text + sizeof text, static_cast<double>(f),
                                   std::chars_format::general, 7);
      cell->kind = MdbCell::kReal;
      std::from_chars(text, written.ptr, cell->real);
      return Status::Ok();
    }
    case MDB_DOUBLE:
      cell->kind = MdbCell::kReal;
      std::memcpy(&cell->real, data, 8);
      return Status::Ok();
    case MDB_DATETIME: {
      double serial;
      std::memcpy(&serial, data, 8);
      // Access dates run from the year 100 to 9999; anything else is damage (and would overflow
      // the day count).
      if (!std::isfinite(serial) || serial < kFirstDate || serial >= kLastDate) {
        return Damaged("field '" + columns_[column].name + "' holds no valid date");
      }
      scratch_[column] = DateText(serial);
      break;
    }
    case MDB_TEXT:
      DecodeText(data, field.siz, &scratch_[column]);
      break;
    case MDB_OLE:
    case MDB_BINARY:
      return Status::Ok();  // binary data has no text form here
    default: {
      // MEMO (possibly on other pages), NUMERIC and the rest: libmdb's own conversion.
      char* text = type == MDB_NUMERIC
                       ? mdb_numeric_to_string(mdb, field.start, columns_[column].scale,
                                               columns_[column].precision)
                       : mdb_col_to_string(mdb, mdb->pg_buf, field.start, type, field.siz);
      scratch_[column] = text ? text : "";
      g_free(text);
      if (type == MDB_NUMERIC) {
        cell->kind = MdbCell::kReal;
        cell->real = std::strtod(scratch_[column].c_str(), nullptr);
        return Status::Ok();
      }
      break;
    }
  }
  if (scratch_[column].find('\0') != std::string::npos) {
    // Cut at the NUL by every C string on its way, the text would silently become another.
    return Damaged("field '" + columns_[column].name + "' holds a NUL character");
  }
  cell->kind = MdbCell::kText;
  cell->text = scratch_[column];
  return Status::Ok();
}

}  // namespace db
