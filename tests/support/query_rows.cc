/*
 * Runs one query and turns each row into a single tab-joined line, so tests can compare result
 * sets as plain strings.
 */
#include "support/query_rows.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

std::vector<std::string> QueryRows(db::Database& database, const std::string& sql) {
  std::unique_ptr<db::Recordset> rs;
  db::Status s = database.Query(sql, &rs);
  EXPECT_TRUE(s.ok()) << s.ToString();
  std::vector<std::string> out;
  // The loop runs only if the query succeeded. On failure, EXPECT_TRUE records it and the result
  // is empty, without touching rs.
  for (; s.ok() && !rs->eof(); rs->MoveNext()) {
    std::string line;
    for (int i = 0; i < rs->column_count(); ++i) {
      if (i > 0) line += '\t';
      line += rs->field(i).is_null() ? "NULL" : rs->field(i).AsText();
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace testing_support
