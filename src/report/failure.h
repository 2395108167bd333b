#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "db/status.h"

namespace report {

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

}  // namespace report
