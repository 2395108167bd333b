#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/column_values.h"
#include "db/database.h"
#include "records/currency.h"

namespace records {

// The column members of the product record: one per column of `상품` and `사용약품` that the
// record reads and writes, named as the column, with the type the record holds it in. A new row
// holds every column's default (product_columns). Text dates (이월일자, 기준일자1, 기준일자2) may
// hold dashes; they are written without.
struct ProductRow {
  ProductRow() { ClearColumns(); }

  std::string 상품코드;
  int32_t 바코드구분;
  std::string 상품명;
  std::string 제조회사;
  std::string 약어;
  std::string 바코드;
  int16_t 바코드출력여부;
  Currency 최근매입가;
  Currency 판매가;
  std::string 상품유형구분;
  std::string 상품가격구분;
  std::string 취급단위;
  double 적정재고;
  double 이월재고;
  std::string 이월일자;
  int32_t 재고관리여부;
  std::string 관리메모;
  std::string 상품위치;
  std::string 성분코드;
  std::string 연합회코드;
  std::string 기준일자1;
  std::string 기준일자2;
  Currency 약가1;
  Currency 약가2;
  int32_t 복용구분;
  double 상용투약량;
  Currency 가중평균가;
  int32_t 향정약품구분;
  std::string 약품구분;
  int16_t 사용구분;
  int16_t 코드구분;
  std::string 급여구분;
  std::string 바코드2;
  int16_t 팩단위관리;

  // Every column member at its default (texts empty, numbers 0, 재고관리여부 and 향정약품구분 1,
  // 코드구분 3).
  void ClearColumns();
  // Every column member from the current row of `row`; a null column takes its default.
  void LoadColumns(const db::Recordset& row);

  // The columns written into `상품`, in the order they are written, after the key 상품코드.
  static const std::vector<std::string>& WrittenColumns();
  // The row to write: `columns` (names from WrittenColumns() or "상품코드") with their values,
  // text dates without dashes.
  db::ColumnValues Values(const std::vector<std::string>& columns) const;
};

}  // namespace records
