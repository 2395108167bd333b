#pragma once

#include <iterator>

namespace report {

// The columns of the change report, in the workbook and in the CSV alike.
inline const char* const kChangeHeaders[] = {
    "구분",     "상품코드",     "상품명",       "보험코드", "표준코드", "이전약가", "변경약가",
    "적용일자", "이전급여구분", "변경급여구분", "사용약품", "현재고",   "차액",     "변경내용"};
inline constexpr int kChangeColumns = static_cast<int>(std::size(kChangeHeaders));

}  // namespace report
