#pragma once

// The delivered price rows and the stored products the embedded and the server scenarios start
// from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/column_values.h"
#include "db/database.h"
#include "db/dialects.h"
#include "db/value.h"
#include "records/price_master_columns.h"

namespace update_test {

// One price row in the master's column order, with the fields the tests vary.
struct Price {
  db::Value code = "641900010";
  db::Value start = 20240101, end = 99991231;
  db::Value name = "아세트아미노펜정500mg", unit = "1정", maker = "한빛제약(주)";
  db::Value upper = 50.0, bonus = 0.0;
  db::Value benefit = "1";
  db::Value drug_class = "내복";
  db::Value notice = 20261201;
  db::Value standard = "8806419000108";
  db::Value difference = 0;
  db::Value short_name = db::Value();
  db::Value claim = 1.0;

  std::vector<db::Value> Values() const {
    return {code,    start,      end,   name,        unit,     maker,      upper,      bonus,
            benefit, drug_class, "114", "101301ATB", "",       "",         "N",        "",
            "",      "Y",        "N",   notice,      standard, difference, short_name, claim};
  }
};

// The price master's columns, quoted, in their order.
inline std::string MasterColumns() {
  return db::QuotedList(db::SqliteDialect(), db::NamesOf(records::PriceMasterColumns()));
}

// Inserts `rows` into the price master `table` (quoted here); a failure fails the test.
inline void InsertPrices(db::Database& database, const std::string& table,
                         const std::vector<Price>& rows) {
  std::string marks = "?";
  for (size_t i = 1; i < records::PriceMasterColumns().size(); ++i) marks += ", ?";
  for (const Price& p : rows) {
    db::Status s = database.Execute(
        "INSERT INTO \"" + table + "\" (" + MasterColumns() + ") VALUES (" + marks + ")",
        p.Values());
    ASSERT_TRUE(s.ok()) << s.ToString();
  }
}

// A stored product: its code, standard code, name, 사용구분 and 기준일자2.
struct Product {
  std::string code, standard, name = "옛이름";
  int in_use = 0;
  std::string end = "20231231";
};

}  // namespace update_test
