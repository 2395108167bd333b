#pragma once

#include <string>

#include "db/status.h"

namespace db {

// The errors every engine reports with the Jet numbers and texts the program tests for.
constexpr char kNotADatabaseText[] = "Unrecognized database format '";
constexpr char kTableNotFoundText[] =
    "The Microsoft Jet database engine cannot find the input table or query '";

// The Jet number of a message made by the functions below (they travel through SQLite's virtual
// table callbacks as text), or 0.
inline int32_t JetNumberOfMessage(const std::string& message) {
  if (message.rfind(kNotADatabaseText, 0) == 0) return Status::kNotADatabase;
  if (message.rfind(kTableNotFoundText, 0) == 0) return Status::kTableNotFound;
  return 0;
}

inline Status NotADatabaseError(const std::string& path, const std::string& source) {
  return Status::Error(Status::kNotADatabase, kNotADatabaseText + path + "'.", source);
}

inline Status TableNotFoundError(const std::string& table, const std::string& source) {
  return Status::Error(
      Status::kTableNotFound,
      kTableNotFoundText + table + "'. Make sure it exists and that its name is spelled correctly.",
      source);
}

inline Status FileNotFoundError(const std::string& path, const std::string& source) {
  return Status::Error(Status::kFileNotFound, "Could not find file '" + path + "'.", source);
}

inline Status OutOfMemoryError(const std::string& what, const std::string& source) {
  return Status::Error(Status::kOutOfMemory, what + ": Out of memory.", source);
}

inline Status NoTransactionError(const std::string& source) {
  return Status::Error(Status::kNoTransaction,
                       "You tried to commit or rollback a transaction without first beginning a "
                       "transaction.",
                       source);
}

}  // namespace db
