/*
 * Generates synthetic price-list files with GeneratePriceList, opens them as a delivered file is
 * opened, and checks them with SQL. Generate writes under the tree's root and returns the opened
 * database, or null after recording the failure. Scalar returns the first value of a query, or an
 * empty Value. The tests check the column layout, that each code's periods follow one another, the
 * shares of open periods, empty codes and nulls, and that the seed alone decides the content.
 */
#include "generate_price_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/engines.h"
#include "support/suite_tree.h"

namespace bench {
namespace {

// One value of a query on the delivered file.
db::Value Scalar(db::Database& file, const std::string& sql) {
  std::unique_ptr<db::Recordset> rows;
  const db::Status status = file.Query(sql, &rows);
  EXPECT_TRUE(status.ok()) << sql << ": " << status.ToString();
  // A failed query or an empty result gives an empty Value, so the comparison fails instead of
  // reading a missing row.
  return status.ok() && !rows->eof() ? rows->field(0) : db::Value();
}

// A YYYYMMDD column as an SQL date, for date arithmetic.
std::string AsDate(const std::string& column) {
  // Integer arithmetic splits YYYYMMDD: 20240305 / 10000 = 2024, 20240305 / 100 % 100 = 3, and
  // 20240305 % 100 = 5, giving date('2024-03-05').
  return "date(printf('%04d-%02d-%02d', " + column + " / 10000, " + column + " / 100 % 100, " +
         column + " % 100))";
}

class GeneratePriceListTest : public ::testing::Test {
 protected:
  std::unique_ptr<db::Database> Generate(const std::string& name, int rows, uint64_t seed,
                                         PriceListSummary* summary) {
    PriceListOptions options;
    options.rows = rows;
    options.seed = seed;
    // Each call names its own file, so several lists can sit in one tree.
    const std::string path = tree_.root() + "/" + name;
    db::Status status = GeneratePriceList(path, options, summary);
    EXPECT_TRUE(status.ok()) << status.ToString();
    std::unique_ptr<db::Database> file;
    status = db::OpenDeliveredFile(path, &file);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return file;
  }
  testing_support::SuiteTree tree_;
};

TEST_F(GeneratePriceListTest, ReadsBackLikeADeliveredFile) {
  PriceListSummary summary;
  auto file = Generate("list.db", 20000, 3, &summary);
  ASSERT_TRUE(file);
  EXPECT_EQ(summary.rows, 20000);
  EXPECT_EQ(Scalar(*file, "SELECT count(*) FROM \"DBF심평원약\"").AsInt(), 20000);
  EXPECT_EQ(Scalar(*file, "SELECT \"고시적용일\" FROM \"고시적용일\""), db::Value("20261201"));

  // The delivered file's columns, in its order, with its kinds of value.
  std::unique_ptr<db::Recordset> rows;
  ASSERT_TRUE(file->Query("SELECT * FROM \"DBF심평원약\"", &rows).ok());
  const std::vector<std::string> expected = {
      "코드",     "적용시작일", "적용종료일", "약품명",   "규격단위", "업소명",
      "상한가",   "저가가산금", "급여구분",   "약품구분", "분류번호", "주성분코드",
      "기타1",    "기타2",      "DUR여부",    "제한연령", "연령구분", "저가약대체",
      "임의조제", "고시적용일", "표준코드",   "차액제외", "정리명",   "청구규격"};
  ASSERT_EQ(rows->column_count(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(rows->column_name(i), expected[i]);
  // The kinds are checked on the first row only, since the recordset is never moved.
  EXPECT_TRUE(rows->field("코드").is_text());
  EXPECT_TRUE(rows->field("적용시작일").is_int());
  EXPECT_TRUE(rows->field("고시적용일").is_int());
  EXPECT_TRUE(rows->field("상한가").is_double());
  EXPECT_TRUE(rows->field("차액제외").is_int());
  EXPECT_TRUE(rows->field("청구규격").is_double());
}

TEST_F(GeneratePriceListTest, PeriodsAreConsecutiveAndTheMixIsAsIntended) {
  PriceListSummary summary;
  auto file = Generate("list.db", 20000, 5, &summary);
  ASSERT_TRUE(file);
  // Each period starts the day after the previous one of its code ended.
  EXPECT_EQ(Scalar(*file,
                   "SELECT count(*) FROM (SELECT \"적용시작일\" AS s, lag(\"적용종료일\") OVER "
                   "(PARTITION BY \"코드\" ORDER BY \"적용시작일\") AS p FROM \"DBF심평원약\") "
                   "WHERE p IS NOT NULL AND " +
                       AsDate("p") + " <> date(" + AsDate("s") + ", '-1 day')")
                .AsInt(),
            0);
  // Each code has between 1 and 5 periods, and both bounds occur.
  EXPECT_EQ(Scalar(*file,
                   "SELECT min(n) || '-' || max(n) FROM (SELECT count(*) AS n FROM "
                   "\"DBF심평원약\" GROUP BY \"코드\")"),
            db::Value("1-5"));
  // Averaging a comparison gives the share of codes whose latest end is 99991231, which must be
  // about half.
  const double open_share =
      Scalar(*file,
             "SELECT avg(e = 99991231) FROM (SELECT max(\"적용종료일\") AS e FROM "
             "\"DBF심평원약\" GROUP BY \"코드\")")
          .AsDouble();
  EXPECT_NEAR(open_share, 0.5, 0.05);
  // Rows of the new notice start on it; the other rows were published before they start.
  EXPECT_GT(summary.new_notice_rows, 0);
  EXPECT_EQ(Scalar(*file,
                   "SELECT count(*) FROM \"DBF심평원약\" WHERE \"고시적용일\" = 20261201 "
                   "AND \"적용시작일\" <> 20261201")
                .AsInt(),
            0);
  // Every other row's notice date must come before its start.
  EXPECT_EQ(Scalar(*file,
                   "SELECT count(*) FROM \"DBF심평원약\" WHERE \"고시적용일\" >= "
                   "\"적용시작일\" AND \"고시적용일\" <> 20261201")
                .AsInt(),
            0);
  // Empty standard codes must make up strictly between 0.2% and 2% of rows, and the summary must
  // count them exactly.
  const double empty_code_share =
      Scalar(*file, "SELECT avg(\"표준코드\" = '') FROM \"DBF심평원약\"").AsDouble();
  EXPECT_GT(empty_code_share, 0.002);
  EXPECT_LT(empty_code_share, 0.02);
  EXPECT_EQ(summary.empty_codes,
            Scalar(*file, "SELECT count(*) FROM \"DBF심평원약\" WHERE \"표준코드\" = ''").AsInt());
  for (const char* column : {"약품명", "업소명", "정리명"}) {
    const double nulls =
        Scalar(*file, std::string("SELECT avg(\"") + column + "\" IS NULL) FROM \"DBF심평원약\"")
            .AsDouble();
    // Each name column must be null in about 3% of rows, within one percentage point.
    EXPECT_NEAR(nulls, 0.03, 0.01) << column;
  }
}

TEST_F(GeneratePriceListTest, SameSeedSameListOtherSeedOtherList) {
  // The digest folds starts, prices, the name count and every standard code into one text, so a
  // change in any of them shows.
  const std::string digest =
      "SELECT sum(\"적용시작일\" % 9973) || '/' || total(\"상한가\") || '/' || count(\"약품명\") "
      "|| '/' || group_concat(\"표준코드\", '') FROM \"DBF심평원약\"";
  PriceListSummary summary;
  auto a = Generate("a.db", 500, 11, &summary);
  // The same seed written to another file must give an equal digest, while seed 12 must give a
  // different one.
  auto b = Generate("b.db", 500, 11, &summary);
  auto c = Generate("c.db", 500, 12, &summary);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Scalar(*a, digest), Scalar(*b, digest));
  EXPECT_NE(Scalar(*a, digest), Scalar(*c, digest));
}

}  // namespace
}  // namespace bench
