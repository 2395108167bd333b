/*
 * Tests DbfFile, which creates, opens, reads, searches and updates dBASE tables of typed fields
 * whose text is stored as CP949. Most tests write a two-row claims table through MakeClaims, let
 * it close, and reopen it read-only or read-write; failures come back as Status values whose
 * numbers are compared with DbfFile's and Status's error constants. The first test also reads the
 * file through shapelib and the dbfdump tool. The last two check that bad definitions and cut or
 * foreign files are refused before a file is made or handed to shapelib.
 */
#include "db/dbf_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "support/suite_tree.h"

namespace db {
namespace {

namespace fs = std::filesystem;
using Values = std::vector<Value>;

// A claims-style file: code, name, start date as a number, price with decimals, class, a date and
// a flag.
std::vector<DbfField> ClaimFields() {
  // Widths count bytes; the price field has 2 decimals in a width of 12, while Date and Logical
  // take no width here.
  return {DbfField::Character("코드", 9),     DbfField::Character("한글명", 20),
          DbfField::Numeric("적용시작일", 8), DbfField::Numeric("상한가", 12, 2),
          DbfField::Character("급여구분", 2), DbfField::Date("고시일"),
          DbfField::Logical("사용")};
}

class DbfFileTest : public ::testing::Test {
 protected:
  // The file lies under the tree's root, one path per test.
  void SetUp() override { path_ = tree_.root() + "/심평원약.dbf"; }

  // Two rows written and the file closed.
  void MakeClaims() {
    std::unique_ptr<DbfFile> file;
    ASSERT_TRUE(DbfFile::Create(path_, ClaimFields(), &file).ok());
    // Append sets record to the new row's index, 0 for the first row.
    int record = -1;
    ASSERT_TRUE(
        file->Append({"A01", "타이레놀정 500mg", 20240101, 123.5, "1", "2024-01-01", 1}, &record)
            .ok());
    EXPECT_EQ(record, 0);
    // The price is given as text here, and the date and flag as null values.
    ASSERT_TRUE(
        file->Append({"A01", "타이레놀정 500mg", 20240701, "99.99", "1", Value(), Value()}).ok());
    // Flush writes the rows out; the file closes when its pointer goes out of scope at the end of
    // this method.
    ASSERT_TRUE(file->Flush().ok());
  }

  // A failed open is reported as a test failure, and the pointer is returned as Open left it.
  std::unique_ptr<DbfFile> OpenFile(DbfFile::Mode mode = DbfFile::Mode::kReadWrite) {
    std::unique_ptr<DbfFile> file;
    Status status = DbfFile::Open(path_, mode, &file);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return file;
  }

  testing_support::SuiteTree tree_;
  std::string path_;
};

TEST_F(DbfFileTest, WrittenRowsReadBackHereAndThroughShapelibAndDbfdump) {
  MakeClaims();
  auto file = OpenFile(DbfFile::Mode::kReadOnly);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->fields(), ClaimFields());
  ASSERT_EQ(file->record_count(), 2);
  Values row;
  ASSERT_TRUE(file->Read(0, &row).ok());
  // Numbers without decimals read back as int64_t and the price as a double; the date written as
  // "2024-01-01" reads back as "20240101", and the logical as 1.
  EXPECT_EQ(row, (Values{"A01", "타이레놀정 500mg", int64_t{20240101}, 123.5, "1", "20240101",
                         int64_t{1}}));
  ASSERT_TRUE(file->Read(1, &row).ok());
  // The price written as the text "99.99" reads back as a double, and the null date and logical
  // stay null.
  EXPECT_EQ(row,
            (Values{"A01", "타이레놀정 500mg", int64_t{20240701}, 99.99, "1", Value(), Value()}));

  // shapelib on its own sees CP949 text and the Korean code page.
  DBFHandle raw = DBFOpen(path_.c_str(), "rb");
  ASSERT_NE(raw, nullptr);
  EXPECT_STREQ(DBFGetCodePage(raw), "LDID/121");
  EXPECT_EQ(platform::Cp949ToUtf8(DBFReadStringAttribute(raw, 0, 1)), "타이레놀정 500mg");
  // Field 3 is the price; 123.5 is exact in binary, so an equality check holds.
  EXPECT_EQ(DBFReadDoubleAttribute(raw, 0, 3), 123.5);
  DBFClose(raw);

