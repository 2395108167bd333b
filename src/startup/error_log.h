#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <string>

#include "db/status.h"

namespace startup {

struct Program;

// Particulars of an unexpected failure, as the error log records them.
struct Failure {
  int32_t number = 0;
  std::string description;
  std::string help_file;
  std::string help_context = "0";
  int16_t last_dll_error = 0;
  std::string source;

  static Failure FromStatus(const db::Status& status);
  // errno-style failure of a file or system call; number and last system error are the errno,
  // description is `what` followed by the errno's text.
  static Failure FromErrno(int error_number, const std::string& what);
  // A C++ exception that reached a failure block: system errors keep their error code, anything
  // else gets number 5 (the classic "invalid procedure call") with the exception's text.
  static Failure FromException(const std::exception& error);
};

// Appends one record to `<log folder>\Error.LOG` (log folder in Windows form) and shows it in a
// message box (OK, no icon, no title). Number 0 writes and shows nothing and returns true. Returns
// false when the record cannot be written; never throws.
bool WriteErrorLog(Program& program, const std::string& log_folder, const std::string& tag,
                   const Failure& failure);

// The bytes of one Error.LOG record, with the time stamp `when` (local time).
std::string FormatErrorRecord(const std::string& tag, const Failure& failure, const std::tm& when);

// The caller pattern of every procedure with a tag: writes the record to the program folder's log;
// when that fails shows "에러핸들오류로 인하여 프로그램을 종료합니다." titled "에러핸들오류 문의 :
// " + the 20-character maker name (critical) and ends the program (ProgramEnd{kExitFailure}).
void ReportFailure(Program& program, const std::string& tag, const Failure& failure);

}  // namespace startup
