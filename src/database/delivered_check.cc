#include "database/delivered_check.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "db/catalog.h"
#include "db/column_def.h"
#include "db/column_values.h"
#include "records/price_master_columns.h"
#include "records/yyyymmdd.h"

namespace database {

namespace {

using db::ColumnKind;
using db::ColumnType;

constexpr char kPrices[] = "DBF심평원약";
constexpr char kNotice[] = "고시적용일";
constexpr size_t kStandardCodeLength = 13;
constexpr double kHighestPrice = 10'000'000'000.0;

bool IsWholeNumber(ColumnType type) {
  return type == ColumnType::kInt16 || type == ColumnType::kInt32;
}

bool IsFraction(ColumnType type) {
  return type == ColumnType::kCurrency || type == ColumnType::kDouble;
}

// Whether a delivered column declared as `column` can hold the master column's values. An untyped
// column (a SQLite file made without types) holds anything: its values are checked row by row. A
// whole number (dates among them) may come as text, as Access files often carry dates; money and
// sizes must be numbers; text must be text, as codes would lose their leading zeros.
bool CanHold(ColumnType master, const db::CatalogColumn& column) {
  if (column.type_name.empty()) return true;
  switch (column.kind) {
    case ColumnKind::kText:
      return !IsFraction(master);
    case ColumnKind::kInteger:
      return IsWholeNumber(master) || IsFraction(master);
    case ColumnKind::kReal:
    case ColumnKind::kDecimal:
      return IsFraction(master);
    default:
      return false;
  }
}

std::string Needed(ColumnType master) {
  if (IsWholeNumber(master)) return "정수나 여덟 자리 날짜가 들어가야 합니다";
  if (IsFraction(master)) return "숫자가 들어가야 합니다";
  return "문자가 들어가야 합니다";
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

const db::CatalogColumn* FindColumn(const std::vector<db::CatalogColumn>& columns,
                                    const std::string& name) {
  for (const db::CatalogColumn& column : columns) {
    if (column.name == name) return &column;
  }
  for (const db::CatalogColumn& column : columns) {
    if (SameName(column.name, name)) return &column;
  }
  return nullptr;
}

std::string ReadColumns(DeliveredFile& file, const std::string& table,
                        std::vector<db::CatalogColumn>* columns) {
  db::Status status = file.Columns(table, columns);
  if (status.ok()) return "";
  if (status.number() == db::Status::kTableNotFound)
    return "약가파일에 " + table + " 표가 없습니다.";
  return "약가파일의 " + table + " 표를 읽을 수 없습니다 (" + status.description() + ").";
}

void AddTo(std::string* list, const std::string& item) {
  *list += (list->empty() ? "" : ", ") + item;
}

// A number without a fraction, small enough to be written as whole digits.
bool IsWholeDouble(double d) {
  return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15;
}

// A value as the text it stands for: numbers without a fraction as whole digits, text without
// surrounding blanks, NULL as empty text.
std::string PlainText(const db::Value& value) {
  if (value.is_null()) return "";
  if (value.is_int()) return std::to_string(value.AsInt());
  if (value.is_double()) {
    double d = value.AsDouble();
    if (IsWholeDouble(d)) return std::to_string(static_cast<long long>(d));
    return value.AsText();
  }
  const std::string text = value.AsText();
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text as a message shows it: control characters (a NUL among them) as "?".
std::string Shown(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return "'" + shown + "'";
}

bool IsLettersAndDigits(const std::string& text) {
  for (char c : text) {
    bool ascii_alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ascii_alnum) return false;
  }
  return true;
}

bool IsWholeNumberText(const std::string& text) {
  size_t digits = text[0] == '-' ? 1 : 0;
  return digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool IsNumberText(const std::string& text) {
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(d) &&
         text.find_first_of("xXnN") == std::string::npos;  // no hex, inf or nan
}

// A price a drug can have: not below zero and at most ten billion won. The dearest drugs of the
// national list cost about two billion won, so the bound leaves them room; it also keeps every
// price and every difference of two prices far inside the money type, whatever the report adds up.
bool IsPossiblePrice(double won) { return won >= 0 && won <= kHighestPrice; }

// Numbers that are sound without their text being read: the checks of 200,000 rows would spend
// more on writing numbers out and parsing them back than on reading the rows.
bool IsSoundNumber(const db::Value& value, bool whole) {
  if (value.is_int()) return true;
  if (!value.is_double()) return false;
  return whole ? IsWholeDouble(value.AsDouble()) : std::isfinite(value.AsDouble());
}

// A number of eight digits (no leading zero) that is a calendar day as YYYYMMDD.
bool IsEightDigitDateNumber(int64_t n) {
  return n >= 10000000 && n <= 99999999 && records::IsCalendarDate(static_cast<int>(n));
}

// The value as an eight-digit date: its number (YYYYMMDD), 0 when the value is empty, -1 when it
// is anything else, whose text `text` then receives.
int DateNumber(const db::Value& value, std::string* text) {
  if (value.is_int() || (value.is_double() && IsWholeDouble(value.AsDouble()))) {
    const int64_t n = value.is_int() ? value.AsInt() : static_cast<int64_t>(value.AsDouble());
    if (IsEightDigitDateNumber(n)) return static_cast<int>(n);
    *text = std::to_string(n);
    return -1;
  }
  *text = PlainText(value);
  if (text->empty()) return 0;
  return IsEightDigitDate(*text) ? std::atoi(text->c_str()) : -1;
}

// The columns a row check reads, found once for all rows of a table: looking a column up by name
// for every field of 200,000 rows costs more than the checks themselves.
class RowChecker {
 public:
  explicit RowChecker(const db::Recordset& rows)
      : code_(rows.column_index("코드")),
        standard_(rows.column_index("표준코드")),
        start_(rows.column_index("적용시작일")),
        end_(rows.column_index("적용종료일")),
        notice_(rows.column_index(kNotice)) {
    for (const db::ColumnDef& column : records::PriceMasterColumns()) {
      if (IsCheckedNumber(column)) numbers_.push_back({rows.column_index(column.name), &column});
    }
  }

  // The columns the checks read: the long texts stay unread (and undecoded).
  static std::vector<std::string> Columns() {
    std::vector<std::string> names = {"코드", "표준코드", "적용시작일", "적용종료일", kNotice};
    for (const db::ColumnDef& column : records::PriceMasterColumns()) {
      if (IsCheckedNumber(column)) names.push_back(column.name);
    }
    return names;
  }

  std::string Fault(const db::Recordset& row) const {
    std::string faults;
    CheckCodes(row, &faults);
    CheckDates(row, &faults);
    CheckNumbers(row, &faults);
    return faults;
  }

 private:
  // A number column other than the dates, which are checked as dates.
  static bool IsCheckedNumber(const db::ColumnDef& column) {
    const std::string name = column.name;
    return (IsWholeNumber(column.type) || IsFraction(column.type)) && name != "적용시작일" &&
           name != "적용종료일" && name != kNotice;
  }

  static std::string Text(const db::Recordset& row, int index) {
    return index < 0 ? std::string() : PlainText(row.field(index));
  }

  void CheckCodes(const db::Recordset& row, std::string* faults) const {
    const std::string code = Text(row, code_);
    if (code.empty()) {
      AddTo(faults, "코드가 없습니다");
    } else if (!IsLettersAndDigits(code)) {
      AddTo(faults, "코드 " + Shown(code) + "에 영문자와 숫자가 아닌 글자가 있습니다");
    }
    const std::string standard = Text(row, standard_);
    if (!standard.empty() &&
        (!IsLettersAndDigits(standard) || standard.size() > kStandardCodeLength)) {
      AddTo(faults, "표준코드 " + Shown(standard) + "는 13자 이내의 영문자와 숫자가 아닙니다");
    }
  }

  void CheckDates(const db::Recordset& row, std::string* faults) const {
    const std::pair<const char*, int> columns[] = {
        {"적용시작일", start_}, {"적용종료일", end_}, {kNotice, notice_}};
    int dates[std::size(columns)];
    for (size_t i = 0; i < std::size(columns); ++i) {
      const auto& [name, index] = columns[i];
      std::string text;
      dates[i] = index < 0 ? 0 : DateNumber(row.field(index), &text);
      if (dates[i] < 0) AddTo(faults, std::string(name) + " " + Shown(text) + "은 날짜가 아닙니다");
    }
    const int start = dates[0], end = dates[1];
    if (start > 0 && end > 0 && end < start) {
      AddTo(faults, "적용종료일 " + std::to_string(end) + "이 적용시작일 " + std::to_string(start) +
                        "보다 앞섭니다");
    }
  }

  void CheckNumbers(const db::Recordset& row, std::string* faults) const {
    for (const auto& [index, column] : numbers_) {
      if (index < 0) continue;
      const bool whole = IsWholeNumber(column->type);
      const db::Value& value = row.field(index);
      double number = 0;
      if (IsSoundNumber(value, whole)) {
        number = value.is_int() ? static_cast<double>(value.AsInt()) : value.AsDouble();
      } else {
        const std::string text = PlainText(value);
        if (text.empty()) continue;
        if (whole ? !IsWholeNumberText(text) : !IsNumberText(text)) {
          AddTo(faults, std::string(column->name) + " " + Shown(text) +
                            (whole ? "은 정수가 아닙니다" : "은 숫자가 아닙니다"));
          continue;
        }
        number = std::strtod(text.c_str(), nullptr);
      }
      if (column->type == ColumnType::kCurrency && !IsPossiblePrice(number)) {
        AddTo(faults, std::string(column->name) + " " + Shown(PlainText(value)) +
                          "은 약가가 될 수 없습니다 (0원에서 100억원 사이가 아닙니다)");
      }
    }
  }

  int code_, standard_, start_, end_, notice_;
  std::vector<std::pair<int, const db::ColumnDef*>> numbers_;
};

}  // namespace

std::string CheckDeliveredTables(DeliveredFile& file) {
  std::vector<db::CatalogColumn> columns;
  std::string problem = ReadColumns(file, kPrices, &columns);
  if (!problem.empty()) return problem;
  std::string missing, mistyped;
  for (const db::ColumnDef& wanted : records::PriceMasterColumns()) {
    const db::CatalogColumn* column = FindColumn(columns, wanted.name);
    if (column == nullptr) {
      AddTo(&missing, wanted.name);
    } else if (!CanHold(wanted.type, *column)) {
      AddTo(&mistyped,
            std::string(wanted.name) + "(" + column->type_name + ", " + Needed(wanted.type) + ")");
    }
  }
  if (!missing.empty()) return "약가파일의 DBF심평원약 표에 없는 열이 있습니다: " + missing;
  if (!mistyped.empty())
    return "약가파일의 DBF심평원약 표에 형식이 맞지 않는 열이 있습니다: " + mistyped;
  problem = ReadColumns(file, kNotice, &columns);
  if (!problem.empty()) return problem;
  if (FindColumn(columns, kNotice) == nullptr) {
    return "약가파일의 고시적용일 표에 고시적용일 열이 없습니다.";
  }
  return "";
}

bool IsEightDigitDate(const std::string& text) {
  return text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos &&
         IsEightDigitDateNumber(std::atoll(text.c_str()));
}

std::string RowFault(const db::Recordset& row) { return RowChecker(row).Fault(row); }

std::string FindImpossibleRows(DeliveredFile& file, ImpossibleRows* out) {
  *out = ImpossibleRows();
  std::unique_ptr<db::Recordset> rows;
  db::Status status =
      file.db().Query("select " + db::QuotedList(file.db().dialect(), RowChecker::Columns()) +
                          " from " + file.Table(kPrices),
                      &rows);
  std::optional<RowChecker> checker;
  if (status.ok()) checker.emplace(*rows);
  while (status.ok() && !rows->eof()) {
    ++out->rows;
    std::string fault = checker->Fault(*rows);
    if (!fault.empty() && ++out->count <= kImpossibleRowExamples) {
      out->examples.push_back(std::to_string(out->rows) + "번째 행 (코드 " +
                              Shown(PlainText(rows->field("코드"))) + ", 표준코드 " +
                              Shown(PlainText(rows->field("표준코드"))) + "): " + fault);
    }
    status = rows->MoveNext();
  }
  if (status.ok()) return "";
  return "약가파일의 DBF심평원약 표를 읽을 수 없습니다 (" + status.description() + ").";
}

}  // namespace database
