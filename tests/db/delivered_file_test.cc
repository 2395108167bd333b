#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "db/catalog.h"
#include "db/engines.h"
#include "support/ends_within.h"

namespace db {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = TX_FIXTURES_DIR;

// What a *.contents.txt file says a fixture holds.
struct ExpectedTable {
  std::vector<std::pair<std::string, std::string>> columns;  // name, type
  std::vector<std::vector<std::string>> rows;                // "\N" is NULL
  int synthetic_rows = 0;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    parts.push_back(line.substr(start, tab - start));
  }
  parts.push_back(line.substr(start));
  return parts;
}

std::vector<std::pair<std::string, ExpectedTable>> ReadContents(const std::string& path) {
  std::vector<std::pair<std::string, ExpectedTable>> tables;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "table") {
      tables.push_back({line.substr(6), {}});
    } else if (keyword == "column") {
      std::string name, type;
      words >> name >> type;
      tables.back().second.columns.push_back({name, type});
    } else if (keyword == "row") {
      auto fields = SplitTabs(line);
      fields.erase(fields.begin());
      tables.back().second.rows.push_back(fields);
    } else if (keyword == "synth") {
      words >> tables.back().second.synthetic_rows;
    }
  }
  return tables;
}

Status Open(const std::string& path, std::unique_ptr<Database>* db) {
  return OpenDeliveredFile(path, db);
}

void ExpectField(const Value& actual, const std::string& type, const std::string& expected,
                 const std::string& where) {
  if (expected == "\\N") {
    EXPECT_TRUE(actual.is_null()) << where << " holds " << actual.AsText();
  } else if (type == "TEXT") {
    EXPECT_EQ(actual, Value(expected)) << where;  // empty text stays empty text, not NULL
  } else if (type == "LONG" || type == "INT") {
    EXPECT_EQ(actual, Value(static_cast<int64_t>(std::stoll(expected)))) << where;
  } else {
    EXPECT_EQ(actual, Value(std::stod(expected))) << where;
  }
}

class PriceFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PriceFixtureTest, ReadsBackValueForValue) {
  std::string base = kFixtures + "/" + GetParam();
  std::unique_ptr<Database> db;
  Status status = Open(base + ".MDB", &db);
  ASSERT_TRUE(status.ok()) << status.ToString();
  for (const auto& [table, expected] : ReadContents(base + ".contents.txt")) {
    std::unique_ptr<Recordset> rs;
    status = db->Query("SELECT * FROM " + db->dialect().Quote(table), &rs);
    ASSERT_TRUE(status.ok()) << status.ToString();
    ASSERT_EQ(rs->column_count(), static_cast<int>(expected.columns.size()));
    for (size_t c = 0; c < expected.columns.size(); ++c) {
      EXPECT_EQ(rs->column_name(c), expected.columns[c].first);
    }
    size_t row = 0;
    for (; !rs->eof(); ++row) {
      // Generated rows follow the listed ones and are only counted.
      for (size_t c = 0; row < expected.rows.size() && c < expected.columns.size(); ++c) {
        ExpectField(rs->field(c), expected.columns[c].second, expected.rows[row][c],
                    table + " row " + std::to_string(row + 1) + " " + expected.columns[c].first);
      }
      ASSERT_TRUE(rs->MoveNext().ok());
    }
    EXPECT_EQ(row, expected.rows.size() + expected.synthetic_rows) << table;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PriceFixtureTest,
                         ::testing::Values("price-small", "price-empty", "price-nodate",
                                           "price-demo"));

TEST(DeliveredFileTest, SqlQueriesTheLinkedTables) {
  std::unique_ptr<Database> db;
  ASSERT_TRUE(Open(kFixtures + "/price-small.MDB", &db).ok());
  std::unique_ptr<Recordset> rs;
  Status status = db->Query(
      "SELECT \"업소명\", \"상한가\" FROM \"DBF심평원약\" WHERE \"업소명\" LIKE ? ORDER BY 1",
      {"%'%"}, &rs);
  ASSERT_TRUE(status.ok()) << status.ToString();
  ASSERT_FALSE(rs->eof());
  EXPECT_EQ(rs->field("업소명").AsText(), "O'Neil Pharma Korea");
  // Two cursors over the same table at once (a self-join) do not disturb each other.
  ASSERT_TRUE(db->Query("SELECT count(*) FROM \"DBF심평원약\" a JOIN \"DBF심평원약\" b "
                        "ON a.\"코드\" = b.\"코드\" AND a.\"적용시작일\" IS b.\"적용시작일\"",
                        &rs)
                  .ok());
  EXPECT_EQ(rs->field(0).AsInt(), 18);  // 16 rows, one code/date pair twice: 14 + 2*2
  // The linked table is read-only.
  EXPECT_FALSE(db->Execute("DELETE FROM \"DBF심평원약\"").ok());
  status = db->Query("SELECT * FROM \"DBF심평원약가\"", &rs);
  EXPECT_EQ(status.number(), Status::kTableNotFound) << status.ToString();
}

TEST(DeliveredFileTest, OtherAccessVersions) {
  std::unique_ptr<Database> db;
  Status status = Open(kFixtures + "/real-jet3-northwind.mdb", &db);
  ASSERT_TRUE(status.ok()) << status.ToString();
  std::unique_ptr<Recordset> rs;
  ASSERT_TRUE(
      db->Query("SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY 1", &rs).ok());
  std::vector<std::string> tables;
  for (; !rs->eof(); rs->MoveNext()) tables.push_back(rs->field(0).AsText());
  EXPECT_NE(std::find(tables.begin(), tables.end(), "Products"), tables.end());
  status = db->Query("SELECT * FROM \"Products\"", &rs);
  ASSERT_TRUE(status.ok()) << status.ToString();
  ASSERT_FALSE(rs->eof());
  EXPECT_EQ(rs->field("ProductName").AsText(), "Chai");
  EXPECT_EQ(db->Query("SELECT * FROM \"DBF심평원약\"", &rs).number(), Status::kTableNotFound);

  status = Open(kFixtures + "/real-ace-sample.accdb", &db);
  ASSERT_TRUE(status.ok()) << status.ToString();
  ASSERT_TRUE(db->Query("SELECT count(*) FROM \"Asset Items\"", &rs).ok());
  EXPECT_GT(rs->field(0).AsInt(), 0);
}

class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tx_damaged_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ifstream in(kFixtures + "/price-small.MDB", std::ios::binary);
    original_.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(original_.size(), 8192u);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& bytes) {
    std::string path = (dir_ / ("f" + std::to_string(++count_) + ".MDB")).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Opens the file and reads every table to the end; the outcome must be a Status, never a crash.
  Status OpenAndScan(const std::string& path, int64_t* rows = nullptr) {
    std::unique_ptr<Database> db;
    Status status = OpenDeliveredFile(path, &db);
    if (!status.ok()) return status;
    if (rows) *rows = 0;
    for (const char* table : {"DBF심평원약", "고시적용일"}) {
      std::unique_ptr<Recordset> rs;
      status = db->Query(std::string("SELECT * FROM \"") + table + "\"", &rs);
      while (status.ok() && !rs->eof()) {
        for (int c = 0; c < rs->column_count(); ++c) rs->field(c).AsText();
        if (rows) ++*rows;
        status = rs->MoveNext();
      }
      if (!status.ok()) return status;
    }
    return Status::Ok();
  }

  fs::path dir_;
  std::string original_;
  int count_ = 0;
};

TEST_F(DamagedFileTest, NotAnAccessFileIsUnrecognised) {
  std::mt19937 random(7);
  std::string noise(65536, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string header_only = original_.substr(0, 4096);
  for (const std::string& bytes :
       {std::string(), noise, std::string("코드,약품명\r\n641900010,아세트아미노펜\r\n"),
        original_.substr(0, 100), header_only, original_.substr(0, original_.size() - 1)}) {
    std::unique_ptr<Database> db;
    Status status = OpenDeliveredFile(Write(bytes), &db);
    EXPECT_EQ(status.number(), Status::kNotADatabase) << bytes.size() << " " << status.ToString();
  }
}

TEST_F(DamagedFileTest, TruncatedOrCorruptFilesFailCleanly) {
  // Cut at each page: a clean failure, unless only unused pages were lost.
  for (size_t size = 4096; size < original_.size(); size += 4096) {
    int64_t rows = -1;
    Status status = OpenAndScan(Write(original_.substr(0, size)), &rows);
    EXPECT_TRUE(!status.ok() || rows == 16 + 1) << "cut at " << size << ": " << rows;
  }
  // Random damage to the pages after the header: a clean failure or plausible rows.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = original_;
    for (int hit = 0; hit < 1 + round % 20; ++hit) {
      bytes[4096 + random() % (bytes.size() - 4096)] = static_cast<char>(random());
    }
    OpenAndScan(Write(bytes));
  }
}

