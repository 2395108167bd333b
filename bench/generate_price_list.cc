/*
 * Builds a reproducible synthetic price-list database. GeneratePriceList draws drugs one at a
 * time, MakeDrug fixes each drug's texts and newest price, MakePeriods splits the drug into
 * consecutive dated periods, and Writer binds each period as one row of the 24-column table.
 * Writer must be used in the order Open, then Add for each row, then Finish: Open begins one
 * transaction and Finish writes the single notice row and commits. One tools::Random runs through
 * all three steps, so the output depends on the seed and on the exact order of draws; adding,
 * removing or reordering a draw changes every later row.
 */
#include "generate_price_list.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/random.h"

namespace bench {
namespace {

// Passed with every error status so the failure names where it came from.
constexpr char kSource[] = "generate_price_list";
// End date of an open-ended period; MakePeriods gives it to about half of the newest periods.
constexpr int kOpenEnd = 99991231;

// The column order and types here must match the 24 bind calls of Writer::Add one for one and the
// 24 placeholders of kInsertSql; the second table gets the single row written by Finish.
constexpr char kCreateSql[] =
    "CREATE TABLE \"DBF심평원약\" (\"코드\" VARCHAR(9), \"적용시작일\" INTEGER, "
    "\"적용종료일\" INTEGER, \"약품명\" VARCHAR(255), \"규격단위\" VARCHAR(50), "
    "\"업소명\" VARCHAR(100), \"상한가\" REAL, \"저가가산금\" REAL, \"급여구분\" VARCHAR(10), "
    "\"약품구분\" VARCHAR(10), \"분류번호\" VARCHAR(10), \"주성분코드\" VARCHAR(20), "
    "\"기타1\" VARCHAR(50), \"기타2\" VARCHAR(50), \"DUR여부\" VARCHAR(10), "
    "\"제한연령\" VARCHAR(20), \"연령구분\" VARCHAR(10), \"저가약대체\" VARCHAR(10), "
    "\"임의조제\" VARCHAR(10), \"고시적용일\" INTEGER, \"표준코드\" VARCHAR(13), "
    "\"차액제외\" SMALLINT, \"정리명\" VARCHAR(255), \"청구규격\" DOUBLE);"
    "CREATE TABLE \"고시적용일\" (\"고시적용일\" VARCHAR(8));";
constexpr char kInsertSql[] =
    "INSERT INTO \"DBF심평원약\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Months counted from year 0, so that period arithmetic stays simple; every period starts on
// the first of a month and ends on the last day of the month before the next one.
int MonthIndex(int yyyymmdd) { return (yyyymmdd / 10000) * 12 + (yyyymmdd / 100 % 100) - 1; }
// Inverse of MonthIndex, landing on the first day: month 24323 is year 2026 (24323 / 12) and month
// 11 + 1, which gives 20261201.
int FirstDay(int month) { return (month / 12) * 10000 + (month % 12 + 1) * 100 + 1; }
// Adds one day to February only in Gregorian leap years: month 24313 gives 20260228, while
// February of 2028 gives 20280229.
int LastDay(int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = month / 12;
  const int m = month % 12;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year * 10000 + (m + 1) * 100 + kDays[m] + (m == 1 && leap ? 1 : 0);
}

// One row's dates in YYYYMMDD: start is the first of a month, end the last day before the next
// period or kOpenEnd, notice the first of the month before start unless it is set to the list's
// notice, and price is rounded to halves.
struct Period {
  int start;
  int end;
  int notice;
  double price;
};

// One drug: its fixed texts, shared by all its periods.
struct Drug {
  std::string code;
  std::string standard_code;
  std::string name;
  std::string short_name;
  std::string unit;
  std::string maker;
  std::string drug_class;
  std::string class_number;
  std::string ingredient;
  // Price of the newest period; MakePeriods derives the older prices from it.
  double price;
};

// The code is number plus 700000000 in nine digits (number 1 gives 700000001), and the standard
// code is 880 followed by number in ten digits, or left empty. Draws are taken in a fixed order:
// stem, dose, unit, maker, class number, ingredient, price.
Drug MakeDrug(int number, bool empty_standard_code, tools::Random* random) {
  static constexpr std::array<const char*, 10> kStems = {
      "아세트아미노펜정",   "이부프로펜정",  "아목시실린캡슐", "세티리진정",
      "오메프라졸캡슐",     "암로디핀정",    "로수바스타틴정", "겐타마이신주사액",
      "포비돈요오드외용액", "소화효소내복액"};
  static constexpr std::array<const char*, 6> kMakers = {
      "한빛제약(주)", "동해바이오", "새봄약품", "푸른약품", "자연한방(주)", "O'Neil Pharma Korea"};
  static constexpr std::array<const char*, 5> kUnits = {"1정", "1캡슐", "2mL/앰플", "100mL/병",
                                                        "10mL/포"};
  Drug drug;
  char text[32];
  std::snprintf(text, sizeof text, "%09d", 700000000 + number);
  drug.code = text;
  if (!empty_standard_code) {
    std::snprintf(text, sizeof text, "880%010d", number);
    drug.standard_code = text;
  }
  const std::string stem = kStems[random->Below(kStems.size())];
  const std::string dose = std::to_string(5 * (1 + random->Below(200))) + "mg";
  drug.name = stem + " " + dose;
  drug.short_name = stem + dose;
  drug.unit = kUnits[random->Below(kUnits.size())];
  drug.maker = kMakers[random->Below(kMakers.size())];
  // The class follows the stem text, so only the injection and external-use stems get 주사 and 외용,
  // and every other stem gets 내복.
  drug.drug_class = stem.find("주사") != std::string::npos   ? "주사"
                    : stem.find("외용") != std::string::npos ? "외용"
                                                             : "내복";
  drug.class_number = std::to_string(100 + random->Below(800));
  std::snprintf(text, sizeof text, "%06dATB", random->Below(1000000));
  drug.ingredient = text;
  // Prices move in steps of 0.5 from 10 upward.
  drug.price = random->Below(50000) / 2.0 + 10;
  return drug;
}

// One to five consecutive periods ending at or before the notice; a new-notice drug's last period
// starts on the notice date and was published by it. Prices fall a little from period to period.
std::vector<Period> MakePeriods(int count, bool new_notice, int notice, double newest_price,
                                tools::Random* random) {
  const int notice_month = MonthIndex(notice);
  std::vector<int> starts(count);
  // The newest start is the notice month itself for a new-notice drug, otherwise at least one
  // month earlier; count must be at least 1, which the caller's loop guarantees.
  starts[count - 1] = new_notice ? notice_month : notice_month - 1 - random->Below(84);
  // Each earlier period starts at least 3 months before the next one, so no closed period is
  // shorter than three months.
  for (int i = count - 2; i >= 0; --i) starts[i] = starts[i + 1] - 3 - random->Below(22);
  std::vector<Period> periods(count);
  for (int i = 0; i < count; ++i) {
    periods[i].start = FirstDay(starts[i]);
    // Notice is the first of the month before start: a start of 20261201 gives a notice of
    // 20261101.
    periods[i].notice = FirstDay(starts[i] - 1);
    // Periods before the last close on the last day of the month before the next start; the last
    // period gets its end below.
    periods[i].end = i + 1 < count ? LastDay(starts[i + 1] - 1) : 0;
    // Each step back adds 3 % of the newest price, then rounds to halves: a newest price of 100
    // over three periods gives 106, 103 and 100.
    periods[i].price =
        std::round(newest_price * (1 + 0.03 * (count - 1 - i)) * 2) / 2;  // older: dearer
  }
  Period& last = periods.back();
  // Half of the newest periods stay open; the rest end on the last day of a month 12 to 47 months
  // after their start.
  last.end = random->Chance(0.5) ? kOpenEnd : LastDay(starts[count - 1] + 11 + random->Below(36));
  // Only here can a period's notice equal the list's notice, which is what GeneratePriceList
  // counts as a new-notice row.
  if (new_notice) last.notice = notice;
  return periods;
}

// Owns the connection and the prepared row insert. The destructor releases both whether or not
// Finish ran, and a transaction left uncommitted is not kept.
class Writer {
 public:
  ~Writer() {
    sqlite3_finalize(insert_);
    sqlite3_close_v2(db_);
  }

