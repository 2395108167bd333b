/*
 * Builds sheets cell by cell with XlsxSheet, writes them with WriteXlsxWorkbook and reads the file
 * back with the system Python. Each sheet takes StartRow calls and cells, then Finish. The
 * finished sheet is moved into the vector that WriteXlsxWorkbook consumes, along with custom
 * properties. The reader checks the zip checksums, cell values, number formats, bold, autofilter
 * ranges, frozen panes and a custom property.
 */
#include "report/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/system_python.h"

namespace report {
namespace {

// What Python reads from the workbook: zipfile checks every entry's checksum, openpyxl (Debian's
// python3-openpyxl, hence the system Python) loads it whole, styles and defined names included.
std::string ReadBack(const std::string& path) {
  // Prints, for each sheet, its title, autofilter range and freeze pane, then each row's non-empty
  // cells as coordinate, value, format and bold. The last line unescapes `&amp;` and checks the
  // property's name and value side by side.
  const std::string script =
      "import sys, zipfile, openpyxl\n"
      "assert zipfile.ZipFile(sys.argv[1]).testzip() is None\n"
      "custom = zipfile.ZipFile(sys.argv[1]).read('docProps/custom.xml').decode()\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "for sheet in book.worksheets:\n"
      "    print(sheet.title, sheet.auto_filter.ref, sheet.freeze_panes)\n"
      "    for row in sheet.iter_rows():\n"
      "        print([(c.coordinate, c.value, c.number_format, c.font.b) for c in row if c.value "
      "is not None])\n"
      "print('백업=/tmp/a&b' in custom.replace('&amp;', '&').replace('\"갱신 전 "
      "백업\"><vt:lpwstr>', "
      "'백업='))\n";
  return testing_support::RunSystemPython(script, path);
}

TEST(XlsxWorkbookTest, SpreadsheetReadersGetTheCellsBack) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("xlsx-test-" + std::to_string(getpid()) + ".xlsx"))
          .string();
  // With this layout the reader sees autofilter A1:C2 and panes frozen at A2. With the second
  // layout below it sees A1:A2 and no freeze.
  SheetLayout first{"약가'변동", 3, 2, 1, true, {{0, 1, 11.7}, {2, 2, 36.7}}};
  XlsxSheet prices(1, first);
  // Rows and columns are zero-based, so row 0, column 0 is A1.
  prices.StartRow(0);
  prices.Text(0, "구분", CellStyle::kHeader);
  // The XML special characters are escaped on writing and come back unchanged.
  prices.Text(1, "a & b < c > \"d\"", CellStyle::kHeader);
  prices.StartRow(1);
  prices.Text(0, " 앞뒤 공백 ");
  prices.Text(1, "");              // no cell
  prices.Text(2, "tab\tand\x01");  // Excel reads _x0001_ back as the character; openpyxl does not
  // Row index 2 is never started, yet openpyxl still yields it as an empty list between rows 2 and
  // 4.
  prices.StartRow(3);
  // kAmount and kTotal share the format "#,##0.####", but only kTotal is bold.
  prices.Number(1, 922.74, CellStyle::kAmount);
  prices.Number(2, 2673244672.4, CellStyle::kTotal);
  ASSERT_TRUE(prices.Finish());
  XlsxSheet empty(2, SheetLayout{"추가·삭제", 0, 0, 1, false, {}});
  empty.StartRow(0);
  // A zero number is still written as a cell, unlike empty text.
  empty.Number(0, 0);
  ASSERT_TRUE(empty.Finish());
  std::vector<XlsxSheet> sheets;
  sheets.push_back(std::move(prices));
  sheets.push_back(std::move(empty));
  // The ampersand in the property value must be escaped in custom.xml, or the reader's check
  // fails.
  ASSERT_TRUE(WriteXlsxWorkbook(path, std::move(sheets), {{"갱신 전 백업", "/tmp/a&b"}}));

  EXPECT_EQ(
      ReadBack(path),
      "약가'변동 A1:C2 A2\n"
      "[('A1', '구분', 'General', True), ('B1', 'a & b < c > \"d\"', 'General', True)]\n"
      "[('A2', ' 앞뒤 공백 ', 'General', False), ('C2', 'tab\\tand_x0001_', 'General', False)]\n"
      "[]\n"
      "[('B4', 922.74, '#,##0.####', False), ('C4', 2673244672.4, '#,##0.####', True)]\n"
      "추가·삭제 A1:A2 None\n"
      "[('A1', 0, 'General', False)]\n"
      "True\n");
  std::filesystem::remove(path);
}

// A sheet deflated in many pieces comes back whole: every entry's checksum holds and the last row
// is there.
TEST(XlsxWorkbookTest, LargeSheetComesBackWhole) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("xlsx-large-" + std::to_string(getpid()) + ".xlsx"))
                               .string();
  XlsxSheet sheet(1, SheetLayout{"큰표", 0, 0, 1, false, {}});
  // 40000 rows make the sheet's XML deflate in many pieces rather than one.
  const int rows = 40000;  // some 3 MB of XML
  for (int row = 0; row < rows; ++row) {
    sheet.StartRow(row);
    sheet.Text(0, "약품 " + std::to_string(row));
    // The last row, 39999, gives 39999 × 1.25 = 49998.75, which the script looks for.
    sheet.Number(1, row * 1.25);
  }
  ASSERT_TRUE(sheet.Finish());
  std::vector<XlsxSheet> sheets;
  sheets.push_back(std::move(sheet));
  ASSERT_TRUE(WriteXlsxWorkbook(path, std::move(sheets), {}));

  const std::string script =
      "import sys, zipfile\n"
      "archive = zipfile.ZipFile(sys.argv[1])\n"
      "assert archive.testzip() is None\n"
      "xml = archive.read('xl/worksheets/sheet1.xml').decode()\n"
      "print(len(xml) > 2000000, xml.count('<row '), '약품 39999' in xml, '49998.75' in xml)\n";
  // True means over 2,000,000 characters of XML, 40000 row elements, and both last-row values
  // present.
  EXPECT_EQ(testing_support::RunSystemPython(script, path), "True 40000 True True\n");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace report
