/*
 * Test helpers that run a block of SQL one statement at a time and create SQLite databases at
 * Windows paths of a SuiteTree. MakeSqlite relies on RunAll for its setup SQL.
 */
#include "toolkit/toolkit_fixture.h"

#include <gtest/gtest.h>

#include "db/engines.h"

namespace toolkit_test {

void RunAll(db::Database& database, const std::string& sql) {
  size_t start = 0;
  while (start < sql.size()) {
    size_t end = sql.find(';', start);
    if (end == std::string::npos) end = sql.size();
    const std::string statement = sql.substr(start, end - start);
    start = end + 1;
    // Pieces made only of spaces and newlines, such as the text after the last ";", are skipped.
    // The split happens at every ";", so no statement may contain one inside a string.
    if (statement.find_first_not_of(" \n") == std::string::npos) continue;
    db::Status status = database.Execute(statement);
    ASSERT_TRUE(status.ok()) << statement << ": " << status.ToString();
  }
}

std::unique_ptr<db::Database> MakeSqlite(testing_support::SuiteTree& tree,
                                         const std::string& windows_path, const std::string& sql) {
  // An empty file is written first so the Windows path has a host file to open.
  tree.WriteFile(windows_path, "");
  std::unique_ptr<db::Database> database;
  db::Status status = db::OpenSqlite(tree.Host(windows_path), true, &database);
  EXPECT_TRUE(status.ok()) << status.ToString();
  // Setup SQL runs only when opening succeeded; otherwise a null pointer is returned after the
  // failure has been recorded.
  if (database) RunAll(*database, sql);
  return database;
}

}  // namespace toolkit_test
