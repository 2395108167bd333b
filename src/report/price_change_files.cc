#include "report/price_change_files.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace report {

namespace {

using Kind = ui::PriceChange::Kind;

const char* const kHeaders[] = {"구분",     "상품코드", "상품명",   "보험코드",     "표준코드",
                                "이전약가", "변경약가", "적용일자", "이전급여구분", "변경급여구분",
                                "사용약품", "현재고",   "차액"};
constexpr int kColumns = static_cast<int>(std::size(kHeaders));

double Won(ui::Money money) { return static_cast<double>(money) / 10000.0; }

bool IsPriceOrBenefit(Kind kind) {
  return kind == Kind::kRaised || kind == Kind::kCut || kind == Kind::kOther;
}

// One sheet of rows; with `total`, a last row holds the sum of the differences.
class Sheet {
 public:
  Sheet(lxw_workbook* book, const char* name, lxw_format* header, lxw_format* money,
        lxw_format* number)
      : sheet_(workbook_add_worksheet(book, name)), money_(money), number_(number) {
    for (int c = 0; c < kColumns; ++c) worksheet_write_string(sheet_, 0, c, kHeaders[c], header);
    worksheet_freeze_panes(sheet_, 1, 0);
    worksheet_set_column(sheet_, 0, 1, 11, nullptr);
    worksheet_set_column(sheet_, 2, 2, 36, nullptr);
    worksheet_set_column(sheet_, 3, 12, 13, nullptr);
  }

  void Add(const ui::PriceChange& r) {
    const lxw_row_t at = ++rows_;
    worksheet_write_string(sheet_, at, 0, ui::KindName(r.kind), nullptr);
    worksheet_write_string(sheet_, at, 1, r.product_code.c_str(), nullptr);
    worksheet_write_string(sheet_, at, 2, r.name.c_str(), nullptr);
    worksheet_write_string(sheet_, at, 3, r.agency_code.c_str(), nullptr);
    worksheet_write_string(sheet_, at, 4, r.standard_code.c_str(), nullptr);
    worksheet_write_number(sheet_, at, 5, Won(r.old_price), money_);
    worksheet_write_number(sheet_, at, 6, Won(r.new_price), money_);
    worksheet_write_string(sheet_, at, 7, r.effective.c_str(), nullptr);
    worksheet_write_string(sheet_, at, 8, r.old_benefit.c_str(), nullptr);
    worksheet_write_string(sheet_, at, 9, r.new_benefit.c_str(), nullptr);
    worksheet_write_string(sheet_, at, 10, r.in_use ? "예" : "", nullptr);
    worksheet_write_number(sheet_, at, 11, r.stock, number_);
    worksheet_write_number(sheet_, at, 12, Won(r.difference), money_);
  }

  void Finish(const ui::Money* total, lxw_format* bold_money) {
    worksheet_autofilter(sheet_, 0, 0, rows_ == 0 ? 1 : rows_, kColumns - 1);
    if (total == nullptr) return;
    const lxw_row_t at = rows_ + 2;
    worksheet_write_string(sheet_, at, 11, "차액 합계", nullptr);
    worksheet_write_number(sheet_, at, 12, Won(*total), bold_money);
  }

 private:
  lxw_worksheet* sheet_;
  lxw_format* money_;
  lxw_format* number_;
  lxw_row_t rows_ = 0;
};

// Rows go to disk as they are written (constant memory): a run of 200,000 delivered rows reports
// some 80,000 changes, which the library's in-memory mode held at about 200 MB.
bool WriteWorkbook(const std::string& path, const std::string& folder,
                   const ui::PriceChanges& changes) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  std::string tmpdir = folder;
  options.tmpdir = tmpdir.data();
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (book == nullptr) return false;
  lxw_format* header = workbook_add_format(book);
  format_set_bold(header);
  format_set_bg_color(header, 0xDDEBF7);
  lxw_format* money = workbook_add_format(book);
  format_set_num_format(money, "#,##0.####");
  lxw_format* number = workbook_add_format(book);
  format_set_num_format(number, "#,##0.##");
  lxw_format* bold_money = workbook_add_format(book);
  format_set_num_format(bold_money, "#,##0.####");
  format_set_bold(bold_money);

  if (!changes.backup.empty()) {
    workbook_set_custom_property_string(book, "갱신 전 백업", changes.backup.c_str());
  }
  Sheet changed(book, "약가변동", header, money, number);
  Sheet added(book, "추가·삭제", header, money, number);
  for (const ui::PriceChange& r : changes.rows) (IsPriceOrBenefit(r.kind) ? changed : added).Add(r);
  changed.Finish(&changes.cut_difference, bold_money);
  added.Finish(nullptr, nullptr);
  return workbook_close(book) == LXW_NO_ERROR;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

bool WriteCsv(const std::string& path, const ui::PriceChanges& changes) {
  std::ofstream out(path, std::ios::binary);
  out << "\xEF\xBB\xBF";
  for (int c = 0; c < kColumns; ++c) out << (c == 0 ? "" : ",") << kHeaders[c];
  out << "\r\n";
  for (const ui::PriceChange& r : changes.rows) {
    out << ui::KindName(r.kind) << ',' << CsvField(r.product_code) << ',' << CsvField(r.name) << ','
        << CsvField(r.agency_code) << ',' << CsvField(r.standard_code) << ','
        << Number(Won(r.old_price)) << ',' << Number(Won(r.new_price)) << ','
        << CsvField(r.effective) << ',' << CsvField(r.old_benefit) << ',' << CsvField(r.new_benefit)
        << ',' << (r.in_use ? "예" : "") << ',' << Number(r.stock) << ','
        << Number(Won(r.difference)) << "\r\n";
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool WritePriceChangeFiles(const std::string& host_folder, const std::string& stamp,
                           ui::PriceChanges* changes, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(host_folder, ec);
  if (ec) {
    *error = host_folder + ": " + ec.message();
    return false;
  }
  const std::string base = host_folder + "/약가변동_" + (changes->dry_run ? "모의실행_" : "") +
                           changes->notice_date + "_" + stamp;
  const std::string workbook = base + ".xlsx", csv = base + ".csv";
  if (!WriteWorkbook(workbook, host_folder, *changes) || !WriteCsv(csv, *changes)) {
    fs::remove(workbook, ec);
    fs::remove(csv, ec);
    *error = base + ".xlsx / .csv: 변동 보고서를 기록할 수 없습니다.";
    return false;
  }
  changes->workbook = workbook;
  changes->csv = csv;
  return true;
}

}  // namespace report