  // And so does Debian's dbfdump.
  FILE* dump = popen(("dbfdump -m '" + path_ + "'").c_str(), "r");
  ASSERT_NE(dump, nullptr);
  // The tool's output is read in 512-byte chunks until fread returns 0.
  std::string output;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof(buffer), dump)) output.append(buffer, n);
  // pclose returns the tool's exit status, so a non-zero value means dbfdump failed.
  ASSERT_EQ(pclose(dump), 0);
  const std::string text = platform::Cp949ToUtf8(output);
  const size_t at = text.find("Record: 1\n");
  ASSERT_NE(at, std::string::npos) << text;
  // The slice runs from "Record: 1" to the blank line that ends the second row, keeping one
  // newline: character fields keep their padding, the price is right-aligned in its width of 12,
  // and the null logical prints as (NULL).
  EXPECT_EQ(text.substr(at, text.find("\n\n", at) + 1 - at),
            "Record: 1\n"
            "코드: A01      \n"
            "한글명: 타이레놀정 500mg    \n"
            "적용시작일: 20240701\n"
            "상한가:        99.99\n"
            "급여구분: 1 \n"
            "고시일: \n"
            "사용: (NULL)\n");
}

TEST_F(DbfFileTest, FindAndUpdateOneRowByCodeAndStartDate) {
  MakeClaims();
  {
    auto file = OpenFile();
    int record = -2;
    // Find matches all the given fields; the start date matches whether given as the text
    // "20240701" or the integer 20240101.
    ASSERT_TRUE(file->Find({{"코드", "A01"}, {"적용시작일", "20240701"}}, &record).ok());
    EXPECT_EQ(record, 1);
    ASSERT_TRUE(file->Find({{"코드", "A01"}, {"적용시작일", 20240101}}, &record).ok());
    EXPECT_EQ(record, 0);
    // The third argument starts the search at record 1, so the second row is found although the
    // first also matches.
    ASSERT_TRUE(file->Find({{"코드", "A01"}}, &record, 1).ok());
    EXPECT_EQ(record, 1);
    // No match still returns ok and sets record to -1, also for a value longer than the field.
    ASSERT_TRUE(file->Find({{"코드", "B02"}}, &record).ok());
    EXPECT_EQ(record, -1);
    ASSERT_TRUE(file->Find({{"코드", "A01-too-long"}}, &record).ok());
    EXPECT_EQ(record, -1);
    // Write changes only the named fields; the reopened file below shows the name and the first
    // row untouched.
    ASSERT_TRUE(file->Write(1, {{"상한가", 150.25}, {"급여구분", "2"}}).ok());
  }
  auto file = OpenFile(DbfFile::Mode::kReadOnly);
  Values row;
  ASSERT_TRUE(file->Read(1, &row).ok());
  EXPECT_EQ(row[3], Value(150.25));
  EXPECT_EQ(row[4], Value("2"));
  EXPECT_EQ(row[1], Value("타이레놀정 500mg"));
  ASSERT_TRUE(file->Read(0, &row).ok());
  EXPECT_EQ(row[3], Value(123.5));
}

