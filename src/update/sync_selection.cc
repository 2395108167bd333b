#include "update/sync_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "db/buffered_rows.h"
#include "update/price_row.h"
#include "update/run_common.h"

namespace update {

namespace {

constexpr int kChunkRows = 1000;
// The columns of the selection that come from the joined product, as it was before the run.
constexpr std::string_view kJoinedProductColumns[] = {"상품코드", "기준일자2", "사용구분"};
// The master's column of the condition of a run that is not a full update.
constexpr char kNoticeColumn[] = "고시적용일";

bool IsJoinedProductColumn(std::string_view name) {
  return std::find(std::begin(kJoinedProductColumns), std::end(kJoinedProductColumns), name) !=
         std::end(kJoinedProductColumns);
}

}  // namespace

std::vector<std::string> SyncSelection::MasterColumns() {
  std::vector<std::string> columns;
  for (const std::string& name : SelectionColumns::Names()) {
    if (!IsJoinedProductColumn(name)) columns.push_back(name);
  }
  columns.push_back(kNoticeColumn);
  return columns;
}

db::Value NoticeAsNumber(const std::string& notice_date) {
  if (notice_date.find_first_of("0123456789") == std::string::npos) return db::Value();
  return db::Value(static_cast<int64_t>(std::atoll(notice_date.c_str())));
}

SyncSelection::SyncSelection(db::Database& database, std::string master, std::string products,
                             bool all_rows, double previous_notice_date,
                             const std::string& notice_date, SelectionReader reader)
    : database_(database),
      reader_(reader),
      master_(std::move(master)),
      products_(std::move(products)),
      all_rows_(all_rows),
      previous_(previous_notice_date),
      notice_(notice_date) {
  table_ = database_.dialect().WorkTable("갱신선택");
  joined_ = products_;
}

SyncSelection::~SyncSelection() {
  if (making_.valid()) making_.wait();
  chunk_.reset();
  ahead_.reset();
  if (table_db_ == nullptr) return;
  const db::Dialect& d = table_db_->dialect();
  if (d.drops_work_tables()) table_db_->Execute(d.DropWorkTable(table_));
}

std::string SyncSelection::Order() const {
  const db::Dialect& d = database_.dialect();
  std::string order =
      d.Descending("심." + d.Quote("표준코드")) + ", " + d.Ascending("심." + d.Quote("적용시작일"));
  if (d.has_stored_order()) {
    order += ", " + d.StoredOrderKey("심") + ", " + d.Ascending(d.StoredOrderKey("상"));
  }
  return order;
}

// Only the columns the loop reads: every other one would be sorted and copied for nothing.
std::string SyncSelection::Columns() const {
  const db::Dialect& d = database_.dialect();
  std::string columns;
  for (const std::string& name : SelectionColumns::Names()) {
    columns += (columns.empty() ? "" : ", ") +
               std::string(IsJoinedProductColumn(name) ? "상." : "심.") + d.Quote(name);
  }
  return columns;
}

std::string SyncSelection::From(std::vector<db::Value>* params) const {
  const db::Dialect& d = database_.dialect();
  std::string from = " From " + master_ + " as 심 Left Join " + joined_ + " as 상 on 심." +
                     d.Quote("표준코드") + " = 상." + d.Quote("표준코드");
  params->clear();
  if (!all_rows_) {
    from += " where 심." + d.Quote(kNoticeColumn) + " > ? Or 심." + d.Quote(kNoticeColumn) + " = ?";
    *params = {db::Value(static_cast<int64_t>(std::llround(previous_))), NoticeAsNumber(notice_)};
  }
  return from;
}

void SyncSelection::StartMaking() {
  if (reader_.connection == nullptr) return;
  if (reader_.kind == SelectionReader::Kind::kSecond) {
    making_ = std::async(std::launch::async, [this] { return MakeTable(*reader_.connection); });
    return;
  }
  std::vector<db::Value> params;
  const std::string from = From(&params);
  ahead_ = std::make_unique<db::RowsAhead>(*reader_.connection,
                                           "SELECT " + Columns() + from + " ORDER BY " + Order(),
                                           params, kChunkRows);
}

void SyncSelection::StartMakingFromCopy() {
  db::Database& on = *reader_.connection;
  const std::string copy = on.dialect().WorkTable("갱신상품사본");
  copied_ = copying_.get_future().share();
  making_ = std::async(std::launch::async, [this, &on, copy] {
    db::Status s = CopyProducts(on, copy);
    if (s.ok()) joined_ = copy;
    copying_.set_value(s);
    return s.ok() ? MakeTable(on) : s;
  });
}

db::Status SyncSelection::CopyProducts(db::Database& on, const std::string& copy) {
  const db::Dialect& d = on.dialect();
  std::string columns = d.Quote("표준코드");
  for (std::string_view name : kJoinedProductColumns) columns += ", " + d.Quote(std::string(name));
  // Copied in stored order, the copy's own order keeps the ties of the selection as they were.
  on.Execute("DROP TABLE IF EXISTS " + copy);
  return on.Execute(
      d.CreateWorkTable(copy, "SELECT " + columns + " FROM " + products_ + " AS p",
                        d.has_stored_order() ? d.Ascending(d.StoredOrderKey("p")) : ""));
}

std::string SyncSelection::LastingRows(const LastingWrites& lasting,
                                       std::vector<db::Value>* params) const {
  const db::Dialect& d = database_.dialect();
  const std::string sequence = d.Quote("순번");
  // The last row of the selection is kept too: its 순번 is the selection's count.
  const std::string rows = "SELECT " + Columns() + ", row_number() OVER w AS " + sequence +
                           ", lag(심." + d.Quote("표준코드") + ") OVER w AS " +
                           d.Quote("앞표준코드") + ", lead(1) OVER w IS NULL AS " +
                           d.Quote("마지막") + From(params) + " WINDOW w AS (ORDER BY " + Order() +
                           ")";
  // The rows of one product are the peers of its standard code and 상품코드: the rows arrive
  // ordered by the standard code, so the window only sorts within each code.
  const std::string peers = "(ORDER BY " + d.Descending(d.Quote("표준코드")) + ", COALESCE(" +
                            d.Quote("상품코드") +
                            ", '') RANGE BETWEEN CURRENT ROW AND CURRENT ROW)";
  auto last = [&](const std::string& condition, const char* name) {
    return "MAX(CASE WHEN " + condition + " THEN " + sequence + " END) OVER " + peers + " AS " +
           d.Quote(name);
  };
  const std::string marked = "SELECT s.*, (" + lasting.adds + ") AS " + d.Quote("추가") + ", " +
                             last(lasting.product_written, "상품끝") + ", " +
                             last(lasting.in_use_written, "사용끝") + " FROM (" + rows +
                             ") AS s CROSS JOIN (SELECT CAST(? AS TEXT) AS " + d.Quote("고시일") +
                             ") AS 기준";
  params->emplace_back(notice_);
  return "SELECT * FROM (" + marked + ") AS t WHERE " + d.Quote("추가") + " OR " + sequence +
         " = " + d.Quote("상품끝") + " OR " + sequence + " = " + d.Quote("사용끝") + " OR " +
         d.Quote("마지막");
}

db::Status SyncSelection::StoreLastingRows(const LastingWrites& lasting) {
  const db::Dialect& d = database_.dialect();
  std::vector<db::Value> params;
  database_.Execute("DROP TABLE IF EXISTS " + table_);
  db::Status s =
      database_.Execute(d.CreateWorkTable(table_, LastingRows(lasting, &params)), params);
  if (!s.ok()) return s;
  table_db_ = &database_;
  return Count(database_, "SELECT MAX(" + d.Quote("순번") + ") FROM " + table_, {});
}

db::Status SyncSelection::Open() {
  if (reader_.connection != nullptr && reader_.kind == SelectionReader::Kind::kSnapshot) {
    if (!ahead_) StartMaking();
    // Counted on the other connection while the reader's rows are sorted. The count only shows the
    // progress: the rows end where the reader's rows end.
    std::vector<db::Value> params;
    const std::string from = From(&params);
    return Count(database_, "SELECT COUNT(*)" + from, params);
  }
  if (reader_.connection == nullptr) return MakeTable(database_);
  db::Status s = making_.valid() ? making_.get() : MakeTable(*reader_.connection);
  if (s.ok()) ReadAhead();
  return s;
}

db::Status SyncSelection::MakeTable(db::Database& on) {
  db::Status s = CreateTable(on);
  if (!s.ok()) return s;
  // Numbered from 1 in insert order, the table's last number is its count: COUNT(*) would read it
  // all.
  const db::Dialect& d = on.dialect();
  return Count(on,
               d.numbers_inserts() ? "SELECT MAX(" + d.InsertNumber() + ") FROM " + table_
                                   : "SELECT COUNT(*) FROM " + table_,
               {});
}

db::Status SyncSelection::Count(db::Database& on, const std::string& sql,
                                const std::vector<db::Value>& params) {
  std::unique_ptr<db::Recordset> count;
  db::Status s = on.Query(sql, params, &count);
  if (s.ok()) total_ = count->eof() ? 0 : count->field(0).AsInt();
  return s;
}

db::Status SyncSelection::CreateTable(db::Database& on) {
  const db::Dialect& d = on.dialect();
  std::string columns = Columns();
  // Where the engine numbers the inserts, sorting once for the insert numbers the rows: a window
  // function would sort the whole selection a second time.
  const bool numbered_by_insert = d.numbers_inserts();
  if (!numbered_by_insert) {
    columns = "row_number() over (order by " + Order() + ") as " + d.Quote("순번") + ", " + columns;
  }
  std::vector<db::Value> params;
  const std::string from = From(&params);
  // row_number() hands out the numbers in the order of the rows it reads them from, so the table
  // is stored by 순번 without a second sort.
  std::string create =
      d.CreateWorkTable(table_, "SELECT " + columns + from, numbered_by_insert ? Order() : "");
  on.Execute("DROP TABLE IF EXISTS " + table_);
  db::Status s = on.Execute(create, params);
  if (!s.ok()) return s;
  table_db_ = &on;
  if (numbered_by_insert) return s;
  return on.Execute("CREATE INDEX " + d.Quote("갱신선택_순번") + " ON " + table_ + " (" +
                    d.Quote("순번") + ")");
}

std::string SyncSelection::ReadBack(int limit) const {
  const db::Dialect& d = table_db_->dialect();
  // Where the table was filled in the selection's order, its insert number is the row's 순번.
  const bool by_insert = d.numbers_inserts();
  const std::string key = by_insert ? d.InsertNumber() : d.Quote("순번");
  return "SELECT " + (limit > 0 ? d.TopPrefix(limit) : "") +
         (by_insert ? key + " AS " + d.Quote("순번") + ", " : "") + "* FROM " + table_ + " WHERE " +
         key + " > ? ORDER BY " + key + (limit > 0 ? d.LimitSuffix(limit) : "");
}

void SyncSelection::ReadAhead() {
  ahead_.reset();  // the reading before must have left the connection before the next starts
  ahead_ = std::make_unique<db::RowsAhead>(
      *table_db_, ReadBack(0), std::vector<db::Value>{db::Value(last_read_)}, kChunkRows);
}

db::Status SyncSelection::FetchChunk() {
  chunk_.reset();
  if (ahead_) {
    std::unique_ptr<db::BufferedRows> chunk;
    db::Status s = ahead_->Next(&chunk);
    if (!s.ok()) return s;
    if (chunk) sequence_column_ = chunk->column_index("순번");
    chunk_ = std::move(chunk);
    return db::Status::Ok();
  }
  std::unique_ptr<db::Recordset> cursor;
  db::Status s = database_.Query(ReadBack(kChunkRows), {db::Value(last_read_)}, &cursor);
  if (!s.ok()) return s;
  // The loop commits its batches while it works through the chunk: the chunk is held in memory,
  // and no cursor stays open across a commit.
  auto chunk = std::make_unique<db::BufferedRows>(*cursor, kChunkRows);
  if (!chunk->status().ok()) return chunk->status();
  sequence_column_ = chunk->column_index("순번");
  chunk_ = std::move(chunk);
  return db::Status::Ok();
}

db::Status SyncSelection::Rewind(int64_t sequence) {
  if (ahead_ && table_db_ == nullptr) {
    return db::Status::Error(0, "The selection read ahead cannot go back to an earlier row.");
  }
  chunk_.reset();
  last_read_ = sequence - 1;
  started_ = false;
  if (ahead_) ReadAhead();
  return db::Status::Ok();
}

db::Status SyncSelection::Next(bool* has_row) {
  *has_row = false;
  if (!started_) {
    started_ = true;
    db::Status s = FetchChunk();
    if (!s.ok()) return s;
  } else if (chunk_) {
    db::Status s = chunk_->MoveNext();
    if (!s.ok()) return s;
    if (chunk_->eof() && (ahead_ || last_read_ < total_)) {
      s = FetchChunk();
      if (!s.ok()) return s;
    }
  }
  if (!chunk_ || chunk_->eof()) {
    chunk_.reset();  // the last chunk's rows are not kept through the rest of the run
    return db::Status::Ok();
  }
  last_read_ = sequence_column_ < 0 ? last_read_ + 1 : chunk_->field(sequence_column_).AsInt();
  *has_row = true;
  return db::Status::Ok();
}

}  // namespace update
