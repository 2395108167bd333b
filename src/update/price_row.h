#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace update {

// Column positions of a synchronisation selection row, looked up once.
struct SelectionColumns {
  int 코드, 적용시작일, 적용종료일, 약품명, 규격단위, 업소명, 상한가, 저가가산금, 급여구분,
      약품구분, 주성분코드, DUR여부, 제한연령, 연령구분, 저가약대체, 임의조제, 표준코드, 차액제외,
      정리명, 청구규격, 상품코드, 기준일자2, 사용구분;
  static SelectionColumns Find(const db::Recordset& rs);
  // The names Find() looks up: the columns a selection row needs to carry.
  static const std::vector<std::string>& Names();
};

// The values of one price row as the synchronisation reads and cleans them.
struct PriceRow {
  std::string start_date;     // 적용시작일, the notice date when empty
  std::string ingredient;     // 주성분코드
  std::string maker;          // 업소명 (embedded: NULs removed)
  std::string maker_trimmed;  // 업소명 as read, blanks trimmed (new products)
  std::string start_text;     // 적용시작일, "" when empty
  std::string end_date;       // 적용종료일, "" when empty
  bool end_is_null = true;
  double upper_price = 0;      // 상한가 (money)
  double low_price_bonus = 0;  // 저가가산금 (money)
  std::string name;            // 약품명 without spaces
  std::string drug_class;      // 약품구분, trimmed
  int route = 0;               // 복용구분 derived from the name
  std::string unit;            // 규격단위
  int in_use = 0;              // the product's 사용구분
  std::string benefit;         // 급여구분
  std::string dur, age_limit, age_class, substitute, discretionary;
  std::string standard_code;  // 표준코드, "" when NULL
  bool standard_is_null = true;
  int difference_exclusion = 0;  // 차액제외
  std::string short_name;        // 정리명, the cleaned name when empty
  double claim_size = 0;         // 청구규격
  std::string agency_code;       // 코드
  std::string product_code;      // joined 상품코드, "" when none
  std::string product_end;       // joined 기준일자2
  bool product_end_is_null = true;

  // Takes the values of the selection's current row. The row loop keeps one PriceRow and reads
  // every row into it, so that its texts reuse their buffers.
  void Read(const db::Recordset& rs, const SelectionColumns& c, const std::string& notice_date,
            bool strip_control_characters);
  // Why the row cannot be synchronised (a 표준코드 holding a NUL character, which C strings and
  // other engines would cut short, so that it would match another product); OK when it can.
  db::Status Refusal() const;
};

// Money values keep four decimal places.
double Money(const db::Value& value);

}  // namespace update
