/*
 * Fills a products table and an in-use table with generated drug rows. FillProducts seeds one
 * Random and draws from it in a fixed order: the drug choice and shuffles in ChooseDrugs, the
 * in-use flags in ChooseInUse, then per-row values in ProductRow. The same seed and listed input
 * therefore give the same rows only while that order holds. Both tables may live in one database.
 * A transaction is begun on each database, rows go through prepared inserts, and Finish commits or
 * rolls back.
 */
#include "tools/product_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

#include "tools/random.h"

namespace tools {
namespace {

// The order must match the 45 values ProductRow returns, because InsertSql binds them by position.
constexpr std::array<const char*, 45> kColumns = {
    "상품코드",   "상품명",     "제조회사",     "약어",         "바코드",     "바코드출력여부",
    "최근매입가", "판매가",     "상품유형구분", "상품가격구분", "취급단위",   "적정재고",
    "이월재고",   "이월일자",   "재고관리여부", "관리메모",     "상품위치",   "성분코드",
    "연합회코드", "기준일자1",  "기준일자2",    "약가1",        "약가2",      "복용구분",
    "상용투약량", "가중평균가", "향정약품구분", "약품구분",     "사용구분",   "코드구분",
    "사용자설정", "설정일자",   "급여구분",     "바코드2",      "바코드구분", "팩단위관리",
    "DUR여부",    "제한연령",   "연령구분",     "저가약대체",   "임의조제",   "표준코드",
    "차액제외",   "정리명",     "청구규격"};

// Builds "INSERT INTO table (col, …) VALUES (?, …)" with one mark per column. Every name goes
// through the dialect's quoting.
std::string InsertSql(const db::Dialect& dialect, const std::string& table) {
  std::string columns;
  std::string marks;
  for (const char* column : kColumns) {
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += dialect.Quote(column);
    marks += "?";
  }
  return "INSERT INTO " + dialect.Quote(table) + " (" + columns + ") VALUES (" + marks + ")";
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The first matching word wins, and a name with none of the three gets 0, the same as the first.
int RouteCode(const std::string& name) {
  if (name.find("내복") != std::string::npos) return 0;
  if (name.find("외용") != std::string::npos) return 1;
  if (name.find("주사") != std::string::npos) return 2;
  return 0;
}

// Zero-padded to ten digits: 7 becomes "0000000007".
std::string ProductCode(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%010d", number);
  return text;
}

// The draws happen in a fixed order (stem, strength, maker, price), so reordering them changes
// every later value for a seed. The strength is 5 times (1 + Below(100)), and the code is "9"
// followed by eight digits of number.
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
  // Only a name that contains the injection word gets that class; of the stems, only the last one
  // has it.
  drug.drug_class = RouteCode(drug.name) == 2 ? "주사" : "내복";
  drug.benefit_class = "1";
  drug.start = "20250101";
  drug.end = "99991231";
  drug.price = 10 + random->Below(5000);
  return drug;
}

std::vector<db::Value> ProductRow(const std::string& code, const ListedDrug& drug, bool in_use,
                                  Random* random) {
  // Spaces are removed from the name used in columns 2 and 44, while RouteCode still reads the
  // original name.
  const std::string name = WithoutSpaces(drug.name);
  return {code,
          name,
          drug.maker,
          "",
          code,
          0,
          std::floor(drug.price * 0.9),
          drug.price,
          "",
          "",
          drug.unit,
          0.0,
          static_cast<double>(random->Below(100)),
          "20260101",
          1,
          "",
          "",
          drug.ingredient,
          drug.code,
          drug.start,
          drug.end,
          drug.price,
          0.0,
          RouteCode(drug.name),
          0.0,
          0.0,
          1,
          drug.drug_class,
          in_use ? 1 : 0,
          3,
          "",
          "",
          drug.benefit_class,
          "",
          0,
          0,
          "N",
          "",
          "",
          "N",
          "N",
          drug.standard_code,
          0,
          name,
          1.0};
}

// The drug behind each product: listed ones chosen by the seed, then synthetic ones.
std::vector<ListedDrug> ChooseDrugs(const std::vector<ListedDrug>& listed,
                                    const ProductOptions& options, Random* random,
                                    int* listed_count) {
  // Example: count 10 with share 0.25 gives lround(2.5) = 3 unlisted, so 7 listed drugs are
  // wanted, capped at the listed size.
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
  // Example: number 12 gives the standard code "88099" + "00000012". A code already held by a
  // listed drug is skipped and number keeps rising until count drugs exist. The final shuffle
  // mixes listed and synthetic drugs.
  for (int number = 1; static_cast<int>(drugs.size()) < options.count; ++number) {
    ListedDrug drug = SyntheticDrug(number, random);
    drug.standard_code = "88099" + ProductCode(number).substr(2);
    if (known.count(drug.standard_code) == 0) drugs.push_back(std::move(drug));
  }
  random->Shuffle(&drugs);
  return drugs;
}

std::vector<char> ChooseInUse(int count, double share, Random* random) {
  std::vector<char> in_use(count, 0);
  // Example: count 10 with share 0.35 sets lround(3.5) = 4 flags, which are then shuffled. The
  // clamp keeps shares outside 0 to 1 within the vector.
  const int wanted = std::clamp(static_cast<int>(std::lround(count * share)), 0, count);
  std::fill(in_use.begin(), in_use.begin() + wanted, 1);
  random->Shuffle(&in_use);
  return in_use;
}

db::Status Finish(db::Database& products_db, db::Database& in_use_db, db::Status status) {
  // With one shared database, rollback and commit run once. The second commit is tried only after
  // the first succeeded.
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
  // When the second Begin fails, only the products database is rolled back, since the other never
  // began.
  if (!same) status = in_use_db.Begin();
  if (!status.ok()) {
    products_db.Rollback();
    return status;
  }
  std::unique_ptr<db::Statement> insert_product;
  std::unique_ptr<db::Statement> insert_in_use;
  // A failed Prepare skips the loop, and Finish then rolls both back. The in-use insert is
  // prepared even when no row is flagged.
  status = products_db.Prepare(InsertSql(products_db.dialect(), "상품"), &insert_product);
  if (status.ok())
    status = in_use_db.Prepare(InsertSql(in_use_db.dialect(), "사용약품"), &insert_in_use);
  for (int i = 0; status.ok() && i < options.count; ++i) {
    // Product codes run from "0000000001". ProductRow draws from the generator after the drug and
    // flag draws. A flagged row is inserted unchanged into both tables.
    const std::vector<db::Value> row = ProductRow(ProductCode(i + 1), drugs[i], in_use[i], &random);
    status = insert_product->Execute(row);
    if (status.ok() && in_use[i]) {
      status = insert_in_use->Execute(row);
      ++counts->in_use;
    }
    ++counts->products;
  }
  // Both statements are destroyed before the transactions end in Finish.
  insert_product.reset();
  insert_in_use.reset();
  return Finish(products_db, in_use_db, status);
}

}  // namespace tools
