#pragma once

#include <string>
#include <vector>

#include "report/deflated_part.h"

namespace report {

// Writes `parts` as a zip archive at `path` (deflated entries, no zip64: every part and the whole
// archive stay below 4 GiB, or nothing is written). False when a part failed to compress or the
// file cannot be written.
bool WriteZipArchive(const std::string& path, const std::vector<DeflatedPart>& parts);

}  // namespace report
