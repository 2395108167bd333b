/*
 * Turns failures into Error.LOG records and writes them. The Failure factories fill a record's
 * fields from a database status, an errno or a C++ exception. FormatErrorRecord lays the fields
 * out as CRLF-terminated lines under a local time stamp, and ErrorLog appends each record to the
 * file and, for Log, also shows it in a box. Failures numbered 0 write nothing. When a record
 * cannot be written, ErrorReporter::Report ends the program through ShowUnrecorded's fatal box.
 */
#include "report/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "report/program_end.h"

namespace report {

namespace {

// Appends `bytes` to the host file, created when missing. False when any part of the write fails.
bool AppendToFile(const std::string& host_path, const std::string& bytes) {
  if (host_path.empty()) return false;
  std::FILE* file = std::fopen(host_path.c_str(), "ab");
  if (file == nullptr) return false;
  // Every step's result is kept. A short write, a failed flush or a failed close each make the
  // append fail, and the file is still closed after an earlier failure.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

Failure Failure::FromStatus(const db::Status& status) {
  Failure f;
  f.number = status.number();
  f.description = status.description();
  f.source = status.source();
  return f;
}

Failure Failure::FromErrno(int error_number, const std::string& what) {
  Failure f;
  f.number = error_number;
  f.last_dll_error = static_cast<int16_t>(error_number);
  f.description =
      what.empty() ? std::strerror(error_number) : what + ": " + std::strerror(error_number);
  return f;
}

Failure Failure::FromException(const std::exception& error) {
  Failure f;
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    f.number = system->code().value();
    f.last_dll_error = static_cast<int16_t>(system->code().value());
  } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    f.number = db::Status::kOutOfMemory;
  } else {
    f.number = 5;
  }
  // For example, a std::system_error with a zero code would otherwise give number 0, and Append
  // would skip it without writing a record.
  if (f.number == 0) f.number = 5;  // a record is only written for a non-zero number
  f.description = error.what();
  return f;
}

std::string FormatErrorRecord(const std::string& tag, const Failure& failure, const std::tm& when) {
  char stamp[80];
  // std::tm counts years from 1900 and months from 0, hence the two offsets.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  std::string r;
  r += "발생일시     : " + std::string(stamp) + "\r\n";
  r += "프로시져 ID  : " + tag + "\r\n";
  r += "에러번호     : " + std::to_string(failure.number) + "\r\n";
  r += "에러내용     : " + failure.description + "\r\n";
  r += "HelpFile     : " + failure.help_file + "\r\n";
  r += "HelpContext  : " + failure.help_context + "\r\n";
  r += "LastDllError : " + std::to_string(failure.last_dll_error) + "\r\n";
  r += "Source       : " + failure.source + "\r\n";
  r += "\r\n\r\n";
  return r;
}

const char kMakerName[] = "(주)타르네시스템           ";

std::tm ErrorLog::Now() const {
  // An injected clock replaces the system time, so records can carry a known stamp.
  if (clock_ != nullptr) return clock_->Now();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

bool ErrorLog::Log(const std::string& tag, const Failure& failure) {
  return Append(tag, failure, /*show=*/true);
}

bool ErrorLog::Record(const std::string& tag, const Failure& failure) {
  return Append(tag, failure, /*show=*/false);
}

bool ErrorLog::Append(const std::string& tag, const Failure& failure, bool show) {
  if (failure.number == 0) return true;
  // Formatting and file work can throw, for example when out of memory. Any exception becomes
  // false, keeping the interface's rule that these calls never throw.
  try {
    std::string record = FormatErrorRecord(tag, failure, Now());
    // The record is written with the line break that ends the write; the box shows it without.
    if (!AppendToFile(path_, record + "\r\n")) return false;
    if (show && ui_ != nullptr) ui_->MessageBox(record, ui::Buttons::kOk, ui::Icon::kNone, "");
    return true;
  } catch (...) {
    return false;
  }
}

void ErrorLog::ShowUnrecorded() {
  if (ui_ == nullptr) return;
  ui_->MessageBox("에러핸들오류로 인하여 프로그램을 종료합니다.", ui::Buttons::kOk,
                  ui::Icon::kCritical, std::string("에러핸들오류 문의 : ") + kMakerName);
}

}  // namespace report
