/*
 * Loads, saves and deletes product rows that live in two tables, 상품 and 사용약품, and keeps the
 * insurance price in line with a use date. RecordSelect runs Select and then FixPriceForUseDate.
 * That step either accepts the stored period or looks up a PricePeriod, and RewritePrice then
 * writes the found period into both tables. Update runs Save (the 상품 row, then SaveInUse for 사용약품,
 * then the history step) inside its own transaction unless 외부트랜잭션 is set, and only an outermost
 * commit writes the gathered claims changes. Failures are shown to the user and reported through
 * the context.
 */
#include "records/product_record.h"

#include <cstdio>
#include <memory>

#include "records/insured_drug_price.h"
#include "records/raw_material_price.h"
#include "records/trim.h"
#include "records/yyyymmdd.h"

namespace records {

namespace {

constexpr char kErrorTitle[] = "오류메세지 ☞ 관리자에게 문의하세요.";
constexpr char kNoPriceText[] =
    "사용일자에 맞는 약가정보가 없습니다. 확인바람니다.\r\n"
    "현재 적용되는 약품은 판매가를 사용합니다.\r\n"
    "최신 약가 정보를 확인후 갱신하여 주세요";
constexpr int32_t kTooFewParameters = 3061;

// *code is set to the first code before the query. An empty table or a null MAX therefore yields
// 0000000001, and a failed query returns with that value already in place.
db::Status NextCode(db::Database& database, const std::string& table, std::string* code) {
  *code = "0000000001";
  std::unique_ptr<db::Recordset> rs;
  db::Status s = database.Query(
      "select MAX(" + database.dialect().Quote("상품코드") + ") as 신규번호 from " + table, &rs);
  if (!s.ok()) return s;
  if (!rs->eof() && !rs->field(0).is_null()) {
    // Val() of the stored text: its leading number.
    *code = cls상품::FormatCode(db::Value(rs->field(0).AsText()).AsInt() + 1);
  }
  return db::Status::Ok();
}

// The column that 검색구분 selects by.
const char* KeyColumn(int32_t search) {
  switch (search) {
    case 1:
      return "연합회코드";
    case 2:
      return "약어";
    case 3:
      return "바코드";
    case 4:
      return "바코드2";
    default:
      return "상품코드";
  }
}

// Puts 상품코드 first. Inserts and updates both build their values in this order.
std::vector<std::string> WithKey(std::vector<std::string> columns) {
  columns.insert(columns.begin(), "상품코드");
  return columns;
}

// The columns 사용약품 takes from the record: those of 상품 without 바코드구분, which an existing
// row keeps.
std::vector<std::string> InUseColumns() {
  // Skips the first entry of WrittenColumns, which relies on the order that list keeps.
  const std::vector<std::string>& all = ProductRow::WrittenColumns();
  return std::vector<std::string>(all.begin() + 1, all.end());
}

}  // namespace

std::string cls상품::FormatCode(long long number) {
  char buffer[32];
  // Pads with zeros to ten digits, so 1234 becomes 0000001234. A longer number prints in full.
  std::snprintf(buffer, sizeof buffer, "%010lld", number);
  return buffer;
}

db::Status cls상품::New코드(db::Database& main_connection, std::string* code) {
  // Passes a quoted but unqualified table name, whereas the caller of New코드_mdb supplies its own
  // qualified name.
  return NextCode(main_connection, main_connection.dialect().Quote("상품"), code);
}

db::Status cls상품::New코드_mdb(db::Database& product_database, const std::string& table,
                                std::string* code) {
  return NextCode(product_database, table, code);
}

bool cls상품::RecordSelect() {
  db::Status s = Select();
  if (s.ok()) return true;
  // A status numbered kTooFewParameters gets one extra message before the usual report.
  if (s.number() == kTooFewParameters) {
    context_.ui.MessageBox("상품갱신1201.EXE 를 실행후 다시 시도해 주십시요", ui::Buttons::kOk,
                           ui::Icon::kInformation, "");
  }
  자료있음 = false;
  작업완료 = false;
  context_.errors.Report("cls상품:RecordSelect", report::Failure::FromStatus(s));
  return false;
}

db::Status cls상품::Select() {
  const char* key = KeyColumn(검색구분);
  // Key values: 검색구분 3 and 4 both compare against the member 바코드, once in the 바코드 column and once
  // in 바코드2.
  const std::string& value = 검색구분 == 1                    ? 연합회코드
                             : 검색구분 == 2                  ? 약어
                             : 검색구분 == 3 || 검색구분 == 4 ? 바코드
                                                              : 상품코드;
  std::string sql = "select * from " + Table(사용약품여부 ? "사용약품" : "상품") + " where " +
                    Quote(key) + " = ?";
  if (검색구분 == 1) sql += " and " + Quote("바코드구분") + " = 0";
  // Of several products with the key, the lowest code, on every store alike.
  sql += " order by " + Quote("상품코드");
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query(sql, {value}, &rs);
  if (!s.ok()) return s;
  // Cleared only after a successful query. After a failed query, RecordSelect clears the flags.
  작업완료 = false;
  // Finding no row is returned as Ok, with the columns back at their defaults and the computed
  // members cleared.
  if (rs->eof()) {
    ClearColumns();
    적용약가 = Currency();
    보험여부 = false;
    자료있음 = false;
    return s;
  }
  LoadColumns(*rs);
  // The recordset is released before FixPriceForUseDate may update the same tables.
  rs.reset();
  이월일자 = Dashed(이월일자);
  // An insurance code of only spaces counts as uninsured here.
  보험여부 = !Trim(연합회코드).empty();
  s = FixPriceForUseDate();
  if (s.ok()) 자료있음 = true;
  return s;
}

db::Status cls상품::FixPriceForUseDate() {
  const int64_t start = db::Value(기준일자1).AsInt(), end = db::Value(기준일자2).AsInt();
  // The stored price stands when there is no insurance code, no use date, or the use date lies
  // within 기준일자1 to 기준일자2, inclusive. For example, start 100 and end 200 keep 약가1 for a use date
  // of 150, while 250 triggers the lookup below.
  if (연합회코드.empty() || 사용일자 == 0 || (start <= 사용일자 && 사용일자 <= end)) {
    기준일자1 = Dashed(기준일자1);
    기준일자2 = Dashed(기준일자2);
    적용약가 = 보험여부 ? 약가1 : 판매가;
    return db::Status::Ok();
  }
  std::unique_ptr<PricePeriod> period;
  // 코드구분 5 reads the raw-material table; any other value reads the agency's table.
  if (코드구분 == 5) {
    period = std::make_unique<clsDBF원료약품>(context_);
  } else {
    period = std::make_unique<cls심평원상품>(context_);
  }
  period->코드 = 연합회코드;
  period->사용일자 = 사용일자;
  period->조건RecordSelect();
  // Having no period for the date is not a failure. The selling price applies and the stored rows
  // stay as they are.
  if (!period->자료있음) {
    NoPriceForUseDate();
    return db::Status::Ok();
  }
  return RewritePrice(*period);
}

// The period found for the use date becomes the product's stored price in both tables.
db::Status cls상품::RewritePrice(const PricePeriod& period) {
  // With 외부트랜잭션, the updates join the caller's transaction, and the caller commits or rolls back.
  const bool own = !외부트랜잭션;
  db::Status s = own ? db().Begin() : db::Status::Ok();
  if (!s.ok()) return s;
  const std::string name = Trim(period.약품명);
  const std::string start = std::to_string(period.적용시작일);
  const std::string end = std::to_string(period.적용종료일);
  // Both tables get the same values. The loop stops at the first failure, and when the transaction
  // is its own, the rollback below also undoes the first table.
  for (const char* table : {"상품", "사용약품"}) {
    if (!s.ok()) break;
    s = db().Execute("UPDATE " + Table(table) + " SET " + Quote("상품명") + " = ?, " +
                         Quote("기준일자1") + " = ?, " + Quote("기준일자2") + " = ?, " +
                         Quote("약가1") + " = ?, " + Quote("급여구분") + " = ? Where " +
                         Quote("상품코드") + " = ?",
                     {name, start, end, period.상한가.ToValue(), period.급여구분, 상품코드});
  }
  if (own) {
    if (s.ok()) {
      s = db().Commit();
    } else {
      db().Rollback();
    }
  }
  if (!s.ok()) return s;
  // The members follow the rewritten row, so that a later Update keeps it.
  상품명 = name;
  급여구분 = period.급여구분;
  기준일자1 = start;
  기준일자2 = end;
  약가1 = period.상한가;
  // 약가2 is cleared in the members only. The UPDATE above leaves the stored 약가2 untouched.
  약가2 = Currency();
  적용약가 = 보험여부 ? 약가1 : 판매가;
  return s;
}

void cls상품::NoPriceForUseDate() {
  if (메세지표시) {
    context_.ui.MessageBox(kNoPriceText, ui::Buttons::kOk, ui::Icon::kInformation, "약가");
  }
  기준일자1 = Dashed(기준일자1);
  기준일자2 = Dashed(기준일자2);
  적용약가 = 판매가;
  보험여부 = false;
}

std::string cls상품::ChangeLines(const db::Recordset& stored) const {
  std::string lines;
  // Adds " [label] : old --> new" for each stored value that differs from the compared text, and
  // skips null stored values. Dates are compared without dashes but shown as the member holds
  // them.
  auto text_line = [&lines, &stored](const char* column, const char* label,
                                     const std::string& compared, const std::string& shown) {
    const db::Value& value = stored.field(column);
    if (!value.is_null() && value.AsText() != compared)
      lines += std::string(" [") + label + "] : " + value.AsText() + " --> " + shown;
  };
  text_line("상품코드", "상품코드", 상품코드, 상품코드);
  text_line("연합회코드", "연합회코드", 연합회코드, 연합회코드);
  const db::Value& price = stored.field("약가1");
  if (!price.is_null() && Currency::FromValue(price) != 약가1) {
    lines += " [약가] : " + Currency::FromValue(price).ToText() + " --> " + 약가1.ToText();
  }
  text_line("급여구분", "급여구분", 급여구분, 급여구분);
  text_line("기준일자1", "기준일자", RemoveDashes(기준일자1), 기준일자1);
  text_line("기준일자2", "기준일자", RemoveDashes(기준일자2), 기준일자2);
  return lines;
}

bool cls상품::Update() {
  const bool own = !외부트랜잭션;
  // Only the outermost commit makes the change durable; the claims file waits for it.
  const bool outermost = own && !db().in_transaction();
  left_out.clear();
  pending_claims.clear();
  db::Status s = own ? db().Begin() : db::Status::Ok();
  // Rollback happens later only when this call began the transaction.
  const bool began = own && s.ok();
  if (s.ok()) s = Save();
  if (s.ok() && began) s = db().Commit();
  if (s.ok()) {
    작업완료 = true;
    if (outermost) WriteCommittedClaims(context_, "cls상품:Update", &pending_claims, &left_out);
    return true;
  }
  // Pending claims are dropped on failure, so no change from a failed save reaches the claims
  // file.
  pending_claims.clear();
  context_.ui.MessageBox("작업에 오류가있으므로 저장할 수 없습니다.", ui::Buttons::kOk,
                         ui::Icon::kCritical, kErrorTitle);
  if (began) db().Rollback();
  작업완료 = false;
  context_.errors.Report("cls상품:Update", report::Failure::FromStatus(s));
  return false;
}

db::Status cls상품::Save() {
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query(
      "select * from " + Table("상품") + " where " + Quote("상품코드") + " = ?", {상품코드}, &rs);
  if (!s.ok()) return s;
  // A 상품코드 with no stored row, empty included, leads to an insert under a newly allocated code.
  const bool found = !rs->eof();
  std::string change_report;
  int16_t kind = 0;
  Currency stored_price;
  std::string stored_benefit;
  if (found) {
    // kind 1 marks a change. A new product keeps kind 0, so its history step leaves the master and
    // the claims file alone.
    change_report = "[변경] , 변동사항" + ChangeLines(*rs);
    kind = 1;
    stored_price = Currency::FromValue(rs->field("약가1"));
    stored_benefit = rs->field("급여구분").AsText();
    rs.reset();
  } else {
    rs.reset();
    change_report = "[추가] , 변동사항";
    // The new code is MAX(상품코드) plus one, read from the same table inside the transaction. For
    // example, a stored maximum of 0000000041 gives 0000000042.
    s = New코드_mdb(db(), Table("상품"), &상품코드);
    if (!s.ok()) return s;
  }
  // An insured product with no end date gets kOpenEnd as its 기준일자2.
  if (!연합회코드.empty() && 기준일자2.empty()) 기준일자2 = kOpenEnd;
  if (Trim(바코드).empty()) 바코드 = 상품코드;

  const std::vector<std::string> columns = WithKey(WrittenColumns());
  std::unique_ptr<db::RowStatement> write;
  // An update binds WrittenColumns by the 상품코드 key, and an insert binds the key plus those
  // columns. Both receive their values in WithKey order.
  s = found ? db::RowStatement::PrepareUpdate(db(), Table("상품"), WrittenColumns(), "상품코드",
                                              &write)
            : db::RowStatement::PrepareInsert(db(), Table("상품"), columns, &write);
  if (s.ok()) s = write->Execute(Values(columns));
  if (s.ok()) s = SaveInUse();
  // History is written only when the price or the benefit differs from the stored row. For a new
  // product, the comparison is against default-constructed values.
  if (!s.ok() || (급여구분 == stored_benefit && 약가1 == stored_price)) return s;
  bool written = false;
  // SaveHistory's status becomes the result; `written` is not looked at here.
  return SaveHistory(상품코드, 연합회코드, 약가1, 급여구분, change_report, 기준일자1, kind,
                     &written);
}

db::Status cls상품::SaveInUse() {
  const std::string table = Table("사용약품");
  std::unique_ptr<db::Recordset> rs;
  db::Status s = db().Query(
      "select " + Quote("상품코드") + " from " + table + " where " + Quote("상품코드") + " = ?",
      {상품코드}, &rs);
  if (!s.ok()) return s;
  const bool found = !rs->eof();
  rs.reset();
  std::unique_ptr<db::RowStatement> write;
  if (found) {
    // An existing 사용약품 row is updated without 바코드구분, so it keeps its own value.
    s = db::RowStatement::PrepareUpdate(db(), table, InUseColumns(), "상품코드", &write);
    return s.ok() ? write->Execute(Values(WithKey(InUseColumns()))) : s;
  }
  std::vector<std::string> columns = WithKey(InUseColumns());
  // A new 사용약품 row gets 바코드구분, placed second after the key and set to 0.
  columns.insert(columns.begin() + 1, "바코드구분");
  db::ColumnValues row = Values(columns);
  db::SetColumn(row, "바코드구분", 0);
  s = db::RowStatement::PrepareInsert(db(), table, columns, &write);
  return s.ok() ? write->Execute(row) : s;
}

bool cls상품::Delete() {
  const bool own = !외부트랜잭션;
  // Follows the same transaction rule as Update. A delete has no history or claims step.
  db::Status s = own ? db().Begin() : db::Status::Ok();
  const bool began = own && s.ok();
  if (s.ok()) {
    s = db().Execute("delete from " + Table("상품") + " where " + Quote("상품코드") + " = ?",
                     {상품코드});
  }
  if (s.ok() && began) s = db().Commit();
  if (s.ok()) {
    작업완료 = true;
    return true;
  }
  context_.ui.MessageBox("삭제작업에 오류가 있습니다.", ui::Buttons::kOk, ui::Icon::kCritical,
                         kErrorTitle);
  if (began) db().Rollback();
  작업완료 = false;
  context_.errors.Report("cls상품:Delete", report::Failure::FromStatus(s));
  return false;
}

}  // namespace records