  // Deletes any existing file first, ignoring a missing one, so each run writes a new database.
  // Journaling and syncing are turned off and one transaction is begun here, which Finish commits;
  // every row goes into that transaction.
  db::Status Open(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return Error();
    if (sqlite3_exec(db_, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kCreateSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertSql, -1, &insert_, nullptr) != SQLITE_OK) {
      return Error();
    }
    return db::Status::Ok();
  }

  // Binds the 24 columns in table order. Each helper pre-increments column_, so resetting it to 0
  // makes the first bind go to parameter 1. An empty standard code is bound as empty text, not as
  // NULL.
  db::Status Add(const Drug& drug, const Period& period, tools::Random* random) {
    column_ = 0;
    Text(drug.code);
    Int(period.start);
    Int(period.end);
    MaybeText(drug.name, random);
    Text(drug.unit);
    MaybeText(drug.maker, random);
    Real(period.price);
    Real(random->Chance(0.1) ? 2.5 : 0);
    Text("1");
    Text(drug.drug_class);
    Text(drug.class_number);
    Text(drug.ingredient);
    MaybeText("", random);  // 기타1
    MaybeText("", random);  // 기타2
    Text(random->Chance(0.2) ? "Y" : "N");
    MaybeText("", random);  // 제한연령
    MaybeText("", random);  // 연령구분
    Text(random->Chance(0.3) ? "Y" : "N");
    Text("N");
    Int(period.notice);
    Text(drug.standard_code);
    Int(random->Chance(0.05) ? 1 : 0);
    MaybeText(drug.short_name, random);
    Real(1);
    // Resetting after each step lets the same prepared statement take the next row; every
    // parameter is bound again for each row.
    const int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    return rc == SQLITE_DONE ? db::Status::Ok() : Error();
  }

