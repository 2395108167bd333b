#pragma once

#include <string>

#include "report/failure.h"
#include "report/program_end.h"

namespace report {

// Where the procedures send an unexpected failure: one record per failure, under the tag of the
// procedure ("modDatainit:mainDataInit", "cls상품:Update"), and the end of the program when even
// the record cannot be written. Built once by the program and handed to whoever needs it.
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;

  // Appends one record and shows it. A failure numbered 0 records nothing and succeeds. False when
  // the record cannot be written; never throws.
  virtual bool Log(const std::string& tag, const Failure& failure) = 0;
  // Appends one record without showing it, for failures the caller has shown already or tells of
  // in a summary. False when the record cannot be written; never throws.
  virtual bool Record(const std::string& tag, const Failure& failure) { return Log(tag, failure); }

  // Shows the fatal box "에러핸들오류로 인하여 프로그램을 종료합니다." titled with the maker's
  // name.
  virtual void ShowUnrecorded() = 0;

  // The fatal box, then the end of the program (ProgramEnd with the failure status).
  [[noreturn]] void EndUnrecorded() {
    ShowUnrecorded();
    throw ProgramEnd{kExitFailure};
  }

  // The caller pattern of every procedure with a tag: Log(), or EndUnrecorded() when the record
  // cannot be written.
  void Report(const std::string& tag, const Failure& failure) {
    if (!Log(tag, failure)) EndUnrecorded();
  }
};

}  // namespace report
