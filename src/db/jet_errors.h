#pragma once

#include <string>

#include "db/status.h"

namespace db {

// The errors every engine reports with the Jet numbers and texts the program tests for.
inline Status NotADatabaseError(const std::string& path, const std::string& source) {
  return Status::Error(Status::kNotADatabase, "Unrecognized database format '" + path + "'.",
                       source);
}

inline Status TableNotFoundError(const std::string& table, const std::string& source) {
  return Status::Error(Status::kTableNotFound,
                       "The Microsoft Jet database engine cannot find the input table or query '" +
                           table + "'. Make sure it exists and that its name is spelled correctly.",
                       source);
}

inline Status FileNotFoundError(const std::string& path, const std::string& source) {
  return Status::Error(Status::kFileNotFound, "Could not find file '" + path + "'.", source);
}

inline Status NoTransactionError(const std::string& source) {
  return Status::Error(Status::kNoTransaction,
                       "You tried to commit or rollback a transaction without first beginning a "
                       "transaction.",
                       source);
}

}  // namespace db
