// The change report's files read back as a spreadsheet program reads them: openpyxl (Debian's
// python3-openpyxl) for the workbook, and the CSV beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "report/price_change_files.h"
#include "support/system_python.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using Kind = report::PriceChange::Kind;
// Money counts ten-thousandths of a won. For example, 85 * kWon + 5000 is 85.5 won.
constexpr report::Money kWon = 10000;

// The agency and standard codes end in the product code's characters from index 9 on, so each
// row's codes differ; "0000000002" gives agency code "641900012". Only a cut is in use and carries
// a difference.
report::PriceChange Row(Kind kind, const char* code, report::Money was, report::Money now,
                        double stock) {
  report::PriceChange r;
  r.kind = kind;
  r.product_code = code;
  r.name = std::string("약품 ") + code;
  r.agency_code = "64190001" + std::string(code).substr(9);
  r.standard_code = "880641900010" + std::string(code).substr(9);
  r.old_price = was;
  r.new_price = now;
  r.effective = "20261201";
  r.old_benefit = "1";
  r.new_benefit = "1";
  r.in_use = kind == Kind::kCut;
  r.stock = stock;
  if (kind == Kind::kCut) r.difference = report::MoneyDifference(was, now, stock);
  return r;
}

// A change of every kind; the total is the one cut's difference.
report::PriceChanges Changes(bool stock_known) {
  report::PriceChanges c;
  c.notice_date = "20261201";
  c.stock_known = stock_known;
  if (!stock_known)
    c.stock_note = "재고 자료(재고변경이력)가 없어 현재고와 차액을 비워 두었습니다.";
  // The cut is 100 won down to 85.5 won on 7 in stock, so its difference is 14.5 × 7 = 101.5 won.
  c.rows = {Row(Kind::kRaised, "0000000001", 100 * kWon, 120 * kWon, 3),
            Row(Kind::kCut, "0000000002", 100 * kWon, 85 * kWon + 5000, 7),
            Row(Kind::kOther, "0000000003", 50 * kWon, 50 * kWon, 0),
            Row(Kind::kAdded, "0000000004", 0, 30 * kWon, 0),
            Row(Kind::kDropped, "0000000005", 40 * kWon, 40 * kWon, 0)};
  // The row of kind kOther has no effective date, so its date cell must come back empty. Its
  // details hold a comma and double quotes, so the CSV must quote them.
  c.rows[2].effective = "";
  c.rows[2].details = "상품명 옛 이름, \"따옴표\" → 새 이름";
  // Without stock the cut's difference is zeroed, yet the test expects the writer to leave the
  // total cell empty, not to show 0.
  if (!stock_known) c.rows[1].difference = 0;
  c.cut_difference = c.rows[1].difference;
  return c;
}

class ChangeFilesTest : public ::testing::Test {
 protected:
  // The folder is unique per process and test name, and it is emptied first in case an earlier run
  // left files.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tx-change-files-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    ::chmod(folder_.c_str(), 0755);
    // Runs after the folder's permissions are restored to 0755 on the line above, so removal does
    // not depend on what a test left.
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

// The workbook's print settings, header, date cells and empty cells, and every cell of both sheets
// against the CSV: what a pharmacist's spreadsheet shows equals the CSV cell for cell.
const char kCheck[] = R"(
import sys, csv, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
cells = []
for ws in book.worksheets:
    ps = ws.page_setup
    # One page wide is the file format's default, which a file may leave out.
    width = 1 if ps.fitToWidth is None else ps.fitToWidth
    out.append('%s %s %s %s %s' % (ws.title, ps.orientation, width, ps.fitToHeight,
                                    ws.print_title_rows))
    assert ws.sheet_properties.pageSetUpPr.fitToPage, ws.title
    rows = list(ws.iter_rows(values_only=True))
    cells += [rows[0]] if not cells else []
    cells += [r for r in rows[1:] if r[0] in ('인상', '인하', '기타', '추가', '삭제')]
    for r in rows[1:]:
        if r[11] == '차액 합계' or (r[0] and r[0].startswith('재고')):
            out.append('total %s %s' % (r[12], r[0]))
def text(v):
    if v is None: return ''
    if isinstance(v, datetime.datetime): return v.strftime('%Y%m%d')
    if isinstance(v, float) and v == int(v): return str(int(v))
    return str(v)
with open(sys.argv[1][:-5] + '.csv', encoding='utf-8-sig', newline='') as f:
    lines = list(csv.reader(f))
assert len(lines) == len(cells), (len(lines), len(cells))
for line, row in zip(lines, cells):
    assert line == [text(v) for v in row], (line, row)
dates = [type(r[7]).__name__ for r in cells[1:]]
out.append('dates ' + ' '.join(dates))
out.append('added ' + repr(cells[4][5]) + ' ' + repr(cells[4][12]))
out.append('stock ' + repr(cells[2][11]) + ' ' + repr(cells[2][12]))
print('\n'.join(out))
)";

