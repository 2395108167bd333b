#pragma once

#include <future>
#include <string>
#include <utility>

#include "report/price_changes.h"

namespace report {

// Writes a run's change report (WritePriceChangeFiles) on a thread of its own: compressing the
// workbook takes about as long as the run's last database work (returning the files from their
// write-ahead log), which goes on meanwhile. The changes belong to the writer until Wait().
class ChangeFilesWriter {
 public:
  ChangeFilesWriter() = default;
  ChangeFilesWriter(const ChangeFilesWriter&) = delete;
  ChangeFilesWriter& operator=(const ChangeFilesWriter&) = delete;
  ~ChangeFilesWriter();

  void Start(std::string host_folder, std::string stamp, report::PriceChanges changes);
  bool started() const { return job_.valid(); }
  // Waits for the files and gives the changes back, with the paths of the files set; `error`
  // tells why they could not be written (empty when they were).
  report::PriceChanges Wait(std::string* error);

 private:
  std::future<std::pair<report::PriceChanges, std::string>> job_;
};

}  // namespace report
