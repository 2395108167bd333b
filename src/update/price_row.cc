/*
 * Reads one row of the synchronisation selection into a PriceRow that is reused across rows,
 * cleaning each value as it goes. SelectionColumns::Find resolves each column's position by name
 * once, and Names lists the same columns in the same order for the selection to carry. Field turns
 * a negative position into a shared null value, so reads of an absent column yield empty text or
 * zero. Refusal then judges the values Read left behind.
 */
#include "update/price_row.h"

#include <cmath>
#include <string_view>

#include "records/route_code.h"
#include "update/run_common.h"

namespace update {

namespace {

// `text` without blanks at either end, into `out`.
void AssignTrimmed(std::string_view text, std::string* out) {
  // Only spaces are trimmed, not tabs or other blanks, and text made only of spaces becomes empty.
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) {
    out->clear();
    return;
  }
  size_t end = text.find_last_not_of(' ');
  // For example, in "  ab " begin is 2 and end is 3, so two characters, "ab", are kept.
  out->assign(text.substr(begin, end - begin + 1));
}

int Column(const db::Recordset& rs, const char* name) { return rs.column_index(name); }

const db::Value& Field(const db::Recordset& rs, int index) {
  // One static null value serves every absent column, so the reference returned stays valid.
  static const db::Value kNull;
  return index < 0 ? kNull : rs.field(index);
}

// The field as Value::AsText() gives it, into `out` without a copy of text in between.
void AssignText(const db::Value& value, std::string* out) {
  // Text values are copied straight into the reused buffer; any other value goes through AsText.
  if (const std::string* text = value.if_text()) {
    out->assign(*text);
  } else {
    *out = value.AsText();
  }
}

void AssignText(const db::Recordset& rs, int index, std::string* out) {
  AssignText(Field(rs, index), out);
}

}  // namespace

SelectionColumns SelectionColumns::Find(const db::Recordset& rs) {
  SelectionColumns c;
  c.코드 = Column(rs, "코드");
  c.적용시작일 = Column(rs, "적용시작일");
  c.적용종료일 = Column(rs, "적용종료일");
  c.약품명 = Column(rs, "약품명");
  c.규격단위 = Column(rs, "규격단위");
  c.업소명 = Column(rs, "업소명");
  c.상한가 = Column(rs, "상한가");
  c.저가가산금 = Column(rs, "저가가산금");
  c.급여구분 = Column(rs, "급여구분");
  c.약품구분 = Column(rs, "약품구분");
  c.주성분코드 = Column(rs, "주성분코드");
  c.DUR여부 = Column(rs, "DUR여부");
  c.제한연령 = Column(rs, "제한연령");
  c.연령구분 = Column(rs, "연령구분");
  c.저가약대체 = Column(rs, "저가약대체");
  c.임의조제 = Column(rs, "임의조제");
  c.표준코드 = Column(rs, "표준코드");
  c.차액제외 = Column(rs, "차액제외");
  c.정리명 = Column(rs, "정리명");
  c.청구규격 = Column(rs, "청구규격");
  c.상품코드 = Column(rs, "상품코드");
  c.기준일자2 = Column(rs, "기준일자2");
  c.사용구분 = Column(rs, "사용구분");
  return c;
}

// Keep this list in step with the lookups in Find above.
const std::vector<std::string>& SelectionColumns::Names() {
  static const std::vector<std::string> names = {
      "코드",     "적용시작일", "적용종료일", "약품명",    "규격단위",   "업소명",
      "상한가",   "저가가산금", "급여구분",   "약품구분",  "주성분코드", "DUR여부",
      "제한연령", "연령구분",   "저가약대체", "임의조제",  "표준코드",   "차액제외",
      "정리명",   "청구규격",   "상품코드",   "기준일자2", "사용구분"};
  return names;
}

// Rounds to four decimals, so 1.23456 becomes 12345.6, then 12346, then 1.2346. NULL reads as 0.
double Money(const db::Value& value) { return std::round(value.AsDouble(0) * 10000.0) / 10000.0; }

void PriceRow::Read(const db::Recordset& rs, const SelectionColumns& c,
                    const std::string& notice_date, bool strip_control_characters) {
  const db::Value& start = Field(rs, c.적용시작일);
  AssignText(start, &start_text);
  // Only a NULL start falls back to the notice date; empty non-null text stays empty.
  start_date = start.is_null() ? notice_date : start_text;
  AssignText(rs, c.주성분코드, &ingredient);
  AssignText(rs, c.업소명, &maker);
  // The trimmed maker is taken before NULs are removed, so it keeps any it had.
  AssignTrimmed(maker, &maker_trimmed);
  if (strip_control_characters) std::erase(maker, '\0');
  const db::Value& end = Field(rs, c.적용종료일);
  AssignText(end, &end_date);
  end_is_null = end.is_null();
  upper_price = Money(Field(rs, c.상한가));
  low_price_bonus = Money(Field(rs, c.저가가산금));
  AssignText(rs, c.약품명, &name);
  // Spaces are removed before the route code and the short-name fallback use the name.
  std::erase(name, ' ');
  AssignText(rs, c.약품구분, &drug_class);
  AssignTrimmed(std::string_view(drug_class), &drug_class);
  route = records::RouteCode(name);
  AssignText(rs, c.규격단위, &unit);
  // The cast keeps only the low 16 bits of the integer.
  in_use = static_cast<int16_t>(Field(rs, c.사용구분).AsInt(0));
  // An empty benefit class reads as empty text in both modes.
  AssignText(rs, c.급여구분, &benefit);
  // Stripping removes NUL and CR characters but leaves spaces, while the other mode only trims
  // spaces.
  if (strip_control_characters) {
    std::erase_if(benefit, [](char ch) { return ch == '\0' || ch == '\r'; });
  } else {
    AssignTrimmed(std::string_view(benefit), &benefit);
  }
  AssignText(rs, c.DUR여부, &dur);
  AssignText(rs, c.제한연령, &age_limit);
  AssignText(rs, c.연령구분, &age_class);
  AssignText(rs, c.저가약대체, &substitute);
  AssignText(rs, c.임의조제, &discretionary);
  const db::Value& standard = Field(rs, c.표준코드);
  AssignText(standard, &standard_code);
  standard_is_null = standard.is_null();
  difference_exclusion = static_cast<int16_t>(Field(rs, c.차액제외).AsInt(0));
  const db::Value& short_field = Field(rs, c.정리명);
  // The cleaned name replaces only a NULL 정리명; empty text is kept as it is.
  if (short_field.is_null()) {
    short_name = name;
  } else {
    AssignText(short_field, &short_name);
  }
  claim_size = Field(rs, c.청구규격).AsDouble(0);
  AssignText(rs, c.코드, &agency_code);
  AssignText(rs, c.상품코드, &product_code);
  const db::Value& joined_end = Field(rs, c.기준일자2);
  AssignText(joined_end, &product_end);
  product_end_is_null = joined_end.is_null();
}

db::Status PriceRow::Refusal() const {
  // Jet's "data type mismatch": the value is not one the column can hold.
  constexpr int32_t kBadValue = 3464;
  // A NUL anywhere in the standard code refuses the row; nothing else does.
  if (standard_code.find('\0') == std::string::npos) return db::Status::Ok();
  return db::Status::Error(kBadValue, "표준코드에 NUL 문자가 있어 이 자료를 갱신할 수 없습니다.");
}

}  // namespace update
