/*
 * Reads and writes dBASE tables through shapelib, storing text as CP949 and handing it out as
 * UTF-8. Hooks installed on every library call open the exact path given and capture the library's
 * error text in thread-local strings; LibraryCall sets these around a single call. Open first
 * checks the header itself before the library sees it. A DbfFile keeps the field list and each
 * field's byte offset. Read decodes a raw record field by field. Write re-encodes the named fields
 * into the loaded record and stores the whole record. Append builds a new record. Find normalizes
 * its conditions through Encode and Decode and then scans, and Flush writes the header.
 */
#include "db/dbf_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "db/jet_errors.h"
#include "platform/text.h"

namespace db {

namespace {

constexpr char kSource[] = "dBASE";
constexpr char kKoreanCodePage[] = "LDID/121";  // language driver 0x79: Korean, Windows 949
constexpr size_t kFileHeaderSize = 32;
constexpr size_t kFieldHeaderSize = 32;
constexpr unsigned char kHeaderEnd = 0x0D;
constexpr int kMaxNameBytes = 10;
constexpr int kMaxRecordLength = 65535;

// shapelib builds the file name itself (it replaces any extension with ".dbf") and reports errors
// through a hook without a context pointer. The exact path and the last message therefore pass
// through these, set around each call on the calling thread.
thread_local std::string exact_path;
thread_local std::string last_library_error;

// The exact path replaces only a computed name ending in ".dbf" (any case), and only while a
// LibraryCall has set it; any other computed name is opened as given.
SAFile OpenExactPath(const char* computed, const char* access) {
  const size_t n = std::strlen(computed);
  const bool table = n >= 4 && strcasecmp(computed + n - 4, ".dbf") == 0;
  const char* name = table && !exact_path.empty() ? exact_path.c_str() : computed;
  return reinterpret_cast<SAFile>(std::fopen(name, access));
}

// Keeps only the most recent message; earlier ones are overwritten.
void RecordLibraryError(const char* message) { last_library_error = message; }

SAHooks Hooks() {
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = OpenExactPath;
  hooks.Error = RecordLibraryError;
  return hooks;
}

// " (message)" of the library's last error, or "".
std::string LibraryDetail() {
  return last_library_error.empty() ? "" : " (" + last_library_error + ")";
}

// Sets the exact path for one shapelib call and clears the error it may leave.
class LibraryCall {
 public:
  // Clearing the error here means a non-empty error() after the call was reported by this call.
  explicit LibraryCall(const std::string& path) {
    exact_path = path;
    last_library_error.clear();
  }
  // Cleared so that library calls made outside a LibraryCall fall back to the computed name.
  ~LibraryCall() { exact_path.clear(); }
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;
  static const std::string& error() { return last_library_error; }
};

// Little-endian: bytes {0x10, 0x27} with bytes = 2 give 0x2710 = 10000.
uint32_t Little(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// What shapelib takes on trust: a known version byte, a field list that ends inside the header,
// field widths that add up to the record length, and a file long enough for every record.
bool HeaderLooksSound(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  unsigned char head[kFileHeaderSize];
  if (!in.read(reinterpret_cast<char*>(head), sizeof(head))) return false;
  switch (head[0]) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0xF5:
    case 0x30:
    case 0x31:
      break;
    default:
      return false;
  }
  // Held in 64 bits so that records * record_length below cannot wrap for any 32-bit count and
  // 16-bit length.
  const uint64_t records = Little(head + 4, 4);
  const uint32_t header_length = Little(head + 8, 2);
  const uint32_t record_length = Little(head + 10, 2);
  // The header must hold at least the fixed 32 bytes plus the terminator byte.
  if (header_length < kFileHeaderSize + 1 || record_length < 1) return false;
  if (static_cast<uint64_t>(st.st_size) < header_length + records * record_length) return false;

  std::string fields(header_length - kFileHeaderSize, '\0');
  if (!in.read(fields.data(), static_cast<std::streamsize>(fields.size()))) return false;
  // Record widths start at 1 for the deletion flag byte that precedes the fields.
  uint32_t widths = 1;  // the deletion flag
  size_t at = 0;
  // Steps one 32-byte descriptor at a time until the terminator byte.
  for (; at < fields.size() && static_cast<unsigned char>(fields[at]) != kHeaderEnd;
       at += kFieldHeaderSize) {
    // A descriptor cut off by the header's end fails.
    if (at + kFieldHeaderSize > fields.size()) return false;
    const auto width = static_cast<unsigned char>(fields[at + 16]);
    if (width == 0) return false;
    widths += width;
  }
  // at > 0 requires at least one field, and at < size requires the terminator inside the header.
  // For example, widths 10 and 5 add up to 16, which must equal the record length.
  return at > 0 && at < fields.size() && widths == record_length;
}

// Any native type other than N, F, D or L is read as character.
DbfField::Type TypeOf(char native) {
  switch (native) {
    case 'N':
    case 'F':
      return DbfField::kNumeric;
    case 'D':
      return DbfField::kDate;
    case 'L':
      return DbfField::kLogical;
    default:
      return DbfField::kCharacter;
  }
}

char NativeType(DbfField::Type type) {
  switch (type) {
    case DbfField::kNumeric:
      return 'N';
    case DbfField::kDate:
      return 'D';
    case DbfField::kLogical:
      return 'L';
    default:
      return 'C';
  }
}

// Trims spaces only; an all-blank field gives "".
std::string TrimBlanks(const std::string& bytes) {
  const auto first = bytes.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

// Why a field definition cannot be created, or "".
std::string DefinitionProblem(const DbfField& field) {
  const auto name = platform::Utf8ToCp949(field.name);
  if (field.name.empty() || !name || name->find('\0') != std::string::npos) return "bad name";
  // The limit counts CP949 bytes, so a name of Hangul syllables, two bytes each, holds at most
  // five of them.
  if (static_cast<int>(name->size()) > kMaxNameBytes) return "name longer than 10 bytes in CP949";
  switch (field.type) {
    case DbfField::kCharacter:
      return field.width >= 1 && field.width <= 254 ? "" : "width outside 1..254";
    case DbfField::kNumeric:
      if (field.width < 1 || field.width > 20) return "width outside 1..20";
      // Decimals need room for a digit and the point: width 5 allows up to 3 decimals ("1.234"),
      // while 4 fails since 4 > 5 - 2.
      if (field.decimals < 0 || field.decimals > 15 ||
          (field.decimals > 0 && field.decimals > field.width - 2)) {
        return "decimals do not fit the width";
      }
      return "";
    case DbfField::kDate:
      return field.width == 8 ? "" : "a date is 8 wide";
    case DbfField::kLogical:
      return field.width == 1 ? "" : "a logical is 1 wide";
  }
  return "unknown type";
}

// A number of a Value for a numeric field: integer when it is one and has no decimals.
struct Number {
  bool is_int = false;
  int64_t integer = 0;
  double real = 0;
};

// Text without '.', 'e' or 'E' is parsed as a base-10 integer, other text as a double. The whole
// trimmed text must be consumed without a range error: "12" gives integer 12, "12.5" gives real
// 12.5, and "12x" fails.
bool ToNumber(const Value& value, Number* number) {
  if (value.is_int()) {
    number->is_int = true;
    number->integer = value.AsInt();
    number->real = static_cast<double>(number->integer);
    return true;
  }
  if (value.is_double()) {
    number->real = value.AsDouble();
    return std::isfinite(number->real);
  }
  const std::string text = TrimBlanks(value.AsText());
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  if (text.find_first_of(".eE") == std::string::npos) {
    number->integer = std::strtoll(text.c_str(), &end, 10);
    number->is_int = true;
    number->real = static_cast<double>(number->integer);
  } else {
    number->real = std::strtod(text.c_str(), &end);
  }
  return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(number->real);
}

// Integers get zero decimals appended (12 with 2 decimals is "12.00"); reals are rounded by %.*f
// (3.14159 with 2 decimals is "3.14").
std::string NumberText(const Number& number, int decimals) {
  if (number.is_int && decimals == 0) return std::to_string(number.integer);
  if (number.is_int) return std::to_string(number.integer) + "." + std::string(decimals, '0');
  char text[400];
  std::snprintf(text, sizeof(text), "%.*f", decimals, number.real);
  return text;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Checks month 1..12 and day 1..31 only, so a 31st passes in every month.
bool DateLooksValid(const std::string& digits) {
  if (digits.size() != 8 || !IsDigits(digits)) return false;
  const int month = std::stoi(digits.substr(4, 2));
  const int day = std::stoi(digits.substr(6, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The Value a field's bytes hold; false for a numeric field holding something that is no number.
bool Decode(const DbfField& field, const std::string& bytes, Value* value) {
  const std::string text = TrimBlanks(bytes);
  *value = Value();
  switch (field.type) {
    case DbfField::kCharacter: {
      // Character fields keep leading blanks and drop only the trailing padding.
      std::string kept = bytes.substr(0, bytes.find_last_not_of(' ') + 1);
      *value = Value(platform::Cp949ToUtf8(kept));
      return true;
    }
    case DbfField::kNumeric: {
      // A blank numeric field, or one starting with '*', decodes to NULL and still counts as a
      // success.
      if (text.empty() || text[0] == '*') return true;
      Number number;
      if (!ToNumber(Value(text), &number)) return false;
      *value = number.is_int && field.decimals == 0 ? Value(number.integer) : Value(number.real);
      return true;
    }
    case DbfField::kDate:
      // Blank or all-zero dates are NULL; any other text is kept as it is, without validation.
      if (!text.empty() && text != "00000000") *value = Value(text);
      return true;
    case DbfField::kLogical:
      // Any logical text other than these letters (such as '?' or blank) stays NULL.
      if (text == "T" || text == "t" || text == "Y" || text == "y") *value = Value(1);
      if (text == "F" || text == "f" || text == "N" || text == "n") *value = Value(0);
      return true;
  }
  return true;
}

// NULL equals only NULL; if either side is text both compare as text; otherwise they compare
// numerically, so integer 1 equals double 1.0.
bool SameValue(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
  if (a.is_text() || b.is_text()) return a.AsText() == b.AsText();
  return a.AsDouble() == b.AsDouble();
}

}  // namespace

DbfFile::DbfFile(std::string path, Mode mode, DBFHandle handle, std::vector<DbfField> fields)
    : path_(std::move(path)), mode_(mode), handle_(handle), fields_(std::move(fields)) {
  // Offsets start at 1, after the deletion flag: widths 10 and 5 give offsets 1 and 11 and a
  // record length of 16.
  int offset = 1;
  for (const DbfField& field : fields_) {
    offsets_.push_back(offset);
    offset += field.width;
  }
  record_length_ = offset;
}

DbfFile::~DbfFile() {
  if (handle_ != nullptr) DBFClose(handle_);
}

Status DbfFile::Create(const std::string& path, const std::vector<DbfField>& fields,
                       std::unique_ptr<DbfFile>* out) {
  auto fail = [&](const std::string& what) {
    return Status::Error(kBadDefinition, "Cannot create '" + path + "': " + what + ".", kSource);
  };
  // Every field is validated, and names are checked for duplicates ignoring ASCII case, before
  // anything is created on disk.
  if (fields.empty() || fields.size() > 255) return fail("a table needs 1 to 255 fields");
  int record_length = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string problem = DefinitionProblem(fields[i]);
    if (!problem.empty()) return fail("field '" + fields[i].name + "': " + problem);
    for (size_t j = 0; j < i; ++j) {
      if (platform::AsciiLower(fields[j].name) == platform::AsciiLower(fields[i].name)) {
        return fail("field '" + fields[i].name + "' appears twice");
      }
    }
    record_length += fields[i].width;
  }
  if (record_length > kMaxRecordLength) return fail("records longer than 65535 bytes");

  LibraryCall call(path);
  SAHooks hooks = Hooks();
  DBFHandle handle = DBFCreateLL(path.c_str(), kKoreanCodePage, &hooks);
  if (handle == nullptr) {
    return Status::Error(kWriteFailed, "Cannot create '" + path + "': " + std::strerror(errno),
                         kSource);
  }
  // Wrapped before the fields are added, so an early return closes the handle through the
  // destructor.
  std::unique_ptr<DbfFile> file(new DbfFile(path, Mode::kReadWrite, handle, fields));
  for (const DbfField& field : fields) {
    // DefinitionProblem has already checked that this conversion succeeds.
    const std::string name = *platform::Utf8ToCp949(field.name);
    if (DBFAddNativeFieldType(handle, name.c_str(), NativeType(field.type), field.width,
                              field.decimals) < 0) {
      return file->Fail(kBadDefinition, "cannot add field '" + field.name + "'" + LibraryDetail());
    }
  }
  // Writes the header through the library, so the field definitions reach the file even with no
  // records.
  Status flushed = file->Flush();
  if (!flushed.ok()) return flushed;
  *out = std::move(file);
  return Status::Ok();
}

Status DbfFile::Open(const std::string& path, Mode mode, std::unique_ptr<DbfFile>* out) {
  struct stat st;
  // Checked before the header so that a missing file and a malformed one get different errors.
  if (stat(path.c_str(), &st) != 0) return FileNotFoundError(path, kSource);
  // The header is checked here because the library trusts its sizes and offsets.
  if (!HeaderLooksSound(path)) return NotADatabaseError(path, kSource);
  LibraryCall call(path);
  SAHooks hooks = Hooks();
  DBFHandle handle = DBFOpenLL(path.c_str(), mode == Mode::kReadOnly ? "rb" : "rb+", &hooks);
  if (handle == nullptr) {
    // The library's own message is preferred over errno's.
    const std::string why =
        !LibraryCall::error().empty() ? LibraryCall::error() : std::string(std::strerror(errno));
    return Status::Error(errno == EACCES ? kReadOnly : Status::kNotADatabase,
                         "Cannot open '" + path + "': " + why, kSource);
  }
  std::vector<DbfField> fields;
  for (int i = 0; i < DBFGetFieldCount(handle); ++i) {
    // Zeroed and sized one past the library's limit so the name is always terminated.
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(handle, i, name, &width, &decimals);
    fields.push_back(
        {platform::Cp949ToUtf8(name), TypeOf(DBFGetNativeFieldType(handle, i)), width, decimals});
  }
  out->reset(new DbfFile(path, mode, handle, std::move(fields)));
  return Status::Ok();
}

int DbfFile::record_count() const { return DBFGetRecordCount(handle_); }

// Compares ignoring ASCII case and returns the first match.
int DbfFile::FieldIndex(const std::string& name) const {
  const std::string wanted = platform::AsciiLower(name);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (platform::AsciiLower(fields_[i].name) == wanted) return static_cast<int>(i);
  }
  return -1;
}

// A negative record or field is left out of the message, which takes the form "'path', record 3,
// field 'NAME': what.".
Status DbfFile::Fail(int32_t number, const std::string& what, int record, int field) const {
  std::string where = "'" + path_ + "'";
  if (record >= 0) where += ", record " + std::to_string(record);
  if (field >= 0) where += ", field '" + fields_[field].name + "'";
  return Status::Error(number, where + ": " + what + ".", kSource);
}

Status DbfFile::CheckRecord(int record) const {
  if (record < 0 || record >= record_count()) {
    return Fail(kNoCurrentRecord,
                "no record " + std::to_string(record) + " among " + std::to_string(record_count()));
  }
  return Status::Ok();
}

// The library's buffer is copied at once, record_length_ bytes including the deletion flag.
Status DbfFile::LoadRecord(int record, std::string* bytes) const {
  Status status = CheckRecord(record);
  if (!status.ok()) return status;
  LibraryCall call(path_);
  const char* raw = DBFReadTuple(handle_, record);
  if (raw == nullptr)
    return Fail(Status::kNotADatabase, "cannot read the record" + LibraryDetail(), record);
  bytes->assign(raw, static_cast<size_t>(record_length_));
  return Status::Ok();
}

// Fails when the write returns false or when the hook reported an error during it. Append relies
// on writing at record_count() adding a record.
Status DbfFile::StoreRecord(int record, const std::string& bytes) {
  LibraryCall call(path_);
  if (!DBFWriteTuple(handle_, record, const_cast<char*>(bytes.data())) ||
      !LibraryCall::error().empty()) {
    return Fail(kWriteFailed, "cannot write the record" + LibraryDetail(), record);
  }
  return Status::Ok();
}

// Each case produces exactly width bytes. NULL becomes blanks ('?' for a logical). Text that is
// too long fails instead of being truncated.
Status DbfFile::Encode(int record, int field, const Value& value, std::string* bytes) const {
  const DbfField& f = fields_[field];
  const auto width = static_cast<size_t>(f.width);
  std::string text;
  if (value.is_null()) {
    *bytes = std::string(width, f.type == DbfField::kLogical ? '?' : ' ');
    return Status::Ok();
  }
  switch (f.type) {
    case DbfField::kCharacter: {
      auto cp949 = platform::Utf8ToCp949(value.AsText());
      if (!cp949) return Fail(kTypeMismatch, "text that CP949 cannot hold", record, field);
      text = *cp949;
      if (text.size() > width) {
        return Fail(kFieldTooSmall,
                    std::to_string(text.size()) + " bytes for a field of " + std::to_string(width),
                    record, field);
      }
      *bytes = text + std::string(width - text.size(), ' ');
      return Status::Ok();
    }
    case DbfField::kNumeric: {
      Number number;
      if (!ToNumber(value, &number)) {
        return Fail(kTypeMismatch, "'" + value.AsText() + "' is no number", record, field);
      }
      text = NumberText(number, f.decimals);
      if (text.size() > width) {
        return Fail(kFieldTooSmall, text + " is wider than " + std::to_string(width), record,
                    field);
      }
      *bytes = std::string(width - text.size(), ' ') + text;
      return Status::Ok();
    }
    case DbfField::kDate:
      for (char c : value.AsText()) {
        // Hyphens are dropped, so YYYY-MM-DD input becomes the eight stored digits.
        if (c != '-') text.push_back(c);
      }
      if (!DateLooksValid(text)) {
        return Fail(kTypeMismatch, "'" + value.AsText() + "' is no YYYYMMDD date", record, field);
      }
      *bytes = text;
      return Status::Ok();
    case DbfField::kLogical: {
      text = value.AsText();
      const char c = text.size() == 1 ? static_cast<char>(std::toupper(text[0])) : '\0';
      // Any nonzero number is true; text must be one letter T, Y, F or N in either case.
      if (value.is_int() || value.is_double()) {
        *bytes = value.AsDouble() != 0 ? "T" : "F";
      } else if (c == 'T' || c == 'Y' || c == 'F' || c == 'N') {
        *bytes = c == 'T' || c == 'Y' ? "T" : "F";
      } else {
        return Fail(kTypeMismatch, "'" + text + "' is no logical value", record, field);
      }
      return Status::Ok();
    }
  }
  return Fail(kTypeMismatch, "unknown field type", record, field);
}

// values is refilled for every call; deleted reports whether the flag byte is '*'.
Status DbfFile::Read(int record, std::vector<Value>* values, bool* deleted) const {
  std::string bytes;
  Status status = LoadRecord(record, &bytes);
  if (!status.ok()) return status;
  values->assign(fields_.size(), Value());
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string field_bytes =
        bytes.substr(FieldOffset(static_cast<int>(i)), static_cast<size_t>(fields_[i].width));
    if (!Decode(fields_[i], field_bytes, &(*values)[i])) {
      return Fail(kTypeMismatch, "'" + field_bytes + "' is no number", record, static_cast<int>(i));
    }
  }
  if (deleted != nullptr) *deleted = bytes[0] == '*';
  return Status::Ok();
}

// Loads the record, encodes each assignment in order into its bytes and stores the whole record. A
// later assignment to the same field wins, and any failure returns before storing, leaving the
// record unchanged.
Status DbfFile::Write(int record, const std::vector<DbfCondition>& assignments) {
  if (read_only()) return Fail(kReadOnly, "opened read-only", record);
  std::string bytes;
  Status status = LoadRecord(record, &bytes);
  if (!status.ok()) return status;
  for (const auto& [name, value] : assignments) {
    const int field = FieldIndex(name);
    if (field < 0) return Fail(kItemNotFound, "no field '" + name + "'", record);
    std::string encoded;
    status = Encode(record, field, value, &encoded);
    if (!status.ok()) return status;
    // Encode yields exactly the field's width, so the record length is kept.
    bytes.replace(static_cast<size_t>(FieldOffset(field)), encoded.size(), encoded);
  }
  return StoreRecord(record, bytes);
}

// The new record's number is the count before the append; a leading blank flag byte marks it live.
Status DbfFile::Append(const std::vector<Value>& values, int* record) {
  const int number = record_count();
  if (read_only()) return Fail(kReadOnly, "opened read-only", number);
  if (values.size() != fields_.size()) {
    return Fail(
        kItemNotFound,
        std::to_string(values.size()) + " values for " + std::to_string(fields_.size()) + " fields",
        number);
  }
  std::string bytes = " ";
  for (size_t i = 0; i < fields_.size(); ++i) {
    std::string encoded;
    Status status = Encode(number, static_cast<int>(i), values[i], &encoded);
    if (!status.ok()) return status;
    bytes += encoded;
  }
  Status status = StoreRecord(number, bytes);
  if (status.ok() && record != nullptr) *record = number;
  return status;
}

// Each condition is encoded and decoded back so it compares in stored form: 3 against a field with
// 2 decimals becomes 3.00, which decodes to double 3.0. Record -1 keeps record numbers out of
// encoding errors. A value too wide for its field matches nothing, so the result is Ok with -1.
Status DbfFile::Find(const std::vector<DbfCondition>& where, int* record, int start) const {
  *record = -1;
  std::vector<std::pair<int, Value>> wanted;
  for (const auto& [name, value] : where) {
    const int field = FieldIndex(name);
    if (field < 0) return Fail(kItemNotFound, "no field '" + name + "'");
    std::string encoded;
    Status status = Encode(-1, field, value, &encoded);
    if (status.number() == kFieldTooSmall) return Status::Ok();  // no record can hold it
    if (!status.ok()) return status;
    Value normal;
    Decode(fields_[field], encoded, &normal);
    wanted.emplace_back(field, std::move(normal));
  }
  std::vector<Value> values;
  // A negative start scans from 0; deleted records are skipped.
  for (int i = std::max(start, 0); i < record_count(); ++i) {
    bool deleted = false;
    Status status = Read(i, &values, &deleted);
    if (!status.ok()) return status;
    if (deleted) continue;
    bool all = true;
    // All conditions must match, so an empty list finds the first live record from start.
    for (const auto& [field, value] : wanted) all = all && SameValue(values[field], value);
    if (all) {
      *record = i;
      return Status::Ok();
    }
  }
  return Status::Ok();
}

Status DbfFile::Flush() {
  // A read-only file has nothing to write, so this succeeds without a library call.
  if (read_only()) return Status::Ok();
  LibraryCall call(path_);
  DBFUpdateHeader(handle_);
  if (!LibraryCall::error().empty())
    return Fail(kWriteFailed, "cannot write the changes" + LibraryDetail());
  return Status::Ok();
}

}  // namespace db
