/*
 * Gives each test a pharmacy in one of two stores, either embedded files or a PostgreSQL database
 * of its own, and opens the record store over it. SetUp must finish first, because every helper
 * reaches the database through `store_`. The helpers insert rows, install refusing triggers, run
 * SQL and write or read the claims DBF. Each `Context()` binds that store to the suite's errors,
 * ui, the settable `day_clock` and the claims path. TearDown releases the store before the
 * per-test database is dropped.
 */
#include "record_store_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "database/pharmacy_schema.h"
#include "database/record_store.h"
#include "db/engines.h"
#include "support/odbc_pairs.h"
#include "support/query_rows.h"

namespace testing_support {

// Splits the YYYYMMDD integer into a `std::tm` at 09:00, with every other field left zero and
// nothing normalized. For example, 20261201 gives tm_year 126, tm_mon 11 and tm_mday 1.
std::tm DayClock::Now() const {
  std::tm t{};
  t.tm_year = day / 10000 - 1900;
  t.tm_mon = day / 100 % 100 - 1;
  t.tm_mday = day % 100;
  t.tm_hour = 9;
  return t;
}

// Used as the name generator of the parameterized suite, so each test name ends in Server or
// Embedded.
std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::kServer ? "Server" : "Embedded";
}

void RecordStoreTest::SetUp() {
  if (server()) {
    // A missing or empty variable skips the server run instead of failing it, so the embedded half
    // still runs on machines without PostgreSQL.
    const char* connection = std::getenv("TX_PG_CONNECTION");
    if (connection == nullptr || *connection == '\0') GTEST_SKIP() << "TX_PG_CONNECTION not set";
    connection_ = connection;
    // At most 20 characters, as the suite's settings file holds a database name (so that a test
    // can hand this pharmacy to a program through the file).
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    char hash[16];
    // The mask keeps only the low 32 bits, so the hash is exactly 8 hex digits even where `size_t`
    // is 64-bit. For example, pid 4321 and hash 0x1a2b3c4d give "txr4321_1a2b3c4d".
    std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string>{}(test)&0xffffffffu);
    database_ = "txr" + std::to_string(::getpid()) + "_" + hash;
    ASSERT_TRUE(db::OpenOdbc(connection_, &admin_).ok());
    // Clears a database of the same name left by an earlier run. Its status is ignored because
    // normally there is nothing to drop.
    admin_->Execute("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    ASSERT_TRUE(admin_->Execute("CREATE DATABASE " + database_).ok());
    auto pairs = OdbcPairs(connection_);
    // Points `program.settings` at the new database, so the store opened below uses it rather than
    // the one in the environment's connection string.
    UseServerSettings(pairs, database_, &program.settings);
    std::string own = connection_;
    const std::string from = "Database=" + pairs["database"];
    // Swaps the value of the Database pair for the new name. This needs the connection string to
    // spell the pair exactly as "Database=" followed by the value that OdbcPairs reported.
    own.replace(own.find(from), from.size(), "Database=" + database_);
    // This connection exists only to create the schema, and it closes at the end of the block,
    // before OpenRecordStore opens its own.
    std::unique_ptr<db::Database> server;
    ASSERT_TRUE(db::OpenOdbc(own, &server).ok());
    db::Status s = database::CreateServerPharmacy(*server, database::SchemaOptions());
    ASSERT_TRUE(s.ok()) << s.ToString();
  } else {
    // The embedded pharmacy comes from the PharmacyTest base and needs no database name.
    CreatePharmacy();
  }
  store_ = database::OpenRecordStore(DbContext(), program.settings);
  ASSERT_NE(store_, nullptr);
}

