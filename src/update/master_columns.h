#pragma once

namespace update {

// The columns of the price master DBF심평원약, in the order of the delivered file.
inline constexpr const char* kMasterColumns[] = {
    "코드",     "적용시작일", "적용종료일", "약품명",   "규격단위", "업소명",
    "상한가",   "저가가산금", "급여구분",   "약품구분", "분류번호", "주성분코드",
    "기타1",    "기타2",      "DUR여부",    "제한연령", "연령구분", "저가약대체",
    "임의조제", "고시적용일", "표준코드",   "차액제외", "정리명",   "청구규격"};

}  // namespace update