// A definition whose one changed byte makes a column unreadable: the table must be refused with
// the table and the column named, never read as empty text or 0.0.
void ExpectRefused(const Status& status, const std::string& table, const std::string& column) {
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.description().find("'" + table + "'"), std::string::npos) << status.ToString();
  EXPECT_NE(status.description().find("'" + column + "'"), std::string::npos) << status.ToString();
}

class DamagedDefinitionFixtureTest : public DamagedFileTest,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedDefinitionFixtureTest, IsRefusedNamingTableAndColumn) {
  std::string base = kFixtures + "/" + GetParam();
  std::string table, column;
  std::ifstream contents(base + ".contents.txt");
  for (std::string line; std::getline(contents, line);) {
    std::istringstream words(line);
    std::string keyword;
    if (words >> keyword && keyword == "damaged") words >> table >> column;
  }
  ASSERT_FALSE(column.empty()) << "the contents name the damaged column";
  Status status = OpenAndScan(base + ".MDB");
  ExpectRefused(status, table, column);
  EXPECT_EQ(status.number(), Status::kNotADatabase) << status.ToString();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedDefinitionFixtureTest,
                         ::testing::Values("price-badtype", "price-badlayout"));

TEST_F(DamagedFileTest, ColumnsThatDoNotFitTheRowAreRefused) {
  // Descriptors of DBF심평원약 in price-small.MDB (page 24, 25 bytes each): type at +0, column
  // number at +5, variable slot at +7, flags at +15, fixed offset at +21, size at +23.
  constexpr size_t k정리명 = 98917, k청구규격 = 98942;
  const struct {
    size_t at;
    unsigned char value;
    const char* column;
  } cases[] = {
      {k청구규격 + 21, 0x9e, "청구규격"},  // offset 158: past the 38 fixed bytes of every row
      {k청구규격 + 21, 0x1d, "청구규격"},  // offset 29: overlaps 차액제외 (28-29)
      {k청구규격 + 23, 0x04, "청구규격"},  // a DOUBLE of 4 bytes
      {k정리명 + 7, 0x0f, "정리명"},       // the variable slot of 표준코드
      {k정리명 + 7, 0x40, "정리명"},       // slot 64 of 17
  };
  for (const auto& c : cases) {
    std::string bytes = original_;
    bytes[c.at] = static_cast<char>(c.value);
    SCOPED_TRACE(std::to_string(c.at) + " = " + std::to_string(c.value));
    ExpectRefused(OpenAndScan(Write(bytes)), "DBF심평원약", c.column);
  }
}

// libmdb follows a table's usage map to its data pages without checking it: a map it could not
// find crashed it (SIGSEGV), a map of an unknown kind or naming a page past the file's end made it
// scan blindly or end the whole process. Each is refused when the table is opened, naming it.
TEST_F(DamagedFileTest, ATableWithoutASoundUsageMapIsRefused) {
  // Byte 55 of the definition (page 24) is the map's row on page 25; the map (row 0 there, at
  // byte 106427) is of kind 1: a list of the pages that hold the bitmaps, here page 27 alone.
  constexpr size_t kMapRow = 24 * 4096 + 55, kMap = 106427;
  const struct {
    size_t at;
    unsigned char value;
  } cases[] = {
      {kMapRow, 0x20},   // price-badmap.MDB: no row 32 on the map's page
      {kMap, 0x02},      // a kind of map that does not exist
      {kMap + 1, 0xff},  // a bitmap on page 255 of a file of 32 pages
      {kMap + 4, 0x01},  // ... or on page 16777216
  };
  for (const auto& c : cases) {
    std::string bytes = original_;
    bytes[c.at] = static_cast<char>(c.value);
    SCOPED_TRACE(std::to_string(c.at) + " = " + std::to_string(c.value));
    Status status = OpenAndScan(Write(bytes));
    EXPECT_EQ(status.number(), Status::kNotADatabase) << status.ToString();
    EXPECT_NE(status.description().find("'DBF심평원약'"), std::string::npos) << status.ToString();
  }
  std::ifstream in(kFixtures + "/price-badmap.MDB", std::ios::binary);
  std::string fixture(std::istreambuf_iterator<char>(in), {});
  std::string expected = original_;
  expected[kMapRow] = 0x20;
  EXPECT_EQ(fixture, expected) << "price-badmap.MDB is the first case";
}

