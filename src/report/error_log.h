#pragma once

#include <ctime>
#include <string>

#include "platform/clock.h"
#include "report/error_reporter.h"
#include "ui/ui.h"

namespace report {

// The maker's name as the fatal box's title shows it: 20 characters, padded with blanks.
extern const char kMakerName[];

// The bytes of one Error.LOG record, with the time stamp `when` (local time).
std::string FormatErrorRecord(const std::string& tag, const Failure& failure, const std::tm& when);

// The program's error reporter: appends records to Error.LOG in the program folder and shows each
// in a message box (OK, no icon, no title).
class ErrorLog : public ErrorReporter {
 public:
  // `log_host_path` is the host path of Error.LOG; empty when the program folder maps to none
  // (every write then fails). `ui` and `clock` may be null: no box, and the system's local time.
  ErrorLog(std::string log_host_path, ui::Ui* ui, const platform::Clock* clock)
      : path_(std::move(log_host_path)), ui_(ui), clock_(clock) {}

  bool Log(const std::string& tag, const Failure& failure) override;
  bool Record(const std::string& tag, const Failure& failure) override;
  void ShowUnrecorded() override;

 private:
  std::tm Now() const;
  // Appends the record and, with `show`, shows it.
  bool Append(const std::string& tag, const Failure& failure, bool show);

  std::string path_;
  ui::Ui* ui_;
  const platform::Clock* clock_;
};

}  // namespace report
