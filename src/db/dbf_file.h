#pragma once

#include <shapefil.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/status.h"
#include "db/value.h"

namespace db {

// One field of a dBASE III table. Names are UTF-8 and at most 10 bytes in CP949 (five Hangul
// syllables).
struct DbfField {
  enum Type { kCharacter, kNumeric, kDate, kLogical };

  static DbfField Character(std::string name, int width) {
    return {std::move(name), kCharacter, width, 0};
  }
  static DbfField Numeric(std::string name, int width, int decimals = 0) {
    return {std::move(name), kNumeric, width, decimals};
  }
  static DbfField Date(std::string name) { return {std::move(name), kDate, 8, 0}; }
  static DbfField Logical(std::string name) { return {std::move(name), kLogical, 1, 0}; }

  std::string name;
  Type type = kCharacter;
  int width = 0;
  int decimals = 0;

  bool operator==(const DbfField&) const = default;
};

// A field name with the value a record must hold there, for Find.
using DbfCondition = std::pair<std::string, Value>;

// A dBASE III file (.dbf) read and written through shapelib. Text is CP949 on disk and UTF-8 in
// Values. The header is checked before shapelib sees the file, and every value is checked against
// its field before it is written, so a foreign or cut-short file fails with kNotADatabase and a
// value that does not fit fails with kFieldTooSmall (never silently cut, as shapelib would).
// Failures name the file, and the record and field where there is one.
//
// Values as read: character → text without trailing blanks; numeric → integer without decimals,
// else a double; date → "YYYYMMDD" text; logical → 1 or 0. An empty numeric, date or logical field
// reads as NULL. Values as written: text or a number for any field; a date takes "YYYYMMDD" or
// "YYYY-MM-DD" text or the number YYYYMMDD; a logical takes a number (non-zero is true) or one of
// "T", "F", "Y", "N"; NULL empties the field.
//
// Records are numbered from 0. Changes reach the file when the object is closed or on Flush().
class DbfFile {
 public:
  static constexpr int32_t kNoCurrentRecord = 3021;  // record number out of range
  static constexpr int32_t kReadOnly = 3027;         // write to a file opened read-only
  static constexpr int32_t kFieldTooSmall = 3163;    // value wider than its field
  static constexpr int32_t kItemNotFound = 3265;     // no field of that name
  static constexpr int32_t kTypeMismatch = 3464;     // value of the wrong kind for its field
  static constexpr int32_t kBadDefinition = 3259;    // invalid field definition
  static constexpr int32_t kWriteFailed = 3026;      // the disk refused the write

  enum class Mode { kReadOnly, kReadWrite };

  // Creates (or replaces) the file with these fields and no records, open for writing. The code
  // page byte says Korean (CP949).
  static Status Create(const std::string& path, const std::vector<DbfField>& fields,
                       std::unique_ptr<DbfFile>* out);
  static Status Open(const std::string& path, Mode mode, std::unique_ptr<DbfFile>* out);
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  const std::string& path() const { return path_; }
  const std::vector<DbfField>& fields() const { return fields_; }
  bool read_only() const { return mode_ == Mode::kReadOnly; }
  int record_count() const;
  // Index of a field by name (ASCII letters compared without case, as dBASE does), or -1.
  int FieldIndex(const std::string& name) const;

  // The values of a record, one per field; *deleted tells whether it is marked deleted.
  Status Read(int record, std::vector<Value>* values, bool* deleted = nullptr) const;
  // Sets the named fields of an existing record; the other fields keep their values. Nothing is
  // changed when any value fails its check.
  Status Write(int record, const std::vector<DbfCondition>& assignments);
  // Adds a record with one value per field, in field order; *record receives its number.
  Status Append(const std::vector<Value>& values, int* record = nullptr);
  // The first record from `start` that is not deleted and holds every value of `where` (text
  // compared without trailing blanks, numbers by value, dates without dashes); *record is -1 when
  // there is none.
  Status Find(const std::vector<DbfCondition>& where, int* record, int start = 0) const;
  // Writes pending changes and the header's record count to the disk.
  Status Flush();

 private:
  DbfFile(std::string path, Mode mode, DBFHandle handle, std::vector<DbfField> fields);
  Status Fail(int32_t number, const std::string& what, int record = -1, int field = -1) const;
  Status CheckRecord(int record) const;
  Status Encode(int record, int field, const Value& value, std::string* bytes) const;
  Status LoadRecord(int record, std::string* bytes) const;
  Status StoreRecord(int record, const std::string& bytes);
  int FieldOffset(int field) const { return offsets_[field]; }

  std::string path_;
  Mode mode_;
  DBFHandle handle_;
  std::vector<DbfField> fields_;
  std::vector<int> offsets_;  // byte offset of each field in a record (after the deletion flag)
  int record_length_ = 0;
};

}  // namespace db
