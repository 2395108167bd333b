#pragma once

#include <string>

#include "db/status.h"
#include "update/price_comparison.h"

namespace update {

// The products as they stood before the first write of a notice, kept beside the note of an
// unfinished update until the run that completes the notice: a run that takes up an interrupted one
// counts and reports against them, not against products the interrupted run already rewrote.
//
// The file is binary (names may hold any byte): a header with the notice date and the count, the
// products, and an end mark; it is written whole, flushed, then renamed into place, so a file
// that is there is complete.

// Writes `before` for `notice_date` to `host_path`.
db::Status KeepProductsBefore(const std::string& host_path, const std::string& notice_date,
                              const ProductStates& before);

// Reads the products kept at `host_path` for `notice_date`; false (and `out` empty) when there is
// no complete file for that notice.
bool ReadProductsBefore(const std::string& host_path, const std::string& notice_date,
                        ProductStates* out);

}  // namespace update
