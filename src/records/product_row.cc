/*
 * Binds each column of the product record by name to a ProductRow member, and clearing, loading
 * and writing all walk that one table. Assign turns a db::Value into the member's type and Read
 * turns the member back. Each column's default and type come from the ProductColumns description,
 * found by name. The first binding is the key 상품코드, which WrittenColumns leaves out and Values
 * includes only when asked for it.
 */
#include "records/product_row.h"

#include <cstring>
#include <variant>

#include "records/product_columns.h"
#include "records/yyyymmdd.h"

namespace records {

namespace {

using Member = std::variant<std::string ProductRow::*, int32_t ProductRow::*, int16_t ProductRow::*,
                            double ProductRow::*, Currency ProductRow::*>;

// A column name as the description and the recordset know it, paired with its member; the
// variant's alternative picks the conversion Assign and Read apply.
struct Binding {
  const char* column;
  Member member;
};

// 상품코드, then the written columns in their order.
const Binding kBindings[] = {
    {"상품코드", &ProductRow::상품코드},
    {"바코드구분", &ProductRow::바코드구분},
    {"상품명", &ProductRow::상품명},
    {"제조회사", &ProductRow::제조회사},
    {"약어", &ProductRow::약어},
    {"바코드", &ProductRow::바코드},
    {"바코드출력여부", &ProductRow::바코드출력여부},
    {"최근매입가", &ProductRow::최근매입가},
    {"판매가", &ProductRow::판매가},
    {"상품유형구분", &ProductRow::상품유형구분},
    {"상품가격구분", &ProductRow::상품가격구분},
    {"취급단위", &ProductRow::취급단위},
    {"적정재고", &ProductRow::적정재고},
    {"이월재고", &ProductRow::이월재고},
    {"이월일자", &ProductRow::이월일자},
    {"재고관리여부", &ProductRow::재고관리여부},
    {"관리메모", &ProductRow::관리메모},
    {"상품위치", &ProductRow::상품위치},
    {"성분코드", &ProductRow::성분코드},
    {"연합회코드", &ProductRow::연합회코드},
    {"기준일자1", &ProductRow::기준일자1},
    {"기준일자2", &ProductRow::기준일자2},
    {"약가1", &ProductRow::약가1},
    {"약가2", &ProductRow::약가2},
    {"복용구분", &ProductRow::복용구분},
    {"상용투약량", &ProductRow::상용투약량},
    {"가중평균가", &ProductRow::가중평균가},
    {"향정약품구분", &ProductRow::향정약품구분},
    {"약품구분", &ProductRow::약품구분},
    {"사용구분", &ProductRow::사용구분},
    {"코드구분", &ProductRow::코드구분},
    {"급여구분", &ProductRow::급여구분},
    {"바코드2", &ProductRow::바코드2},
    {"팩단위관리", &ProductRow::팩단위관리},
};

// A linear search by name on each call, so ClearColumns and LoadColumns scan the description once
// per binding.
const db::ColumnDef& DefinitionOf(const char* column) {
  for (const db::ColumnDef& def : ProductColumns())
    if (std::strcmp(def.name, column) == 0) return def;
  // Every binding names a column of the description; product_row_test checks it.
  return ProductColumns().front();
}

void Assign(ProductRow& row, const Member& member, const db::Value& value) {
  std::visit(
      [&row, &value](auto pointer) {
        using T = std::remove_reference_t<decltype(row.*pointer)>;
        // The conversion is chosen at compile time from the member's type; the last branch serves
        // the int32_t and int16_t members, which take AsInt cast down to their width.
        if constexpr (std::is_same_v<T, std::string>) {
          row.*pointer = value.AsText();
        } else if constexpr (std::is_same_v<T, Currency>) {
          row.*pointer = Currency::FromValue(value);
        } else if constexpr (std::is_same_v<T, double>) {
          row.*pointer = value.AsDouble();
        } else {
          row.*pointer = static_cast<T>(value.AsInt());
        }
      },
      member);
}

db::Value Read(const ProductRow& row, const Binding& binding) {
  // Dashes are removed only from members whose column the description types as kTextDate, so a
  // loaded 이월일자 of "2024-03-01" is written as "20240301".
  const bool text_date = DefinitionOf(binding.column).type == db::ColumnType::kTextDate;
  return std::visit(
      [&row, text_date](auto pointer) -> db::Value {
        using T = std::remove_cv_t<std::remove_reference_t<decltype(row.*pointer)>>;
        if constexpr (std::is_same_v<T, std::string>) {
          return text_date ? RemoveDashes(row.*pointer) : row.*pointer;
        } else if constexpr (std::is_same_v<T, Currency>) {
          return (row.*pointer).ToValue();
        } else if constexpr (std::is_same_v<T, double>) {
          return row.*pointer;
        } else {
          return static_cast<int>(row.*pointer);
        }
      },
      binding.member);
}

}  // namespace

// The constructor calls this, so a new row starts with each column's described default.
void ProductRow::ClearColumns() {
  for (const Binding& binding : kBindings)
    Assign(*this, binding.member, DefaultOf(DefinitionOf(binding.column)));
}

void ProductRow::LoadColumns(const db::Recordset& row) {
  for (const Binding& binding : kBindings) {
    const db::Value& value = row.field(binding.column);
    // A null field takes the column's default instead of being converted.
    Assign(*this, binding.member,
           value.is_null() ? DefaultOf(DefinitionOf(binding.column)) : value);
  }
}

const std::vector<std::string>& ProductRow::WrittenColumns() {
  static const std::vector<std::string> kColumns = [] {
    std::vector<std::string> columns;
    // Starts at 1 to skip the key 상품코드; the list is built once, on the first call.
    for (size_t i = 1; i < std::size(kBindings); ++i) columns.push_back(kBindings[i].column);
    return columns;
  }();
  return kColumns;
}

db::ColumnValues ProductRow::Values(const std::vector<std::string>& columns) const {
  db::ColumnValues values;
  values.reserve(columns.size());
  for (const std::string& column : columns) {
    // Every binding is checked for each requested name, so results follow the order of `columns`,
    // a name given twice appears twice, and a name with no binding is dropped without error.
    for (const Binding& binding : kBindings) {
      if (column == binding.column) values.push_back({binding.column, Read(*this, binding)});
    }
  }
  return values;
}

}  // namespace records
