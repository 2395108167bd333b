/*
 * Checks FillProducts, which fills the 상품 table of a pharmacy's refer database and the 사용약품 table
 * of its main database from a list of priced drugs. TenDrugs supplies ten listed drugs with
 * consecutive codes. ReadRows reads the compared columns, ordered by product code, into Rows that
 * compare field by field. Each test creates a fresh embedded pharmacy under the tree's root. The
 * tests then check the counts, the values copied from the list, determinism by seed, and that a
 * failure leaves both tables as they were.
 */
#include "tools/product_generator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/pharmacy_schema.h"
#include "db/engines.h"
#include "support/suite_tree.h"

namespace tools {
namespace {

std::vector<ListedDrug> TenDrugs() {
  std::vector<ListedDrug> drugs;
  for (int i = 0; i < 10; ++i) {
    ListedDrug drug;
    drug.standard_code = "880641900" + std::to_string(1000 + i);
    drug.code = "64190" + std::to_string(1000 + i);
    drug.name = "세파클러캡슐 " + std::to_string(i) + "mg";
    drug.unit = "1캡슐";
    // The apostrophe checks that quoted text reaches the database unchanged.
    drug.maker = "O'Neil Pharma Korea";
    drug.benefit_class = "1";
    drug.start = "20240101";
    drug.end = "20251130";
    // Prices run from 100 to 109, one per drug, so each listed row's price can be matched to its
    // drug.
    drug.price = 100 + i;
    drugs.push_back(drug);
  }
  return drugs;
}

struct Row {
  std::string product_code, name, maker, insurance_code, start, end, standard_code;
  double price;
  int64_t use;
  bool operator==(const Row&) const = default;
};

std::vector<Row> ReadRows(db::Database& database, const std::string& table) {
  std::unique_ptr<db::Recordset> rows;
  const db::Status status = database.Query(
      "SELECT \"상품코드\", \"상품명\", \"제조회사\", \"연합회코드\", \"기준일자1\", "
      "\"기준일자2\", "
      "\"표준코드\", \"약가1\", \"사용구분\" FROM \"" +
          table + "\" ORDER BY \"상품코드\"",
      &rows);
  EXPECT_TRUE(status.ok()) << status.ToString();
  std::vector<Row> out;
  // If the query failed, no row is read and the vector comes back empty.
  for (; status.ok() && !rows->eof(); rows->MoveNext()) {
    out.push_back({rows->field(0).AsText(), rows->field(1).AsText(), rows->field(2).AsText(),
                   rows->field(3).AsText(), rows->field(4).AsText(), rows->field(5).AsText(),
                   rows->field(6).AsText(), rows->field(7).AsDouble(), rows->field(8).AsInt()});
  }
  return out;
}

class ProductGeneratorTest : public ::testing::Test {
 protected:
  database::EmbeddedPharmacy Create(const std::string& name) {
    database::EmbeddedPharmacy pharmacy;
    const db::Status status = database::CreateEmbeddedPharmacy(
        tree_.root() + "/" + name, database::SchemaOptions(), &pharmacy);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return pharmacy;
  }
  testing_support::SuiteTree tree_;
};

TEST_F(ProductGeneratorTest, ListedAndUnlistedProductsWithAnInUseShare) {
  database::EmbeddedPharmacy pharmacy = Create("a");
  ProductOptions options;
  options.count = 8;
  options.unlisted_share = 0.25;
  options.in_use_share = 0.5;
  options.seed = 42;
  ProductCounts counts;
  const std::vector<ListedDrug> listed = TenDrugs();
  ASSERT_TRUE(FillProducts(*pharmacy.refer, *pharmacy.main, listed, options, &counts).ok());
  // An unlisted share of 0.25 makes 2 of the 8 products unlisted, leaving 6 listed; the 0.5 in-use
  // share gives 4.
  EXPECT_EQ(counts.products, 8);
  EXPECT_EQ(counts.listed, 6);
  EXPECT_EQ(counts.in_use, 4);

  std::map<std::string, ListedDrug> by_code;
  for (const ListedDrug& drug : listed) by_code[drug.standard_code] = drug;
  const std::vector<Row> products = ReadRows(*pharmacy.refer, "상품");
  ASSERT_EQ(products.size(), 8u);
  std::set<std::string> standard_codes;
  int listed_seen = 0;
  std::vector<Row> in_use;
  for (size_t i = 0; i < products.size(); ++i) {
    const Row& row = products[i];
    // Product codes are zero-padded to ten digits and numbered from 1 in insert order, so the
    // first is 0000000001.
    EXPECT_EQ(row.product_code, "000000000" + std::to_string(i + 1));
    EXPECT_EQ(row.standard_code.size(), 13u);
    // Standard codes have 13 characters and never repeat, whether listed or not.
    EXPECT_TRUE(standard_codes.insert(row.standard_code).second) << "duplicate standard code";
    if (row.use == 1) in_use.push_back(row);
    auto drug = by_code.find(row.standard_code);
    // Unlisted products carry codes that are not in the list, so only their form is checked.
    if (drug == by_code.end()) continue;
    ++listed_seen;  // a listed product carries its price row's values, the name without spaces
    EXPECT_EQ(row.insurance_code, drug->second.code);
    EXPECT_EQ(row.name.find(' '), std::string::npos);
    EXPECT_EQ(row.maker, "O'Neil Pharma Korea");
    EXPECT_EQ(row.start, "20240101");
    EXPECT_EQ(row.end, "20251130");
    EXPECT_DOUBLE_EQ(row.price, drug->second.price);
  }
  EXPECT_EQ(listed_seen, 6);
  // 사용약품 holds exactly the in-use products, with the same values.
  EXPECT_EQ(ReadRows(*pharmacy.main, "사용약품"), in_use);
}

TEST_F(ProductGeneratorTest, SameSeedSameRowsAndListRunningOutIsFilledWithSyntheticCodes) {
  ProductOptions options;
  options.count = 25;  // more than the ten listed codes
  options.seed = 7;
  std::vector<std::vector<Row>> results;
  for (const char* name : {"first", "second"}) {
    database::EmbeddedPharmacy pharmacy = Create(name);
    ProductCounts counts;
    ASSERT_TRUE(FillProducts(*pharmacy.refer, *pharmacy.main, TenDrugs(), options, &counts).ok());
    // All ten listed codes are used, and synthetic codes fill the remaining 15 products.
    EXPECT_EQ(counts.listed, 10);
    results.push_back(ReadRows(*pharmacy.refer, "상품"));
  }
  EXPECT_EQ(results[0].size(), 25u);
  // Two fresh databases filled with seed 7 must hold identical rows.
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(ProductGeneratorTest, FailureLeavesBothTablesEmpty) {
  database::EmbeddedPharmacy pharmacy = Create("a");
  // A product code already taken in 사용약품 makes an in-use insert fail midway.
  ASSERT_TRUE(
      pharmacy.main->Execute("INSERT INTO \"사용약품\" (\"상품코드\") VALUES (?)", {"0000000002"})
          .ok());
  ProductOptions options;
  options.count = 5;
  // With every product in use, the second product's insert into 사용약품 collides with the row above.
  options.in_use_share = 1;
  ProductCounts counts;
  EXPECT_FALSE(FillProducts(*pharmacy.refer, *pharmacy.main, TenDrugs(), options, &counts).ok());
  // The 상품 rows inserted before the failure are gone, and 사용약품 keeps only the row inserted
  // earlier.
  EXPECT_TRUE(ReadRows(*pharmacy.refer, "상품").empty());
  EXPECT_EQ(ReadRows(*pharmacy.main, "사용약품").size(), 1u);
}

}  // namespace
}  // namespace tools
