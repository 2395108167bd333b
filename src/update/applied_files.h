#pragma once

#include <string>

namespace update {

// The record of the delivered files whose runs completed, kept beside the data: one line per file
// with its content digest, its notice date and the day its run completed, separated by tabs. It
// lets a run see that the very same file was applied before, whatever notice date it carries.
class AppliedFiles {
 public:
  explicit AppliedFiles(std::string host_path) : host_path_(std::move(host_path)) {}

  // The notice date and day of a completed run of a file with `digest`; false when there was none
  // (a missing or unreadable record holds none).
  bool Find(const std::string& digest, std::string* notice_date, std::string* day) const;
  // Appends a completed run. Returns 0 or an errno value.
  int Add(const std::string& digest, const std::string& notice_date, const std::string& day) const;

 private:
  std::string host_path_;
};

}  // namespace update
