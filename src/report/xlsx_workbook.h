#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/deflated_part.h"

namespace report {

// The cell formats a workbook offers.
enum class CellStyle {
  kPlain,
  kHeader,    // bold on a light blue fill
  kAmount,    // #,##0.####
  kQuantity,  // #,##0.##
  kTotal,     // #,##0.#### in bold
};

// How a sheet is laid out; the rows and columns are counted from 0.
struct SheetLayout {
  struct Width {
    int first, last;  // columns
    double characters;
  };
  std::string name;
  int last_row = 0, last_column = 0;  // the cells the sheet holds
  int filtered_rows = 0;              // the autofilter covers rows 0..filtered_rows, every column
  bool first_row_frozen = true;
  std::vector<Width> widths;
};

// One worksheet, its XML deflated as the rows are written, so that several sheets of one workbook
// can be made on threads of their own. Rows are written in order, cells of a row from left to
// right.
class XlsxSheet {
 public:
  // `number` counts the workbook's sheets from 1; the first one is the selected tab.
  XlsxSheet(int number, SheetLayout layout);

  void StartRow(int row);
  void Text(int column, std::string_view text, CellStyle style = CellStyle::kPlain);
  void Number(int column, double value, CellStyle style = CellStyle::kPlain);
  // Ends the sheet's XML; false when it could not be compressed.
  bool Finish();

  const SheetLayout& layout() const { return layout_; }
  DeflatedPart& part() { return part_; }

 private:
  void OpenCell(int column, CellStyle style, const char* type);

  int number_;
  SheetLayout layout_;
  DeflatedPart part_;
  std::string row_;  // the XML of the row being written
  int row_number_ = -1;
};

// Writes `sheets` (finished) as an xlsx workbook at `path`, with `properties` as its custom
// document properties. False when the file cannot be written.
bool WriteXlsxWorkbook(const std::string& path, std::vector<XlsxSheet> sheets,
                       const std::vector<std::pair<std::string, std::string>>& properties);

}  // namespace report
