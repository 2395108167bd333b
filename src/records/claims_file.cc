/*
 * Reads and writes rows of the claims DBF file keyed by 코드 and 적용시작일. FindClaimsRow is used while
 * a transaction is open, WriteClaimsRows applies a batch of price changes, and
 * WriteCommittedClaims runs that batch after commit and reports a failure.
 */
#include "records/claims_file.h"

#include <memory>

#include "db/dbf_file.h"

namespace records {

db::Status FindClaimsRow(const std::string& host_path, const std::string& code, int start,
                         bool* found) {
  *found = false;
  std::unique_ptr<db::DbfFile> file;
  db::Status s = db::DbfFile::Open(host_path, db::DbfFile::Mode::kReadWrite, &file);
  int record = -1;
  if (s.ok()) s = file->Find({{"코드", code}, {"적용시작일", start}}, &record);
  *found = s.ok() && record >= 0;
  return s;
}

db::Status WriteClaimsRows(const std::string& host_path, const std::vector<ClaimsChange>& changes) {
  // An empty batch does not open the file.
  if (changes.empty()) return db::Status::Ok();
  std::unique_ptr<db::DbfFile> file;
  db::Status s = db::DbfFile::Open(host_path, db::DbfFile::Mode::kReadWrite, &file);
  // Once s fails, later changes skip Find and Write. If the open fails, the null file is never
  // used. A row that is not found is passed over without error.
  for (const ClaimsChange& change : changes) {
    int record = -1;
    if (s.ok()) s = file->Find({{"코드", change.code}, {"적용시작일", change.start}}, &record);
    if (s.ok() && record >= 0) {
      s = file->Write(record, {{"상한가", change.price.ToDouble()}, {"급여구분", change.benefit}});
    }
  }
  // Flushed only if every step succeeded.
  if (s.ok()) s = file->Flush();
  return s;
}

void WriteCommittedClaims(const RecordContext& context, const std::string& tag,
                          std::vector<ClaimsChange>* pending, std::vector<std::string>* left_out) {
  const db::Status s = WriteClaimsRows(context.claims_dbf, *pending);
  // Cleared even on failure, so the changes are not retried on a later call.
  pending->clear();
  if (s.ok()) return;
  left_out->push_back("청구파일 " + context.claims_dbf +
                      " 에 약가를 쓰지 못했습니다 (데이터베이스에는 저장됨): " + s.description());
  // When the error cannot be recorded, EndUnrecorded is called on the context's errors instead.
  if (!context.errors.Record(tag, report::Failure::FromStatus(s))) context.errors.EndUnrecorded();
}

}  // namespace records
