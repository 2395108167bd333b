// The change report of a run, read back as a pharmacist's spreadsheet program would read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "support/system_python.h"

namespace e2e {
namespace {

struct Stocked {
  double price = 0;
  double stock = 0;
};

// Each product's price and stock on hand: the 현재고 of its latest stock change, else the stock
// carried over.
std::map<std::string, Stocked> PricesAndStock(ProgramTree& program) {
  std::map<std::string, Stocked> out;
  for (const std::string& row : Rows(
           *program.OpenProducts(), "SELECT \"상품코드\", \"약가1\", \"이월재고\" FROM \"상품\"")) {
    char code[32];
    Stocked s;
    if (std::sscanf(row.c_str(), "%31[^\t]\t%lf\t%lf", code, &s.price, &s.stock) == 3)
      out[code] = s;
  }
  for (const std::string& row : Rows(*program.OpenMain(),
                                     "SELECT \"상품코드\", \"현재고\" FROM \"재고변경이력\" AS h "
                                     "WHERE \"날짜\" = (SELECT MAX(\"날짜\") FROM \"재고변경이력\" "
                                     "WHERE \"상품코드\" = h.\"상품코드\")")) {
    char code[32];
    double stock = 0;
    if (std::sscanf(row.c_str(), "%31[^\t]\t%lf", code, &stock) == 2) out[code].stock = stock;
  }
  return out;
}

// What openpyxl (Debian's python3-openpyxl, hence the system Python) reads from the workbook: the
// rows of each kind on the changes sheet, the sum of their differences, and the total cell under
// them.
std::string ReadWorkbook(const std::string& path) {
  const std::string script =
      "import sys, openpyxl\n"
      "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
      "rows = list(book['약가변동'].iter_rows(values_only=True))\n"
      "assert rows[0][0] == '구분' and rows[0][12] == '차액', rows[0]\n"
      "kinds = {}\n"
      "total = None\n"
      "cut_sum = 0\n"
      "for r in rows[1:]:\n"
      "    if r[0] in ('인상', '인하', '급여변경'):\n"
      "        kinds[r[0]] = kinds.get(r[0], 0) + 1\n"
      "        if r[0] == '인하': cut_sum += r[12]\n"
      "    elif r[11] == '차액 합계':\n"
      "        total = r[12]\n"
      "added = sum(1 for r in book['추가·삭제'].iter_rows(min_row=2, values_only=True) "
      "if r[0] == '추가')\n"
      "print(kinds.get('인상', 0), kinds.get('인하', 0), added, round(cut_sum, 4), "
      "round(total, 4))\n";
  return testing_support::RunSystemPython(script, path);
}

// On the demo pharmacy, the workbook's rows and its total of the differences on price cuts equal
// what the products before and after the run give.
TEST(ChangeReportTest, WorkbookMatchesTheProductsBeforeAndAfter) {
  ProgramTree program(nullptr, {"--demo"});
  const std::map<std::string, Stocked> before = PricesAndStock(program);
  program.DeliverFixture("price-demo.MDB");
  const RunResult run = program.RunUpdate(/*full=*/false);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::map<std::string, Stocked> after = PricesAndStock(program);

  int raised = 0, cut = 0, added = 0;
  double cut_sum = 0;
  for (const auto& [code, now] : after) {
    auto was = before.find(code);
    if (was == before.end()) {
      ++added;
    } else if (now.price > was->second.price) {
      ++raised;
    } else if (now.price < was->second.price) {
      ++cut;
      cut_sum += std::round((was->second.price - now.price) * now.stock * 10000) / 10000;
    }
  }
  ASSERT_GT(cut, 0) << "the demo list cuts no price: the test shows nothing";
  ASSERT_GT(cut_sum, 0) << "no cut product has stock: the differences are not tested";

  std::smatch path;
  ASSERT_TRUE(std::regex_search(run.out, path, std::regex("변동 보고서: (.*\\.xlsx)\n")))
      << run.out;
  char expected[128];
  std::snprintf(expected, sizeof expected, "%d %d %d %.4f %.4f", raised, cut, added, cut_sum,
                cut_sum);
  std::string read = ReadWorkbook(path[1]);
  // Python prints whole sums without decimals; compare as numbers.
  int r = 0, c = 0, a = 0;
  double sum = -1, total = -1;
  ASSERT_EQ(std::sscanf(read.c_str(), "%d %d %d %lf %lf", &r, &c, &a, &sum, &total), 5) << read;
  EXPECT_EQ(r, raised);
  EXPECT_EQ(c, cut);
  EXPECT_EQ(a, added);
  EXPECT_NEAR(sum, cut_sum, 0.00005) << expected;
  EXPECT_NEAR(total, cut_sum, 0.00005) << expected;
  std::string csv = path[1];
  csv.replace(csv.size() - 5, 5, ".csv");
  EXPECT_TRUE(std::filesystem::exists(csv)) << csv;
}

// A report that cannot be written (a file stands where its folder goes) is told after the success
// message, and the update stands.
TEST(ChangeReportTest, UnwritableReportLeavesTheUpdateStanding) {
  ProgramTree program(nullptr, {"--demo"});
  program.tree().WriteFile("C:\\Tarnexa\\약가변동", "not a folder");
  program.DeliverFixture("price-demo.MDB");
  const RunResult run = program.RunUpdate(/*full=*/false);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string all = run.out + run.err;
  const size_t success = all.find("약가갱신 작업을 성공적으로 수행하였습니다.");
  const size_t failure =
      all.find("약가 변동 보고서를 만들지 못했습니다. 약가 갱신은 완료되었습니다.");
  ASSERT_NE(success, std::string::npos) << all;
  ASSERT_NE(failure, std::string::npos) << all;
  EXPECT_LT(success, failure);
  EXPECT_EQ(all.find("변동 보고서:"), std::string::npos) << all;
}

}  // namespace
}  // namespace e2e
