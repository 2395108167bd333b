// Times ways of moving rows of the price master's shape into a PostgreSQL work table through
// ODBC, the driver the server mode uses:
//   arrays  one array literal per column per statement, unnest()ed (db::BulkLoader)
//   json    one JSON array of objects per statement, json_populate_recordset() (the former way)
//   values  multi-row INSERT ... VALUES with up to 30,000 bound parameters per statement
//   rows    one prepared INSERT per row in one transaction (timed on a tenth, scaled)
//
//   TX_PG_CONNECTION=... odbc_load_speed [rows]        (scripts/with-postgres.sh sets it)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/bulk_loader.h"
#include "db/engines.h"

namespace {

// Column names in the order Row fills them and the work table declares them; LoadJson also uses
// them as object keys.
const std::vector<std::string> kColumns = {
    "코드",       "적용시작일", "적용종료일", "약품명",   "규격단위", "업소명", "상한가",
    "저가가산금", "급여구분",   "표준코드",   "차액제외", "청구규격", "순번"};

// Built from i alone, so every way loads the same rows: codes repeat every 90000 rows, names carry
// double quotes to exercise escaping, and every 50th row has NULL 차액제외.
std::vector<db::Value> Row(int64_t i) {
  return {db::Value(std::to_string(640000000 + i % 90000)),
          db::Value(int64_t{20260101 + (i % 5) * 100}),
          db::Value(int64_t{99991231}),
          db::Value("세파클러캡슐" + std::to_string(i % 997) + "mg \"정\""),
          db::Value("1캡슐"),
          db::Value("(주)한국제약 " + std::to_string(i % 300)),
          db::Value(312.5 + static_cast<double>(i % 1000)),
          db::Value(0),
          db::Value("1"),
          db::Value("88060" + std::to_string(10000000 + i / 3)),
          i % 50 == 0 ? db::Value() : db::Value(0),
          db::Value(1.0),
          db::Value(i)};
}

// Writes text as a JSON string, putting a backslash before each double quote and each backslash:
// 캡슐 "정" becomes "캡슐 \"정\"".
void AppendJsonText(const std::string& text, std::string* out) {
  out->push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// Builds one JSON array of row objects and sends it once it reaches 2097152 bytes (2u << 20), then
// sends the remainder at the end; json_populate_recordset matches the keys to the work table's
// column names.
db::Status LoadJson(db::Database& db, const std::string& table, int64_t rows) {
  std::string json;
  char number[32];
  auto flush = [&]() {
    // The array stays open while rows are added, and the closing bracket is added only in the
    // statement text; clearing afterwards lets the next row start a new array with "[{".
    db::Status s = db.Execute(
        "INSERT INTO " + table + " SELECT * FROM json_populate_recordset(NULL::" + table + ", ?)",
        {json + "]"});
    json.clear();
    return s;
  };
  for (int64_t i = 0; i < rows; ++i) {
    std::vector<db::Value> row = Row(i);
    json += json.empty() ? "[{" : ",{";
    for (size_t c = 0; c < kColumns.size(); ++c) {
      if (c > 0) json.push_back(',');
      AppendJsonText(kColumns[c], &json);
      json.push_back(':');
      const db::Value& v = row[c];
      if (v.is_null()) {
        json += "null";
      } else if (v.is_text()) {
        AppendJsonText(*v.if_text(), &json);
      } else if (v.is_int()) {
        json += std::to_string(v.AsInt());
      } else {
        // %.17g keeps every significant digit of a double.
        std::snprintf(number, sizeof number, "%.17g", v.AsDouble());
        json += number;
      }
    }
    json.push_back('}');
    if (json.size() >= (2u << 20)) {
      db::Status s = flush();
      if (!s.ok()) return s;
    }
  }
  return json.empty() ? db::Status::Ok() : flush();
}

// Leaves batching to db::BulkLoader; Flush sends the rows still held after the last Add.
db::Status LoadArrays(db::Database& db, const std::string& table, int64_t rows) {
  db::BulkLoader loader(db, table, kColumns);
  for (int64_t i = 0; i < rows; ++i) {
    db::Status s = loader.Add(Row(i));
    if (!s.ok()) return s;
  }
  return loader.Flush();
}

db::Status LoadValues(db::Database& db, const std::string& table, int64_t rows) {
  // 13 columns give 2307 rows per statement, which is 29991 parameters, just under 30,000.
  const int per_statement = 30000 / static_cast<int>(kColumns.size());
  std::string one = "(?";
  for (size_t c = 1; c < kColumns.size(); ++c) one += ", ?";
  one += ")";
  // The last statement carries the remainder: 5000 rows make statements of 2307, 2307 and 386
  // rows.
  for (int64_t first = 0; first < rows; first += per_statement) {
    std::vector<db::Value> values;
    std::string sql = "INSERT INTO " + table + " VALUES ";
    for (int64_t i = first; i < std::min<int64_t>(rows, first + per_statement); ++i) {
      sql += (i == first ? "" : ", ") + one;
      for (db::Value& v : Row(i)) values.push_back(std::move(v));
    }
    db::Status s = db.Execute(sql, values);
    if (!s.ok()) return s;
  }
  return db::Status::Ok();
}

// One Execute of a single prepared statement per row; main runs it inside the same transaction as
// the other ways.
db::Status LoadRows(db::Database& db, const std::string& table, int64_t rows) {
  std::string sql = "INSERT INTO " + table + " VALUES (?";
  for (size_t c = 1; c < kColumns.size(); ++c) sql += ", ?";
  std::unique_ptr<db::Statement> insert;
  db::Status s = db.Prepare(sql + ")", &insert);
  // Stops at the first failing row and returns its status; a failed Prepare skips the loop.
  for (int64_t i = 0; s.ok() && i < rows; ++i) s = insert->Execute(Row(i));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // 64 is returned when the connection string is missing.
  const char* connection = std::getenv("TX_PG_CONNECTION");
  if (connection == nullptr) {
    std::fprintf(stderr, "TX_PG_CONNECTION is not set\n");
    return 64;
  }
  // Defaults to 200000 rows.
  const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 200000;
  std::unique_ptr<db::Database> db;
  db::Status s = db::OpenOdbc(connection, &db);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.ToString().c_str());
    return 1;
  }
  const std::string table = "\"적재시험\"";
  struct Way {
    const char* name;
    std::function<db::Status(int64_t)> load;
    int64_t rows;
  };
  // The rows way is timed on only a tenth of the rows; the per-rows column scales it back up.
  const std::vector<Way> ways = {
      {"arrays", [&](int64_t n) { return LoadArrays(*db, table, n); }, rows},
      {"json", [&](int64_t n) { return LoadJson(*db, table, n); }, rows},
      {"values", [&](int64_t n) { return LoadValues(*db, table, n); }, rows},
      {"rows", [&](int64_t n) { return LoadRows(*db, table, n); }, rows / 10},
  };
  std::printf(
      "| way | rows timed | seconds | seconds per %lld rows | rows/s "
      "|\n|---|---:|---:|---:|---:|\n",
      static_cast<long long>(rows));
  for (const Way& way : ways) {
    // Each way starts from a new, empty temporary table, so earlier loads do not affect later
    // timings.
    db->Execute("DROP TABLE IF EXISTS " + table);
    s = db->Execute("CREATE TEMP TABLE " + table +
                    " (\"코드\" varchar(9), \"적용시작일\" integer, \"적용종료일\" integer, "
                    "\"약품명\" varchar(255), \"규격단위\" varchar(50), \"업소명\" varchar(100), "
                    "\"상한가\" numeric(19,4), \"저가가산금\" numeric(19,4), \"급여구분\" "
                    "varchar(10), \"표준코드\" varchar(13), \"차액제외\" smallint, \"청구규격\" "
                    "double precision, \"순번\" bigint)");
    if (s.ok()) s = db->Begin();
    // The clock covers the load and the commit, but not the table creation or Begin.
    const auto start = std::chrono::steady_clock::now();
    if (s.ok()) s = way.load(way.rows);
    if (s.ok()) s = db->Commit();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!s.ok()) {
      std::fprintf(stderr, "%s: %s\n", way.name, s.ToString().c_str());
      return 1;
    }
    // Scaling example: the rows way timed in 3 s on 20000 of 200000 rows reports 30 s per 200000
    // rows.
    std::printf("| %s | %lld | %.3f | %.3f | %.0f |\n", way.name, static_cast<long long>(way.rows),
                seconds, seconds * static_cast<double>(rows) / static_cast<double>(way.rows),
                static_cast<double>(way.rows) / seconds);
  }
  return 0;
}
