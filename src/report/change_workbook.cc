/*
 * Builds the change report's .xlsx with libxlsxwriter. One set of cell formats is made per
 * workbook. AddSheet then lays out each sheet, writes the header row and every row whose kind the
 * sheet's predicate accepts, and for the first sheet a totals row. The two predicates are exact
 * complements, so each change lands on exactly one sheet. The file only reaches disk through
 * workbook_close, so both sheets and the property must be added before that call.
 */
#include "report/change_workbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "report/change_columns.h"
#include "report/report_folder.h"

namespace report {

namespace {

using Kind = report::PriceChange::Kind;

// Pointers into the workbook's own format table, made once by MakeFormats and shared by every
// sheet and row of that workbook.
struct Formats {
  lxw_format* header;
  lxw_format* amount;
  lxw_format* quantity;
  lxw_format* date;
  lxw_format* total;
};

Formats MakeFormats(lxw_workbook* book) {
  Formats f{};
  f.header = workbook_add_format(book);
  format_set_bold(f.header);
  format_set_bg_color(f.header, 0xDDEBF7);
  format_set_border(f.header, LXW_BORDER_THIN);
  f.amount = workbook_add_format(book);
  format_set_num_format(f.amount, "#,##0.####");
  f.quantity = workbook_add_format(book);
  format_set_num_format(f.quantity, "#,##0.##");
  f.date = workbook_add_format(book);
  format_set_num_format(f.date, "yyyy-mm-dd");
  format_set_align(f.date, LXW_ALIGN_LEFT);
  f.total = workbook_add_format(book);
  format_set_num_format(f.total, "#,##0.####");
  format_set_bold(f.total);
  return f;
}

// A date cell for a YYYYMMDD text that is a date a spreadsheet holds; otherwise the text as it is.
void WriteDate(lxw_worksheet* sheet, int row, const std::string& ymd, const Formats& f) {
  // An empty date leaves column 7 blank rather than holding empty text.
  if (ymd.empty()) return;
  char* end = nullptr;
  const long value = std::strtol(ymd.c_str(), &end, 10);
  const int year = static_cast<int>(value / 10000), month = static_cast<int>(value / 100 % 100),
            day = static_cast<int>(value % 100);
  // strtol stops at the first non-digit, so the size test and the end test together require eight
  // readable characters. For example, "20240315" gives year 2024, month 3 and day 15, while
  // "2024-03-15" fails the size test and is written as text.
  if (ymd.size() == 8 && *end == '\0' && year >= 1900 && month >= 1 && month <= 12 && day >= 1 &&
      day <= 31) {
    lxw_datetime date = {year, month, day, 0, 0, 0};
    worksheet_write_datetime(sheet, row, 7, &date, f.date);
    return;
  }
  worksheet_write_string(sheet, row, 7, ymd.c_str(), nullptr);
}

void WriteText(lxw_worksheet* sheet, int row, int column, const std::string& text) {
  if (!text.empty()) worksheet_write_string(sheet, row, column, text.c_str(), nullptr);
}

void WriteRow(lxw_worksheet* sheet, int row, const report::PriceChange& r, bool stock_known,
              const Formats& f) {
  // Columns follow kChangeHeaders' order; WriteText skips empty strings, so cells that do not
  // apply stay blank.
  WriteText(sheet, row, 0, report::KindName(r.kind));
  WriteText(sheet, row, 1, r.product_code);
  WriteText(sheet, row, 2, r.name);
  WriteText(sheet, row, 3, r.agency_code);
  WriteText(sheet, row, 4, r.standard_code);
  // An added product has no old price, so column 5, and the old benefit in column 8, stay empty
  // for it.
  if (r.has_old_price())
    worksheet_write_number(sheet, row, 5, report::MoneyToWon(r.old_price), f.amount);
  worksheet_write_number(sheet, row, 6, report::MoneyToWon(r.new_price), f.amount);
  WriteDate(sheet, row, r.effective, f);
  if (r.has_old_price()) WriteText(sheet, row, 8, r.old_benefit);
  WriteText(sheet, row, 9, r.new_benefit);
  WriteText(sheet, row, 10, r.in_use ? "예" : "");
  // Without a readable stock, both the stock and the difference columns stay empty; the difference
  // is further limited to price cuts.
  if (stock_known) worksheet_write_number(sheet, row, 11, r.stock, f.quantity);
  if (stock_known && r.has_difference()) {
    worksheet_write_number(sheet, row, 12, report::MoneyToWon(r.difference), f.amount);
  }
  WriteText(sheet, row, 13, r.details);
}

// The sheet's page and view: landscape on A4, one page wide, the header row on every page, the
// header frozen and filtered.
void LayOut(lxw_worksheet* sheet, int last_row) {
  worksheet_set_landscape(sheet);
  worksheet_set_paper(sheet, 9);  // A4
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_repeat_rows(sheet, 0, 0);
  worksheet_freeze_panes(sheet, 1, 0);
  // An empty sheet still gets a filter range of the header row and one row below it.
  worksheet_autofilter(sheet, 0, 0, last_row == 0 ? 1 : last_row, kChangeColumns - 1);
  worksheet_set_column(sheet, 0, 1, 11.7, nullptr);
  worksheet_set_column(sheet, 2, 2, 36.7, nullptr);
  worksheet_set_column(sheet, 3, 12, 13.7, nullptr);
  worksheet_set_column(sheet, 13, 13, 48, nullptr);
}

// One sheet of the rows `belongs` picks; with `total`, a last row holds the sum of the differences
// (or, without the stock, why there is none).
void AddSheet(lxw_workbook* book, const char* name, const report::PriceChanges& changes,
              bool (*belongs)(Kind), bool total, const Formats& f) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, name);
  int rows = 0;
  // The matching rows are counted before any is written, because LayOut sets the autofilter to end
  // at the last data row. For example, 3 matching rows give a filter over rows 0 to 3.
  for (const report::PriceChange& r : changes.rows) rows += belongs(r.kind) ? 1 : 0;
  LayOut(sheet, rows);
  for (int c = 0; c < kChangeColumns; ++c) {
    worksheet_write_string(sheet, 0, c, kChangeHeaders[c], f.header);
  }
  int at = 0;
  for (const report::PriceChange& r : changes.rows) {
    // ++at numbers the matching rows from 1, directly below the header, so at ends as the index of
    // the last data row.
    if (belongs(r.kind)) WriteRow(sheet, ++at, r, changes.stock_known, f);
  }
  // The total sits one blank row below the data, at at + 2. For example, with 3 rows the data fill
  // rows 1–3 and the total goes on row 5.
  if (!total) return;
  if (changes.stock_known) {
    worksheet_write_string(sheet, at + 2, 11, "차액 합계", nullptr);
    worksheet_write_number(sheet, at + 2, 12, report::MoneyToWon(changes.cut_difference), f.total);
  } else {
    // Without the stock, the note takes the total's place, starting in the first column.
    worksheet_write_string(sheet, at + 2, 0, changes.stock_note.c_str(), nullptr);
  }
}

