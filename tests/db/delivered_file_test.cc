#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "db/engines.h"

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