  // Writes the notice as text in its own statement, which is prepared and finalized here, then
  // commits the transaction begun by Open; on any failure nothing is committed.
  db::Status Finish(int notice) {
    sqlite3_stmt* insert = nullptr;
    const std::string text = std::to_string(notice);
    int rc = sqlite3_prepare_v2(db_, "INSERT INTO \"고시적용일\" VALUES (?)", -1, &insert, nullptr);
    if (rc == SQLITE_OK) {
      // SQLITE_TRANSIENT makes SQLite copy the text, so the local string need not outlive the
      // bind.
      sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    if (rc != SQLITE_DONE) return Error();
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? db::Status::Ok()
                                                                               : Error();
  }

 private:
  // Reads the connection's most recent error, so it must come right after the call that failed.
  db::Status Error() const {
    return db::Status::Error(sqlite3_errcode(db_), sqlite3_errmsg(db_), kSource);
  }
  void Text(const std::string& text) {
    sqlite3_bind_text(insert_, ++column_, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  // About 3 % of the name, company and other text fields are NULL.
  void MaybeText(const std::string& text, tools::Random* random) {
    if (random->Chance(0.03)) {
      sqlite3_bind_null(insert_, ++column_);
    } else {
      Text(text);
    }
  }
  void Int(int value) { sqlite3_bind_int(insert_, ++column_, value); }
  void Real(double value) { sqlite3_bind_double(insert_, ++column_, value); }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  // Index of the last parameter bound for the current row.
  int column_ = 0;
};

}  // namespace

// The summary is counted as rows are written, so after a failure it describes only the rows
// inserted before it. A failed Open skips the loop and returns its error.
db::Status GeneratePriceList(const std::string& path, const PriceListOptions& options,
                             PriceListSummary* summary) {
  *summary = PriceListSummary();
  Writer writer;
  db::Status status = writer.Open(path);
  tools::Random random(options.seed);
  while (status.ok() && summary->rows < options.rows) {
    // Groups hold one to five periods, clipped so the total never passes options.rows: with 2 rows
    // left, a drawn group of 4 becomes 2.
    const int count = std::min(1 + random.Below(5), options.rows - summary->rows);
    const bool empty_code = random.Chance(0.01);
    const bool new_notice = random.Chance(options.new_notice_share);
    // codes is incremented first, so drug numbers start at 1.
    const Drug drug = MakeDrug(++summary->codes, empty_code, &random);
    for (const Period& period :
         MakePeriods(count, new_notice, options.notice, drug.price, &random)) {
      status = writer.Add(drug, period, &random);
      // Leaves the group; the outer loop then stops on the same status.
      if (!status.ok()) break;
      ++summary->rows;
      if (period.notice == options.notice) ++summary->new_notice_rows;
      // Counts rows, not groups, of drugs without a standard code.
      if (empty_code) ++summary->empty_codes;
    }
  }
  // Only a run that wrote every row commits.
  if (status.ok()) status = writer.Finish(options.notice);
  return status;
}

}  // namespace bench
