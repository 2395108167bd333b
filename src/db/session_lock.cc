#include "db/session_lock.h"

#include <cstdint>
#include <memory>

namespace db {

namespace {

// A stable 64-bit key for a PostgreSQL advisory lock (FNV-1a over the name's bytes).
int64_t AdvisoryKey(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<int64_t>(hash);
}

Status QueryFlag(Database& connection, const std::string& sql, const std::vector<Value>& params,
                 bool* acquired) {
  std::unique_ptr<Recordset> rows;
  Status status = connection.Query(sql, params, &rows);
  if (!status.ok()) return status;
  *acquired = !rows->eof() && rows->field(0).AsInt() == 1;
  return Status::Ok();
}

}  // namespace

Status TrySessionLock(Database& connection, const std::string& name, bool* acquired) {
  *acquired = false;
  const std::string engine = connection.dialect().name();
  if (engine == "PostgreSQL") {
    return QueryFlag(connection, "SELECT CASE WHEN pg_try_advisory_lock(?) THEN 1 ELSE 0 END",
                     {Value(AdvisoryKey(name))}, acquired);
  }
  if (engine == "SQL Server") {
    // A result of 0 or 1 grants the lock; a negative one refuses it (-1: held elsewhere).
    return QueryFlag(connection,
                     "SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = ?, "
                     "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; "
                     "SELECT CASE WHEN @r >= 0 THEN 1 ELSE 0 END",
                     {Value(name)}, acquired);
  }
  return Status::Error(3251, engine + " keeps no session locks", engine);
}

}  // namespace db