TEST_F(ChangeFilesTest, WorkbookPrintsAndCalculatesAndEqualsTheCsv) {
  for (bool stock_known : {true, false}) {
    SCOPED_TRACE(stock_known ? "with stock" : "without stock");
    report::PriceChanges changes = Changes(stock_known);
    std::string error;
    // Different stamps keep the two runs' files apart in the same folder.
    ASSERT_TRUE(WritePriceChangeFiles(folder_.string(), stock_known ? "1" : "2", &changes, &error))
        << error;
    // `changes.workbook` is the path the writer recorded, and the script finds the CSV by swapping
    // ".xlsx" for ".csv".
    const std::string read = testing_support::RunSystemPython(kCheck, changes.workbook);
    for (const char* sheet : {"약가변동", "추가·삭제"}) {
      // Each sheet prints in landscape, fits one page wide with height 0 (any number of pages
      // tall), and repeats row 1 on every page.
      EXPECT_NE(read.find(std::string(sheet) + " landscape 1 0 $1:$1\n"), std::string::npos)
          << read;
    }
    // 적용일자 is a date cell where there is a date, and empty where there is none.
    EXPECT_NE(read.find("dates datetime datetime NoneType datetime datetime"), std::string::npos)
        << read;
    // cells[4] is the added row, after the header, raised, cut and other rows, and its columns 5
    // and 12 are empty.
    EXPECT_NE(read.find("added None None"), std::string::npos) << read;  // nothing applies
    if (stock_known) {
      // The total is 101.5, the cut's (100 − 85.5) × 7, and the row's first column is empty.
      EXPECT_NE(read.find("total 101.5 None"), std::string::npos) << read;
      EXPECT_NE(read.find("stock 7 101.5"), std::string::npos) << read;
    } else {
      // Without stock the total cell is empty and the first column carries the stock note instead.
      EXPECT_NE(read.find("total None 재고 자료(재고변경이력)가 없어"), std::string::npos) << read;
      EXPECT_NE(read.find("stock None None"), std::string::npos) << read;
    }
  }
}

// A folder the report cannot go into fails with its cause in Korean, and leaves no file.
TEST_F(ChangeFilesTest, FolderThatCannotHoldTheReportNamesTheCause) {
  const fs::path file = folder_ / "a-file";
  {
    // Opening a path for writing and closing it creates an empty file that stands where a folder
    // is expected.
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  // This link points at a path that does not exist, and the writer must not create that path for
  // it.
  fs::create_symlink(folder_ / "nowhere", folder_ / "dangling");
  fs::create_directories(folder_ / "read-only");
  ::chmod((folder_ / "read-only").c_str(), 0555);
  const struct {
    fs::path folder;
    const char* cause;
  } cases[] = {
      {folder_ / "dangling", "연결(링크)이 가리키는 폴더가 없습니다"},
      {file, "폴더가 있어야 할 자리에 파일이 있습니다"},
      {file / "below", "폴더가 있어야 할 자리에 파일이 있습니다"},
      {folder_ / "read-only", "쓰기 권한이 없습니다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    // Root ignores permission bits, so the read-only case would not fail when the tests run as
    // root.
    if (c.folder.filename() == "read-only" && ::geteuid() == 0) continue;  // root writes anyway
    report::PriceChanges changes = Changes(true);
    std::string error;
    EXPECT_FALSE(WritePriceChangeFiles(c.folder.string(), "1", &changes, &error));
    // The message must name the folder that failed as well as the cause, and `workbook` must stay
    // empty.
    EXPECT_NE(error.find(c.folder.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_TRUE(changes.workbook.empty());
  }
  EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
}

// A disk that fills while the files are written (the file is a link to /dev/full): the cause is
// named and no file is left.
TEST_F(ChangeFilesTest, FullDiskNamesTheCauseAndLeavesNoFile) {
  // Writes to /dev/full fail as a full disk. Each pass puts the link at the name the writer uses
  // for one of the two files, and passes the stamp that leads to that name. Passes use different
  // stamps so they do not collide.
  for (const char* full : {".csv", ".xlsx"}) {
    SCOPED_TRACE(full);
    const fs::path base = folder_ / (std::string("약가변동_20261201_") + full + "-stamp");
    fs::create_symlink("/dev/full", base.string() + full);
    report::PriceChanges changes = Changes(true);
    std::string error;
    EXPECT_FALSE(
        WritePriceChangeFiles(folder_.string(), std::string(full) + "-stamp", &changes, &error));
    EXPECT_NE(error.find("디스크 공간이 부족합니다"), std::string::npos) << error;
    // Neither file may remain afterwards, and neither may the link that stood in one file's place.
    EXPECT_FALSE(fs::exists(base.string() + ".csv") || fs::is_symlink(base.string() + ".csv"));
    EXPECT_FALSE(fs::exists(base.string() + ".xlsx") || fs::is_symlink(base.string() + ".xlsx"));
  }
}

}  // namespace
}  // namespace report
