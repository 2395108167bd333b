/*
 * Describes the price master table as a fixed list of 24 column names and types.
 * PriceMasterColumns returns a span over the static array, so the span stays valid for the whole
 * program.
 */
#include "records/price_master_columns.h"

namespace records {

namespace {

using db::ColumnType;

// The money columns 상한가 and 저가가산금 use the currency type. The dates 적용시작일, 적용종료일 and 고시적용일 are
// 32-bit integers, matching the int start used for claims rows.
constexpr db::ColumnDef kPriceMasterColumns[] = {
    {"코드", ColumnType::kText},        {"적용시작일", ColumnType::kInt32},
    {"적용종료일", ColumnType::kInt32}, {"약품명", ColumnType::kText},
    {"규격단위", ColumnType::kText},    {"업소명", ColumnType::kText},
    {"상한가", ColumnType::kCurrency},  {"저가가산금", ColumnType::kCurrency},
    {"급여구분", ColumnType::kText},    {"약품구분", ColumnType::kText},
    {"분류번호", ColumnType::kText},    {"주성분코드", ColumnType::kText},
    {"기타1", ColumnType::kText},       {"기타2", ColumnType::kText},
    {"DUR여부", ColumnType::kText},     {"제한연령", ColumnType::kText},
    {"연령구분", ColumnType::kText},    {"저가약대체", ColumnType::kText},
    {"임의조제", ColumnType::kText},    {"고시적용일", ColumnType::kInt32},
    {"표준코드", ColumnType::kText},    {"차액제외", ColumnType::kInt16},
    {"정리명", ColumnType::kText},      {"청구규격", ColumnType::kDouble},
};

}  // namespace

std::span<const db::ColumnDef> PriceMasterColumns() { return kPriceMasterColumns; }

}  // namespace records
