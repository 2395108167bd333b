#pragma once

#include <string>
#include <vector>

#include "db/status.h"
#include "records/currency.h"
#include "records/record_context.h"

namespace records {

// A price change of one row of the claims file 심평원약.dbf (the row of 코드 and 적용시작일). The
// file lies outside the database's transaction, so a change is only looked up while the
// transaction is open and written once it has committed: a failed commit never leaves the file
// with a price the database does not have.
struct ClaimsChange {
  std::string code;
  int start = 0;
  Currency price;
  std::string benefit;
};

// Whether the claims file at `host_path` holds the row of `code` and `start`; the file is opened
// for writing, so a file that cannot take the change fails here, before anything is committed.
db::Status FindClaimsRow(const std::string& host_path, const std::string& code, int start,
                         bool* found);

// Writes the changes into the claims file and flushes it. The first failure is returned; the rows
// before it are written.
db::Status WriteClaimsRows(const std::string& host_path, const std::vector<ClaimsChange>& changes);

// Writes the changes a committed save left pending into the context's claims file and empties
// `pending`. A failure is recorded in Error.LOG under `tag` and told in a line of `left_out`.
void WriteCommittedClaims(const RecordContext& context, const std::string& tag,
                          std::vector<ClaimsChange>* pending, std::vector<std::string>* left_out);

}  // namespace records
