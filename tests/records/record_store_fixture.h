#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/store.h"
#include "db/column_values.h"
#include "db/dbf_file.h"
#include "pharmacy_fixture.h"
#include "records/record_context.h"

namespace testing_support {

enum class StoreKind { kEmbedded, kServer };

// A clock whose day the test sets.
class DayClock : public platform::Clock {
 public:
  std::tm Now() const override;
  void SleepMs(int) override {}
  int day = 20261201;  // YYYYMMDD
};

// A pharmacy of each store with the records' context over it: embedded files on a suite tree, or
// a database of its own on the PostgreSQL of scripts/with-postgres.sh (skipped without
// TX_PG_CONNECTION). The claims file lives at C:\Tarnexa\EDI\심평원약.dbf once MakeClaimsFile made
// it.
class RecordStoreTest : public ::testing::TestWithParam<StoreKind>, public PharmacyTest {
 protected:
  static constexpr char kClaims[] = "C:\\Tarnexa\\EDI\\심평원약.dbf";

  void SetUp() override;
  void TearDown() override;

  bool server() const { return GetParam() == StoreKind::kServer; }
  records::RecordContext Context();
  db::Database& db() { return store_->db(); }
  std::string T(const std::string& table) const { return store_->Table(table); }

  // Inserts a row into a pharmacy table; the columns are named by the row.
  void Insert(const std::string& table, const db::ColumnValues& row);
  // A product in 상품 and, with `in_use`, the same row in 사용약품.
  void AddProduct(db::ColumnValues row, bool in_use = true);
  // A period of a price table (DBF심평원약 or DBF원료약가).
  void AddPeriod(const std::string& table, const std::string& code, int start, int end,
                 double price, const std::string& name = "약", const std::string& benefit = "1");
  std::vector<std::string> Rows(const std::string& sql);
  void Exec(const std::string& sql);
  // A trigger that makes every UPDATE (or `event`: "INSERT") of table `table` fail in the engine.
  void RefuseUpdatesOf(const std::string& table, const std::string& event = "UPDATE");

  // The claims file with fields 코드, 적용시작일, 상한가, 급여구분 and these records.
  void MakeClaimsFile(const std::vector<std::vector<db::Value>>& records);
  std::vector<std::vector<db::Value>> ClaimsRecords();

  DayClock day_clock;

 private:
  std::string connection_, database_;
  std::unique_ptr<db::Database> admin_;
  std::unique_ptr<database::Store> store_;
};

std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info);

}  // namespace testing_support
