/*
 * Keeps the product column list as a constant array and derives default values from it.
 * DefaultProductRow builds one name/value row from that list through DefaultOf on its first call,
 * then returns copies of the cached row.
 */
#include "records/product_columns.h"

namespace records {

namespace {

using db::ColumnType;

// The order here is the table order. A third field, where one is given, is the column's
// default_number (for example 3 for 코드구분 and 1 for 재고관리여부). Entries without one take ColumnDef's
// own default.
constexpr db::ColumnDef kProductColumns[] = {
    {"상품코드", ColumnType::kText},         {"상품명", ColumnType::kText},
    {"제조회사", ColumnType::kText},         {"약어", ColumnType::kText},
    {"바코드", ColumnType::kText},           {"바코드출력여부", ColumnType::kInt16},
    {"최근매입가", ColumnType::kCurrency},   {"판매가", ColumnType::kCurrency},
    {"상품유형구분", ColumnType::kText},     {"상품가격구분", ColumnType::kText},
    {"취급단위", ColumnType::kText},         {"적정재고", ColumnType::kDouble},
    {"이월재고", ColumnType::kDouble},       {"이월일자", ColumnType::kTextDate},
    {"재고관리여부", ColumnType::kInt32, 1}, {"관리메모", ColumnType::kText},
    {"상품위치", ColumnType::kText},         {"성분코드", ColumnType::kText},
    {"연합회코드", ColumnType::kText},       {"기준일자1", ColumnType::kTextDate},
    {"기준일자2", ColumnType::kTextDate},    {"약가1", ColumnType::kCurrency},
    {"약가2", ColumnType::kCurrency},        {"복용구분", ColumnType::kInt32},
    {"상용투약량", ColumnType::kDouble},     {"가중평균가", ColumnType::kCurrency},
    {"향정약품구분", ColumnType::kInt32, 1}, {"약품구분", ColumnType::kText},
    {"사용구분", ColumnType::kInt16},        {"코드구분", ColumnType::kInt16, 3},
    {"사용자설정", ColumnType::kText},       {"설정일자", ColumnType::kText},
    {"급여구분", ColumnType::kText},         {"바코드2", ColumnType::kText},
    {"바코드구분", ColumnType::kInt32},      {"팩단위관리", ColumnType::kInt16},
    {"DUR여부", ColumnType::kText},          {"제한연령", ColumnType::kText},
    {"연령구분", ColumnType::kText},         {"저가약대체", ColumnType::kText},
    {"임의조제", ColumnType::kText},         {"표준코드", ColumnType::kText},
    {"차액제외", ColumnType::kInt16},        {"정리명", ColumnType::kText},
    {"청구규격", ColumnType::kDouble},
};

}  // namespace

std::span<const db::ColumnDef> ProductColumns() { return kProductColumns; }

// Text and text-date columns default to the empty string, whatever their default_number is.
// Numeric columns take default_number, converted to double for kDouble and kCurrency.
db::Value DefaultOf(const db::ColumnDef& column) {
  switch (column.type) {
    case ColumnType::kText:
    case ColumnType::kTextDate:
      return db::Value("");
    case ColumnType::kDouble:
    case ColumnType::kCurrency:
      return db::Value(static_cast<double>(column.default_number));
    case ColumnType::kInt16:
    case ColumnType::kInt32:
      // The integer types leave the switch and reach the shared return below, which passes
      // default_number without conversion.
      break;
  }
  return db::Value(column.default_number);
}

db::ColumnValues DefaultProductRow() {
  // The lambda runs once, on the first call, through static local initialisation. Each call then
  // returns a copy, so a caller may change its row freely.
  static const db::ColumnValues kDefaults = [] {
    db::ColumnValues row;
    row.reserve(std::size(kProductColumns));
    for (const db::ColumnDef& column : kProductColumns)
      row.push_back({column.name, DefaultOf(column)});
    return row;
  }();
  return kDefaults;
}

}  // namespace records
