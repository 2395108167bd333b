/*
 * Opens a delivered price file, reads eleven columns of the DBF심평원약 table by position, and turns
 * each row into a ListedDrug, keeping only the first row of each non-empty 표준코드.
 */
#include "tools/price_codes.h"

#include <memory>
#include <unordered_set>

#include "db/database.h"
#include "db/engines.h"

namespace tools {
namespace {

// A YYYYMMDD date as eight-digit text; the delivered file keeps it as a number.
std::string DateText(const db::Value& value) {
  // A null date becomes the empty string rather than the text form of a null value.
  if (value.is_null()) return "";
  return value.AsText();
}

}  // namespace

db::Status ReadListedDrugs(const std::string& price_file, std::vector<ListedDrug>* out) {
  std::unique_ptr<db::Database> file;
  db::Status status = db::OpenDeliveredFile(price_file, &file);
  if (!status.ok()) return status;
  std::unique_ptr<db::Recordset> rows;
  status = file->Query(
      "SELECT \"표준코드\", \"코드\", \"약품명\", \"규격단위\", \"업소명\", \"주성분코드\", "
      "\"약품구분\", \"급여구분\", \"적용시작일\", \"적용종료일\", \"상한가\" FROM \"DBF심평원약\"",
      &rows);
  if (!status.ok()) return status;
  std::unordered_set<std::string> seen;
  out->clear();
  for (; !rows->eof(); status = rows->MoveNext()) {
    ListedDrug drug;
    drug.standard_code = rows->field(0).AsText();
    // Rows with an empty code are dropped, and insert().second is false for a code already seen,
    // so later rows of that code are skipped.
    if (drug.standard_code.empty() || !seen.insert(drug.standard_code).second) continue;
    drug.code = rows->field(1).AsText();
    drug.name = rows->field(2).AsText();
    drug.unit = rows->field(3).AsText();
    drug.maker = rows->field(4).AsText();
    drug.ingredient = rows->field(5).AsText();
    drug.drug_class = rows->field(6).AsText();
    drug.benefit_class = rows->field(7).AsText();
    drug.start = DateText(rows->field(8));
    drug.end = DateText(rows->field(9));
    drug.price = rows->field(10).AsDouble();
    out->push_back(std::move(drug));
  }
  // The loop stops only at eof, so status ends as the result of the last MoveNext, or of the query
  // when there are no rows.
  return status;
}

}  // namespace tools
