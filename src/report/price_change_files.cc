#include "report/price_change_files.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "report/xlsx_workbook.h"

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

SheetLayout LayoutOf(std::string name, int rows, bool with_total) {
  SheetLayout layout;
  layout.name = std::move(name);
  layout.filtered_rows = rows == 0 ? 1 : rows;
  layout.last_row = with_total ? rows + 2 : rows;
  layout.last_column = kColumns - 1;
  layout.widths = {{0, 1, 11.7109375}, {2, 2, 36.7109375}, {3, kColumns - 1, 13.7109375}};
  return layout;
}

void AddRow(XlsxSheet* sheet, int at, const ui::PriceChange& r) {
  sheet->StartRow(at);
  sheet->Text(0, ui::KindName(r.kind));
  sheet->Text(1, r.product_code);
  sheet->Text(2, r.name);
  sheet->Text(3, r.agency_code);
  sheet->Text(4, r.standard_code);
  sheet->Number(5, Won(r.old_price), CellStyle::kAmount);
  sheet->Number(6, Won(r.new_price), CellStyle::kAmount);
  sheet->Text(7, r.effective);
  sheet->Text(8, r.old_benefit);
  sheet->Text(9, r.new_benefit);
  sheet->Text(10, r.in_use ? "예" : "");
  sheet->Number(11, r.stock, CellStyle::kQuantity);
  sheet->Number(12, Won(r.difference), CellStyle::kAmount);
}

// One sheet of the rows `belongs` picks; with `total`, a last row holds the sum of the
// differences.
XlsxSheet MakeSheet(int number, std::string name, const ui::PriceChanges& changes,
                    bool (*belongs)(Kind), const ui::Money* total) {
  int rows = 0;
  for (const ui::PriceChange& r : changes.rows) rows += belongs(r.kind) ? 1 : 0;
  XlsxSheet sheet(number, LayoutOf(std::move(name), rows, total != nullptr));
  sheet.StartRow(0);
  for (int c = 0; c < kColumns; ++c) sheet.Text(c, kHeaders[c], CellStyle::kHeader);
  int at = 0;
  for (const ui::PriceChange& r : changes.rows) {
    if (belongs(r.kind)) AddRow(&sheet, ++at, r);
  }
  if (total != nullptr) {
    sheet.StartRow(at + 2);
    sheet.Text(11, "차액 합계");
    sheet.Number(12, Won(*total), CellStyle::kTotal);
  }
  sheet.Finish();
  return sheet;
}

bool IsAddedOrDropped(Kind kind) { return !IsPriceOrBenefit(kind); }

// The two sheets are made on two threads: the added products of a large notice make the longer
// one.
bool WriteWorkbook(const std::string& path, const ui::PriceChanges& changes) {
  std::future<XlsxSheet> added = std::async(std::launch::async, [&changes] {
    return MakeSheet(2, "추가·삭제", changes, IsAddedOrDropped, nullptr);
  });
  std::vector<XlsxSheet> sheets;
  sheets.push_back(MakeSheet(1, "약가변동", changes, IsPriceOrBenefit, &changes.cut_difference));
  sheets.push_back(added.get());
  std::vector<std::pair<std::string, std::string>> properties;
  if (!changes.backup.empty()) properties.emplace_back("갱신 전 백업", changes.backup);
  return WriteXlsxWorkbook(path, std::move(sheets), properties);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Number(double value) {
  char text[400];  // printf's %.4f, with room for the widest value
  auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  std::string s(text, written.ptr);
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
  // The CSV is written meanwhile: the workbook's longer sheet takes longest.
  std::future<bool> csv_written =
      std::async(std::launch::async, [&csv, changes] { return WriteCsv(csv, *changes); });
  const bool workbook_written = WriteWorkbook(workbook, *changes);
  if (!csv_written.get() || !workbook_written) {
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