// The store goes first so that its connection is closed before the drop. `admin_` is set only by
// server runs, so embedded runs drop nothing.
void RecordStoreTest::TearDown() {
  store_.reset();
  if (admin_) admin_->Execute("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
}

records::RecordContext RecordStoreTest::Context() {
  return records::RecordContext{*store_, errors, ui, day_clock, tree.Host(kClaims)};
}

// Prepares an insert on the qualified table for just the row's columns. A failed prepare skips
// Execute, and either failure fails the test with the status text.
void RecordStoreTest::Insert(const std::string& table, const db::ColumnValues& row) {
  std::unique_ptr<db::RowStatement> insert;
  db::Status s = db::RowStatement::PrepareInsert(db(), T(table), db::ColumnsOf(row), &insert);
  if (s.ok()) s = insert->Execute(row);
  ASSERT_TRUE(s.ok()) << s.ToString();
}

// Puts the same row in both tables, so a product in use is also a product.
void RecordStoreTest::AddProduct(db::ColumnValues row, bool in_use) {
  Insert("상품", row);
  if (in_use) Insert("사용약품", row);
}

void RecordStoreTest::AddPeriod(const std::string& table, const std::string& code, int start,
                                int end, double price, const std::string& name,
                                const std::string& benefit) {
  Insert(table, {{"코드", code},
                 {"적용시작일", start},
                 {"적용종료일", end},
                 {"약품명", name},
                 {"규격단위", "1정"},
                 {"상한가", price},
                 {"급여구분", benefit}});
}

std::vector<std::string> RecordStoreTest::Rows(const std::string& sql) {
  return QueryRows(db(), sql);
}

void RecordStoreTest::Exec(const std::string& sql) {
  db::Status s = db().Execute(sql);
  ASSERT_TRUE(s.ok()) << s.ToString() << "\n" << sql;
}

// On the server, both the function and the trigger are named refuse, so a second call in the same
// test would fail on the existing names.
void RecordStoreTest::RefuseUpdatesOf(const std::string& table, const std::string& event) {
  if (server()) {
    Exec(
        "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END; "
        "$$ LANGUAGE plpgsql");
    Exec("CREATE TRIGGER refuse BEFORE " + event + " ON " + T(table) +
         " FOR EACH ROW EXECUTE FUNCTION refuse()");
    return;
  }
  // A SQLite trigger lives in the schema of its table and names the table unqualified.
  const std::string qualified = T(table);  // "schema"."table"
  // Splits `"s"."t"` at the `"."` sequence: dot is 2, so substr(0, 3) is `"s"` and substr(4) is
  // `"t"`. The trigger name is then schema-qualified while the table stays bare.
  const size_t dot = qualified.find("\".\"");
  Exec("CREATE TRIGGER " + qualified.substr(0, dot + 1) + ".refuse BEFORE " + event + " ON " +
       qualified.substr(dot + 2) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

// Values in each record follow the field order given here. The ASSERT in the loop stops at the
// first failed append, and Flush puts the file on disk before the code under test opens it.
void RecordStoreTest::MakeClaimsFile(const std::vector<std::vector<db::Value>>& records) {
  std::unique_ptr<db::DbfFile> file;
  db::Status s = db::DbfFile::Create(
      tree.Host(kClaims),
      {db::DbfField::Character("코드", 9), db::DbfField::Numeric("적용시작일", 8),
       db::DbfField::Numeric("상한가", 12, 2), db::DbfField::Character("급여구분", 10)},
      &file);
  ASSERT_TRUE(s.ok()) << s.ToString();
  for (const auto& record : records) ASSERT_TRUE(file->Append(record).ok());
  ASSERT_TRUE(file->Flush().ok());
}

// Returns no records when the file cannot be opened, for example before MakeClaimsFile. The status
// of each Read is ignored.
std::vector<std::vector<db::Value>> RecordStoreTest::ClaimsRecords() {
  std::unique_ptr<db::DbfFile> file;
  std::vector<std::vector<db::Value>> records;
  if (!db::DbfFile::Open(tree.Host(kClaims), db::DbfFile::Mode::kReadOnly, &file).ok())
    return records;
  for (int i = 0; i < file->record_count(); ++i) {
    std::vector<db::Value> values;
    file->Read(i, &values);
    records.push_back(values);
  }
  return records;
}

}  // namespace testing_support