// Binary data and OLE objects have no text form: such a column is declared BLOB, so that a check
// of the types finds it the wrong type for a code or a name instead of reading it as empty text.
TEST_F(DamagedFileTest, BinaryColumnsAreDeclaredBinary) {
  constexpr size_t k코드 = 0x1803F, k약품명 = 98442;  // type bytes of the two descriptors
  const struct {
    size_t at;
    unsigned char type;
    const char* column;
  } cases[] = {{k코드, 0x09, "코드"}, {k약품명, 0x0b, "약품명"}};
  for (const auto& c : cases) {
    std::string bytes = original_;
    bytes[c.at] = static_cast<char>(c.type);
    SCOPED_TRACE(c.column);
    std::unique_ptr<Database> db;
    ASSERT_TRUE(OpenDeliveredFile(Write(bytes), &db).ok());
    std::vector<CatalogColumn> columns;
    ASSERT_TRUE(ListColumns(*db, "DBF심평원약", &columns).ok());
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const CatalogColumn& column) { return column.name == c.column; });
    ASSERT_NE(it, columns.end());
    EXPECT_EQ(it->type_name, "BLOB");
    EXPECT_EQ(it->kind, ColumnKind::kBinary);
  }
}

TEST_F(DamagedFileTest, ADateOutsideAccessRangeIsRefused) {
  // Byte 818947 of the Jet 3 sample, on a data page of Orders, holds 34654.0 (1994-11-16).
  std::ifstream in(kFixtures + "/real-jet3-northwind.mdb", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  const double kHuge = 2.8e154;  // would overflow the day count
  std::memcpy(bytes.data() + 818947, &kHuge, sizeof kHuge);
  std::unique_ptr<Database> db;
  ASSERT_TRUE(OpenDeliveredFile(Write(bytes), &db).ok());
  std::unique_ptr<Recordset> tables;
  ASSERT_TRUE(db->Query("SELECT name FROM sqlite_temp_master WHERE type = 'table'", &tables).ok());
  Status status;
  for (; status.ok() && !tables->eof(); tables->MoveNext()) {
    std::unique_ptr<Recordset> rs;
    status = db->Query("SELECT * FROM " + db->dialect().Quote(tables->field(0).AsText()), &rs);
    while (status.ok() && !rs->eof()) status = rs->MoveNext();
  }
  EXPECT_NE(status.description().find("holds no valid date"), std::string::npos)
      << status.ToString();
}

using testing_support::EndsWithin;

// libmdb parses the property blobs of the catalog (KKD/MR2) trusting their record lengths: a
// length of 0 made it loop for ever, taking memory (found by the Access-reader fuzz target;
// libmdb's own mdb-tables hangs on this file). The reader never parses them: the file opens and
// reads.
TEST(DeliveredFilePropertiesTest, ADamagedPropertyBlobIsNeverParsed) {
  std::ifstream in(kFixtures + "/real-jet3-northwind.mdb", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  int blobs = 0;
  for (size_t at = bytes.find(std::string("KKD\0", 4)); at != std::string::npos;
       at = bytes.find(std::string("KKD\0", 4), at + 1), ++blobs) {
    std::memset(bytes.data() + at + 4, 0, 4);  // the first chunk's length
  }
  ASSERT_GT(blobs, 0);
  const std::string path =
      (fs::temp_directory_path() / ("tx_kkd_" + std::to_string(::getpid()) + ".mdb")).string();
  std::ofstream(path, std::ios::binary) << bytes;
  EXPECT_TRUE(EndsWithin(20, [&] {
    std::unique_ptr<Database> db;
    std::unique_ptr<Recordset> rs;
    return OpenDeliveredFile(path, &db).ok() &&
           db->Query("SELECT count(*) FROM \"Order Details\"", &rs).ok() &&
           rs->field(0).AsInt() > 0;
  }));
  fs::remove(path);
}

class HostileDeliveredFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tx_hostile_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string SqliteFile(const std::string& sql) {
    std::string path = (dir_ / ("f" + std::to_string(++count_) + ".MDB")).string();
    std::unique_ptr<Database> writer;
    EXPECT_TRUE(OpenSqlite(path, true, &writer).ok());
    Status status = writer->Execute(sql);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return path;
  }

  fs::path dir_;
  int count_ = 0;
};

TEST_F(HostileDeliveredFileTest, OnlyRegularFilesAreOpened) {
  std::string fifo = (dir_ / "심평원약.MDB").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string device = (dir_ / "device.MDB").string();
  fs::create_symlink("/dev/zero", device);
  for (const std::string& path : {fifo, device}) {
    EXPECT_TRUE(EndsWithin(10, [&] {
      std::unique_ptr<Database> db;
      return DetectFileKind(path) == FileKind::kUnknown &&
             OpenDeliveredFile(path, &db).number() == Status::kNotADatabase;
    })) << path;
  }
}

TEST_F(HostileDeliveredFileTest, ViewsAreNeverRun) {
  std::string path = SqliteFile(
      "CREATE VIEW \"DBF심평원약\" AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
      "SELECT n + 1 FROM r) SELECT n AS \"코드\" FROM r");
  EXPECT_TRUE(EndsWithin(10, [&] {
    std::unique_ptr<Database> db;
    std::unique_ptr<Recordset> rs;
    return !OpenDeliveredFile(path, &db).ok() ||
           !db->Query("SELECT count(*) FROM \"DBF심평원약\"", &rs).ok();
  }));
}

TEST_F(HostileDeliveredFileTest, TextWithANulIsRefusedNotCut) {
  const struct {
    const char* value;  // SQL for the stored value
    bool refused;
  } cases[] = {
      {"CAST(x'383800383036' AS TEXT)", true},  // "88", NUL, "806"
      {"CAST(x'00' AS TEXT)", true},
      {"x'383800'", true},  // a blob read as text
      {"'8806419000108'", false},
  };
  for (const auto& c : cases) {
    std::string path = SqliteFile(
        "CREATE TABLE \"DBF심평원약\" (\"코드\" TEXT, \"표준코드\" TEXT);"
        "INSERT INTO \"DBF심평원약\" VALUES ('641900010', '8806419000108');"
        "INSERT INTO \"DBF심평원약\" VALUES ('641900020', " +
        std::string(c.value) + ")");
    std::unique_ptr<Database> db;
    ASSERT_TRUE(OpenDeliveredFile(path, &db).ok());
    std::unique_ptr<Recordset> rs;
    Status status = db->Query("SELECT * FROM \"DBF심평원약\"", &rs);
    while (status.ok() && !rs->eof()) status = rs->MoveNext();
    EXPECT_EQ(status.ok(), !c.refused) << c.value << ": " << status.ToString();
    if (c.refused) {
      EXPECT_EQ(status.number(), Status::kNotADatabase);
      EXPECT_NE(status.description().find("column '표준코드' of table 'DBF심평원약', row 2"),
                std::string::npos)
          << status.description();
    }
  }
}

TEST(DeliveredFileKindTest, MissingFileAndSqliteFile) {
  std::unique_ptr<Database> db;
  fs::path dir = fs::temp_directory_path() / ("tx_kind_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string missing = (dir / "심평원약.MDB").string();
  EXPECT_EQ(DetectFileKind(missing), FileKind::kMissing);
  Status status = OpenDeliveredFile(missing, &db);
  EXPECT_EQ(status.number(), Status::kFileNotFound);
  EXPECT_EQ(status.description(), "Could not find file '" + missing + "'.");

  // A SQLite file under the Access name (with characters a URI would misread) is accepted.
  std::string path = (dir / "심평원약 #1?%.MDB").string();
  {
    std::unique_ptr<Database> writer;
    ASSERT_TRUE(OpenSqlite(path, true, &writer).ok());
    ASSERT_TRUE(writer
                    ->Execute("CREATE TABLE \"고시적용일\" (\"고시적용일\" TEXT);"
                              "INSERT INTO \"고시적용일\" VALUES ('20261201')")
                    .ok());
  }
  EXPECT_EQ(DetectFileKind(path), FileKind::kSqlite);
  EXPECT_EQ(DetectFileKind(kFixtures + "/price-small.MDB"), FileKind::kAccess);
  status = OpenDeliveredFile(path, &db);
  ASSERT_TRUE(status.ok()) << status.ToString();
  std::unique_ptr<Recordset> rs;
  ASSERT_TRUE(db->Query("SELECT * FROM \"고시적용일\"", &rs).ok());
  EXPECT_EQ(rs->field(0).AsText(), "20261201");
  EXPECT_FALSE(db->Execute("DELETE FROM \"고시적용일\"").ok());  // read-only
  EXPECT_EQ(db->Query("SELECT * FROM \"DBF심평원약\"", &rs).number(), Status::kTableNotFound);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace db
