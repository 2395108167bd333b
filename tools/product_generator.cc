/*
 * Builds generated product rows and writes them to 상품 and, for an in-use subset, also to 사용약품.
 * FillProducts draws from one seeded Random in a fixed order: ChooseDrugs picks and shuffles the
 * drug for each product, ChooseInUse marks the in-use ones, then ProductRow draws more numbers per
 * row, so changing the order of draws changes every later row. Both databases enter a transaction
 * before the prepared inserts run, and Finish commits or rolls them back together, handling a
 * shared object only once.
 */
#include "tools/product_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

#include "db/column_values.h"
#include "records/product_columns.h"
#include "records/route_code.h"
#include "tools/random.h"

namespace tools {
namespace {

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

std::string ProductCode(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%010d", number);
  return text;
}

// Draws a stem, a strength that is a multiple of 5 from 5 to 500 mg, and a maker; the 9 prefix and
// eight padded digits make 코드 "900000042" for number 42.
ListedDrug SyntheticDrug(int number, Random* random) {
  static constexpr std::array<const char*, 8> kStems = {
      "아세트아미노펜정", "이부프로펜정", "아목시실린캡슐", "세티리진정",
      "오메프라졸캡슐",   "암로디핀정",   "로수바스타틴정", "덱사메타손주사액"};
  static constexpr std::array<const char*, 4> kMakers = {"한빛제약(주)", "동해바이오", "새봄약품",
                                                         "푸른약품"};
  ListedDrug drug;
  const char* stem = kStems[random->Below(kStems.size())];
  drug.name = std::string(stem) + " " + std::to_string(5 * (1 + random->Below(100))) + "mg";
  drug.unit = "1정";
  drug.maker = kMakers[random->Below(kMakers.size())];
  char code[16];
  std::snprintf(code, sizeof code, "9%08d", number);
  drug.code = code;
  drug.drug_class = records::RouteCode(drug.name) == 2 ? "주사" : "내복";
  drug.benefit_class = "1";
  drug.start = "20250101";
  drug.end = "99991231";
  drug.price = 10 + random->Below(5000);
  return drug;
}

db::ColumnValues ProductRow(const std::string& code, const ListedDrug& drug, bool in_use,
                            Random* random) {
  // 상품명 and 정리명 get the name with its spaces removed, so "세티리진정 10mg" becomes "세티리진정10mg".
  const std::string name = WithoutSpaces(drug.name);
  db::ColumnValues row = records::DefaultProductRow();
  // Columns not listed here are left as DefaultProductRow gives them; 최근매입가 is the price cut by a
  // tenth and floored, 1234 giving 1110, and 바코드 repeats 상품코드.
  const std::pair<const char*, db::Value> values[] = {
      {"상품코드", code},
      {"상품명", name},
      {"제조회사", drug.maker},
      {"바코드", code},
      {"최근매입가", std::floor(drug.price * 0.9)},
      {"판매가", drug.price},
      {"취급단위", drug.unit},
      {"이월재고", static_cast<double>(random->Below(100))},
      {"이월일자", "20260101"},
      {"성분코드", drug.ingredient},
      {"연합회코드", drug.code},
      {"기준일자1", drug.start},
      {"기준일자2", drug.end},
      {"약가1", drug.price},
      {"복용구분", records::RouteCode(drug.name)},
      {"약품구분", drug.drug_class},
      {"사용구분", in_use ? 1 : 0},
      {"급여구분", drug.benefit_class},
      {"DUR여부", "N"},
      {"저가약대체", "N"},
      {"임의조제", "N"},
      {"표준코드", drug.standard_code},
      {"정리명", name},
      {"청구규격", 1.0},
  };
  for (const auto& [column, value] : values) db::SetColumn(row, column, value);
  return row;
}

// The drug behind each product: listed ones chosen by the seed, then synthetic ones.
std::vector<ListedDrug> ChooseDrugs(const std::vector<ListedDrug>& listed,
                                    const ProductOptions& options, Random* random,
                                    int* listed_count) {
  // Example: count 100 with unlisted_share 0.08 leaves 8 unlisted, so up to 92 listed drugs are
  // taken from the shuffled indexes, fewer when the list is shorter.
  const int unlisted = static_cast<int>(std::lround(options.count * options.unlisted_share));
  std::vector<int> order(listed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  random->Shuffle(&order);
  *listed_count = std::min<int>(options.count - unlisted, static_cast<int>(order.size()));

  std::vector<ListedDrug> drugs;
  drugs.reserve(options.count);
  for (int i = 0; i < *listed_count; ++i) drugs.push_back(listed[order[i]]);
  std::unordered_set<std::string> known;
  for (const ListedDrug& drug : listed) known.insert(drug.standard_code);
  // Synthetic numbers run from 1 upward, skipping any code the list already carries, until exactly
  // count drugs exist; number 7 gives "88099" plus "00000007", that is "8809900000007".
  // SyntheticDrug still draws random numbers for a skipped code.
  for (int number = 1; static_cast<int>(drugs.size()) < options.count; ++number) {
    ListedDrug drug = SyntheticDrug(number, random);
    drug.standard_code = "88099" + ProductCode(number).substr(2);
    if (known.count(drug.standard_code) == 0) drugs.push_back(std::move(drug));
  }
  // The final shuffle mixes synthetic drugs among the listed ones instead of leaving them at the
  // end.
  random->Shuffle(&drugs);
  return drugs;
}

std::vector<char> ChooseInUse(int count, double share, Random* random) {
  std::vector<char> in_use(count, 0);
  // Exactly wanted entries are set before the shuffle: count 10 with share 0.3 marks 3 products in
  // use.
  const int wanted = std::clamp(static_cast<int>(std::lround(count * share)), 0, count);
  std::fill(in_use.begin(), in_use.begin() + wanted, 1);
  random->Shuffle(&in_use);
  return in_use;
}

// On failure both transactions roll back; otherwise products_db commits first, and in_use_db only
// if that succeeded.
db::Status Finish(db::Database& products_db, db::Database& in_use_db, db::Status status) {
  const bool same = &products_db == &in_use_db;
  if (!status.ok()) {
    products_db.Rollback();
    if (!same) in_use_db.Rollback();
    return status;
  }
  status = products_db.Commit();
  if (status.ok() && !same) status = in_use_db.Commit();
  return status;
}

}  // namespace

db::Status FillProducts(db::Database& products_db, db::Database& in_use_db,
                        const std::vector<ListedDrug>& listed, const ProductOptions& options,
                        ProductCounts* counts) {
  Random random(options.seed);
  *counts = ProductCounts();
  const std::vector<ListedDrug> drugs = ChooseDrugs(listed, options, &random, &counts->listed);
  const std::vector<char> in_use = ChooseInUse(options.count, options.in_use_share, &random);

  const bool same = &products_db == &in_use_db;
  db::Status status = products_db.Begin();
  if (!status.ok()) return status;
  // When in_use_db is a separate object its Begin must also succeed, or the already begun products
  // transaction is rolled back.
  if (!same) status = in_use_db.Begin();
  if (!status.ok()) {
    products_db.Rollback();
    return status;
  }
  const std::vector<std::string> columns = db::NamesOf(records::ProductColumns());
  std::unique_ptr<db::RowStatement> insert_product;
  std::unique_ptr<db::RowStatement> insert_in_use;
  // Both inserts use the full product column list, so 사용약품 receives the very same row as 상품.
  status = db::RowStatement::PrepareInsert(products_db, products_db.dialect().Quote("상품"),
                                           columns, &insert_product);
  if (status.ok()) {
    status = db::RowStatement::PrepareInsert(in_use_db, in_use_db.dialect().Quote("사용약품"),
                                             columns, &insert_in_use);
  }
  for (int i = 0; status.ok() && i < options.count; ++i) {
    // Products are coded from "0000000001" by position, pairing code i + 1 with drugs[i] and
    // in_use[i].
    const db::ColumnValues row = ProductRow(ProductCode(i + 1), drugs[i], in_use[i], &random);
    status = insert_product->Execute(row);
    if (status.ok() && in_use[i]) {
      status = insert_in_use->Execute(row);
      ++counts->in_use;
    }
    ++counts->products;
  }
  // The prepared statements are destroyed before Finish ends the transactions.
  insert_product.reset();
  insert_in_use.reset();
  return Finish(products_db, in_use_db, status);
}

}  // namespace tools
