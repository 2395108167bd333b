/*
 * Runs WritePriceChangeFiles on its own thread through std::async. Wait returns the changes as the
 * writer left them, with its error text. Destruction blocks until an unclaimed job ends.
 */
#include "report/change_files_writer.h"

#include "report/price_change_files.h"

namespace report {

ChangeFilesWriter::~ChangeFilesWriter() {
  if (job_.valid()) job_.wait();
}

void ChangeFilesWriter::Start(std::string host_folder, std::string stamp,
                              report::PriceChanges changes) {
  job_ = std::async(std::launch::async, [folder = std::move(host_folder), stamp = std::move(stamp),
                                         changes = std::move(changes)]() mutable {
    std::string error;
    WritePriceChangeFiles(folder, stamp, &changes, &error);
    return std::make_pair(std::move(changes), std::move(error));
  });
}

// Start must have run first; Wait can be called only once per Start.
report::PriceChanges ChangeFilesWriter::Wait(std::string* error) {
  auto [changes, why] = job_.get();
  *error = std::move(why);
  return std::move(changes);
}

}  // namespace report
