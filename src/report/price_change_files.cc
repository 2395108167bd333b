/*
 * Writes a run's change report as an .xlsx and a CSV with the same columns, both named from the
 * notice date and the run's stamp. The CSV is written on a second thread while the workbook is
 * built on the caller's; both only read the same changes. The paths are stored in the changes only
 * when both files succeed. Otherwise both files are removed, and the workbook's error is returned
 * if it failed, else the CSV's.
 */
#include "report/price_change_files.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <utility>

#include "report/change_columns.h"
#include "report/change_workbook.h"
#include "report/report_folder.h"

namespace report {

namespace {

std::string CsvField(const std::string& text) {
  // Only fields holding a comma, quote or line break are quoted, with each quote doubled. For
  // example, a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Number(double value) {
  char text[400];  // printf's %.4f, with room for the widest value
  // to_chars with four fixed decimals gives, for example, 12.5000, which the trimming below turns
  // into 12.5; 3.0000 becomes 3.
  auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  std::string s(text, written.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// One row of the CSV, with the cells that do not apply left empty as in the workbook.
void WriteCsvRow(std::ofstream& out, const report::PriceChange& r, bool stock_known) {
  out << report::KindName(r.kind) << ',' << CsvField(r.product_code) << ',' << CsvField(r.name)
      << ',' << CsvField(r.agency_code) << ',' << CsvField(r.standard_code) << ','
      << (r.has_old_price() ? report::MoneyDecimal(r.old_price) : "") << ','
      << report::MoneyDecimal(r.new_price) << ',' << CsvField(r.effective) << ','
      << CsvField(r.has_old_price() ? r.old_benefit : "") << ',' << CsvField(r.new_benefit) << ','
      << (r.in_use ? "예" : "") << ',' << (stock_known ? Number(r.stock) : "") << ','
      << (stock_known && r.has_difference() ? report::MoneyDecimal(r.difference) : "") << ','
      << CsvField(r.details) << "\r\n";
}

bool WriteCsv(const std::string& path, const report::PriceChanges& changes, std::string* error) {
  std::ofstream out(path, std::ios::binary);
  out << "\xEF\xBB\xBF";
  for (int c = 0; c < kChangeColumns; ++c) out << (c == 0 ? "" : ",") << kChangeHeaders[c];
  out << "\r\n";
  for (const report::PriceChange& r : changes.rows) WriteCsvRow(out, r, changes.stock_known);
  // errno is cleared so that a value found after the close comes from the stream's own work; when
  // none was set, EIO is reported instead.
  errno = 0;
  out.close();
  if (out) return true;
  *error = path + ": " + WriteFailureText(errno != 0 ? errno : EIO) + ".";
  return false;
}

}  // namespace

bool WritePriceChangeFiles(const std::string& host_folder, const std::string& stamp,
                           report::PriceChanges* changes, std::string* error) {
  namespace fs = std::filesystem;
  if (!PrepareReportFolder(host_folder, error)) return false;
  const std::string base = host_folder + "/약가변동_" + (changes->dry_run ? "모의실행_" : "") +
                           changes->notice_date + "_" + stamp;
  const std::string workbook = base + ".xlsx", csv = base + ".csv";
  // The CSV is written meanwhile: the workbook takes longest.
  std::string csv_error, workbook_error;
  // The lambda holds csv and csv_error by reference. The get() below always runs, even when the
  // workbook failed, so the thread has finished before either goes out of scope.
  std::future<bool> csv_written = std::async(std::launch::async, [&csv, changes, &csv_error] {
    return WriteCsv(csv, *changes, &csv_error);
  });
  const bool workbook_written = WriteChangeWorkbook(workbook, *changes, &workbook_error);
  if (!csv_written.get() || !workbook_written) {
    std::error_code ec;
    // The error_code overload makes removal errors harmless, so a file that was never created is
    // no further failure.
    fs::remove(workbook, ec);
    fs::remove(csv, ec);
    *error = workbook_written ? csv_error : workbook_error;
    return false;
  }
  changes->workbook = workbook;
  changes->csv = csv;
  return true;
}

}  // namespace report