bool IsPriceOrOther(Kind kind) {
  return kind == Kind::kRaised || kind == Kind::kCut || kind == Kind::kOther;
}
bool IsAddedOrDropped(Kind kind) { return !IsPriceOrOther(kind); }

}  // namespace

bool WriteChangeWorkbook(const std::string& path, const report::PriceChanges& changes,
                         std::string* error) {
  // Rows go straight to the sheets' files instead of staying in memory: a large notice's
  // added products are some hundred thousand rows.
  lxw_workbook_options options = {LXW_TRUE, nullptr, LXW_FALSE};
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (book == nullptr) {
    *error = path + ": " + WriteFailureText(errno) + ".";
    return false;
  }
  const Formats formats = MakeFormats(book);
  AddSheet(book, "약가변동", changes, IsPriceOrOther, /*total=*/true, formats);
  AddSheet(book, "추가·삭제", changes, IsAddedOrDropped, /*total=*/false, formats);
  if (!changes.backup.empty()) {
    workbook_set_custom_property_string(book, "갱신 전 백업", changes.backup.c_str());
  }
  // errno is cleared so that a value found after workbook_close comes from the close itself; when
  // none was set, libxlsxwriter's own error text names the cause instead.
  errno = 0;
  const lxw_error closed = workbook_close(book);
  if (closed == LXW_NO_ERROR) return true;
  *error = path + ": " +
           (errno != 0 ? WriteFailureText(errno) : std::string(lxw_strerror(closed))) + ".";
  return false;
}

}  // namespace report
