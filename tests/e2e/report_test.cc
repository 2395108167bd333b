// The change report of a run, read back as a pharmacist's spreadsheet program would read it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  bool operator==(const Stocked&) const = default;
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

// Each product's price, read when the stock tables are gone.
std::map<std::string, double> PricesAndStockWithout(ProgramTree& program) {
  std::map<std::string, double> out;
  for (const std::string& row :
       Rows(*program.OpenProducts(), "SELECT \"상품코드\", \"약가1\" FROM \"상품\"")) {
    char code[32];
    double price = 0;
    if (std::sscanf(row.c_str(), "%31[^\t]\t%lf", code, &price) == 2) out[code] = price;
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
      "    if r[0] in ('인상', '인하', '기타'):\n"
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

// A report folder that cannot hold the report (a file in its place, a link to nowhere): the update
// stands, but the run says why there is no report, shows no full success and ends with status 1.
TEST(ChangeReportTest, ReportFolderThatCannotHoldTheReportIsNoFullSuccess) {
  const struct {
    const char* what;
    void (*make)(ProgramTree&);
    const char* cause;
  } cases[] = {
      {"a file",
       [](ProgramTree& p) { p.tree().WriteFile("C:\\Tarnexa\\약가변동", "not a folder"); },
       "폴더가 있어야 할 자리에 파일이 있습니다"},
      {"a link to nowhere",
       [](ProgramTree& p) {
         std::filesystem::create_symlink(p.tree().Host("C:\\Tarnexa\\없는폴더"),
                                         p.tree().Host("C:\\Tarnexa\\약가변동"));
       },
       "연결(링크)이 가리키는 폴더가 없습니다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramTree program(nullptr, {"--demo"});
    const std::map<std::string, Stocked> before = PricesAndStock(program);
    c.make(program);
    program.DeliverFixture("price-demo.MDB");
    const RunResult run = program.RunUpdate(/*full=*/false);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find("약가 갱신은 완료되었으나 약가 변동 보고서를 만들지 못했습니다."),
              std::string::npos)
        << all;
    EXPECT_NE(all.find(c.cause), std::string::npos) << all;
    EXPECT_EQ(all.find("성공적으로"), std::string::npos) << all;
    EXPECT_EQ(all.find("변동 보고서:"), std::string::npos) << all;
    EXPECT_NE(PricesAndStock(program), before) << "the update was undone";
  }
}

constexpr char kPendingNote[] = "C:\\Tarnexa\\Data\\약가갱신미완료.txt";
constexpr char kSyncStarts[] = "약가갱신 작업을 시작합니다. 잠시만 기다려 주십시요";

// The summary's count lines, the CSV and every row of the workbook of a completed run.
struct Report {
  std::string counts, csv, workbook;
};

Report ReportOf(const RunResult& run) {
  Report report;
  std::smatch found;
  EXPECT_TRUE(std::regex_search(run.out, found, std::regex("상품 [^\n]*\n[^\n]*\n"))) << run.out;
  report.counts = found.str();
  if (!std::regex_search(run.out, found, std::regex("변동 보고서: (.*\\.xlsx)\n"))) {
    ADD_FAILURE() << run.out;
    return report;
  }
  std::string csv = found[1];
  csv.replace(csv.size() - 5, 5, ".csv");
  std::ifstream in(csv, std::ios::binary);
  report.csv.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  report.workbook = testing_support::RunSystemPython(
      "import sys, openpyxl\n"
      "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
      "for ws in book.worksheets:\n"
      "    for row in ws.iter_rows(values_only=True): print(ws.title, row)\n",
      found[1]);
  return report;
}

// A run interrupted (Ctrl-C through the console, or killed) at several points and completed by the
// next run reports the whole notice: its counts, CSV and workbook rows equal those of a run that
// was never interrupted, on a copy of the same pharmacy.
TEST(ChangeReportTest, InterruptedRunReportsTheWholeNoticeWhenCompleted) {
  ProgramTree whole(nullptr, {"--demo"});
  whole.DeliverFixture("price-demo.MDB");
  const RunResult reference = whole.RunUpdate(/*full=*/false);
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  const Report expected = ReportOf(reference);
  ASSERT_NE(expected.csv.find("\n인하,"), std::string::npos) << "no cut: the test shows little";

  using std::chrono::milliseconds;
  const KillPlan plans[] = {{kSyncStarts, milliseconds(400), SIGINT},
                            {kSyncStarts, milliseconds(1500), SIGINT},
                            {kSyncStarts, milliseconds(1000), SIGKILL},
                            {kSyncStarts, milliseconds(2200), SIGKILL}};
  int resumed = 0;  // runs stopped after a committed batch, which the next run took up
  for (const KillPlan& plan : plans) {
    SCOPED_TRACE(std::to_string(plan.signal) + " at " + std::to_string(plan.delay.count()) + "ms");
    ProgramTree interrupted(nullptr, {"--demo"});
    interrupted.DeliverFixture("price-demo.MDB");
    const RunResult first = interrupted.RunUpdate(false, plan);
    ASSERT_TRUE(first.killed);
    ASSERT_EQ(first.err.find("성공적으로"), std::string::npos) << "the run ended before the stop";
    if (plan.signal == SIGINT) {
      EXPECT_EQ(first.exit_status, 1);
      EXPECT_NE(first.err.find("약가 변동 보고서는 갱신을 마치는 실행이 이 고시 전체에 대해"),
                std::string::npos)
          << first.err;
    }
    resumed += interrupted.tree().ReadFile(kPendingNote).find("\nresume\n") != std::string::npos;
    interrupted.DeliverFixture("price-demo.MDB");
    const RunResult second = interrupted.RunUpdate(false);
    ASSERT_EQ(second.exit_status, 0) << second.err;
    const Report report = ReportOf(second);
    EXPECT_EQ(report.counts, expected.counts);
    EXPECT_EQ(report.csv, expected.csv);
    EXPECT_EQ(report.workbook, expected.workbook);
  }
  EXPECT_GE(resumed, 2) << "too few stops after a committed batch: the test shows little";
  std::printf("uninterrupted and completed runs: %s", expected.counts.c_str());
}

// A pharmacy without the stock tables: the counts are the real changes, the report is written
// with the stock and differences empty, and the summary says why.
TEST(ChangeReportTest, PharmacyWithoutStockTablesGetsItsReport) {
  ProgramTree program(nullptr, {"--demo"});
  const std::map<std::string, Stocked> before = PricesAndStock(program);
  for (const char* table : {"재고변경이력", "거래전표", "입출상품"}) {
    ASSERT_TRUE(
        program.OpenMain()->Execute(std::string("DROP TABLE IF EXISTS \"") + table + "\"").ok());
  }
  program.DeliverFixture("price-demo.MDB");
  const RunResult run = program.RunUpdate(/*full=*/false);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  int raised = 0, cut = 0;
  for (const auto& [code, now] : PricesAndStockWithout(program)) {
    auto was = before.find(code);
    if (was == before.end()) continue;
    raised += now > was->second.price ? 1 : 0;
    cut += now < was->second.price ? 1 : 0;
  }
  ASSERT_GT(cut, 0);
  EXPECT_NE(run.out.find("(인상 " + std::to_string(raised) + ", 인하 " + std::to_string(cut) + ","),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("재고 자료(재고변경이력)가 없어 현재고와 차액을 비워 두었습니다."),
            std::string::npos)
      << run.out;
  const Report report = ReportOf(run);
  // Every row's 현재고 and 차액 are empty.
  EXPECT_FALSE(std::regex_search(report.csv, std::regex("\n(인상|인하),([^,\n]*,){10}[^,\n]")))
      << report.csv;
  EXPECT_NE(report.csv.find("\n인하,"), std::string::npos);
}

}  // namespace
}  // namespace e2e