TEST_F(DbfFileTest, BadValuesAreRefusedNamingFileRecordAndField) {
  MakeClaims();
  auto file = OpenFile();
  struct Case {
    const char* field;
    Value value;
    int32_t number;
  } cases[] = {
      {"코드", "가나다라마", DbfFile::kFieldTooSmall},  // 10 bytes in CP949
      {"코드", "😀", DbfFile::kTypeMismatch},
      {"적용시작일", 202401011, DbfFile::kFieldTooSmall},
      {"상한가", "12a", DbfFile::kTypeMismatch},
      {"상한가", 1234567890.5, DbfFile::kFieldTooSmall},
      {"고시일", "2024-13-01", DbfFile::kTypeMismatch},
      {"사용", "maybe", DbfFile::kTypeMismatch},
      {"없는필드", 1, DbfFile::kItemNotFound},
  };
  for (const Case& c : cases) {
    // Each write pairs a valid change with a bad one, so the read after the loop shows that a
    // failed write changes no field of the record.
    Status status = file->Write(0, {{"급여구분", "9"}, {c.field, c.value}});
    EXPECT_EQ(status.number(), c.number) << c.field;
    // The description names the path and record number, and names the field except when the field
    // does not exist.
    EXPECT_NE(status.description().find(path_ + "', record 0"), std::string::npos)
        << status.description();
    if (c.number != DbfFile::kItemNotFound) {
      EXPECT_NE(status.description().find(std::string("field '") + c.field), std::string::npos)
          << status.description();
    }
  }
  Values row;
  ASSERT_TRUE(file->Read(0, &row).ok());
  EXPECT_EQ(row[4], Value("1"));  // no failed write changed the record
  // Record 2 of a two-row file does not exist.
  EXPECT_EQ(file->Read(2, &row).number(), DbfFile::kNoCurrentRecord);
  // A row with fewer values than the file has fields is refused with kItemNotFound.
  EXPECT_EQ(file->Append({"A02"}).number(), DbfFile::kItemNotFound);

  auto read_only = OpenFile(DbfFile::Mode::kReadOnly);
  // A read-only handle refuses both writes and appends.
  EXPECT_EQ(read_only->Write(0, {{"급여구분", "2"}}).number(), DbfFile::kReadOnly);
  EXPECT_EQ(read_only->Append(row).number(), DbfFile::kReadOnly);
}

TEST_F(DbfFileTest, BadDefinitionsAreRefusedBeforeAFileIsMade) {
  // Refused: no fields, a name too long in CP949 bytes, two names equal exactly or up to case, a
  // zero width, 4 decimals in a width of 5, and a date declared with width 10.
  const std::vector<std::vector<DbfField>> bad = {
      {},
      {DbfField::Character("적용시작일자", 8)},  // 12 bytes in CP949
      {DbfField::Character("코드", 9), DbfField::Numeric("코드", 8)},
      {DbfField::Character("CODE", 9), DbfField::Character("code", 9)},
      {DbfField::Character("코드", 0)},
      {DbfField::Numeric("값", 5, 4)},
      {{"날짜", DbfField::kDate, 10, 0}},
  };
  for (const auto& fields : bad) {
    std::unique_ptr<DbfFile> file;
    EXPECT_EQ(DbfFile::Create(path_, fields, &file).number(), DbfFile::kBadDefinition);
    // A refused definition leaves no file behind.
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(DbfFileTest, ForeignAndCutShortFilesAreRefusedBeforeShapelib) {
  std::unique_ptr<DbfFile> file;
  // Before MakeClaims the file does not exist yet, so Open reports kFileNotFound.
  EXPECT_EQ(DbfFile::Open(path_, DbfFile::Mode::kReadOnly, &file).number(), Status::kFileNotFound);
  MakeClaims();
  std::string bytes;
  {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cut_path = tree_.root() + "/cut.dbf";
  // Every cut that loses part of a record (the final end-of-file byte may go).
  for (size_t size = 0; size + 1 < bytes.size(); ++size) {
    // The largest size written is two bytes short of the full file, so the cut that drops only the
    // last byte is left out, as the comment above allows.
    std::ofstream(cut_path, std::ios::binary | std::ios::trunc) << bytes.substr(0, size);
    EXPECT_EQ(DbfFile::Open(cut_path, DbfFile::Mode::kReadOnly, &file).number(),
              Status::kNotADatabase)
        << size;
  }
  std::string wrong_width = bytes;
  // Byte 48 is offset 16 of the first 32-byte field descriptor after the 32-byte header, the
  // field's length, raising the code field from 9 to 10 bytes.
  wrong_width[32 + 16] = 10;  // the first field claims one byte more than the records hold
  std::ofstream(cut_path, std::ios::binary | std::ios::trunc) << wrong_width;
  EXPECT_EQ(DbfFile::Open(cut_path, DbfFile::Mode::kReadOnly, &file).number(),
            Status::kNotADatabase);
  // 200 bytes of text with no valid header are refused in the same way.
  std::ofstream(cut_path, std::ios::binary | std::ios::trunc) << std::string(200, 'x');
  EXPECT_EQ(DbfFile::Open(cut_path, DbfFile::Mode::kReadOnly, &file).number(),
            Status::kNotADatabase);
}

}  // namespace
}  // namespace db
