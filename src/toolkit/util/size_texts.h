#pragma once

#include <cstdint>
#include <string>

namespace util {

// The size text of a file of `bytes` bytes: "<n>B " below 1024 (with the trailing blank), else
// bytes / 1024 rounded to four decimals, halves to even (the currency rounding of the suite's
// original runtime), in plain decimal notation without trailing zeros, followed by "KB".
std::string FileSizeText(uint64_t bytes);

// What a file system tells about its space, in the terms of the Windows calls the suite's texts
// were computed from.
struct DiskFigures {
  uint64_t cluster_bytes = 0;  // sectors per cluster x bytes per sector
  uint64_t total_clusters = 0;
  uint64_t free_clusters = 0;  // free to the caller
  uint64_t total_bytes = 0;
  uint64_t total_free_bytes = 0;
};

struct DiskSpaceTexts {
  std::string total;
  std::string second;
  std::string third;
};

// The suite's three disk-space texts, computed exactly as it always has: with 65526 clusters
// (a full FAT16 volume) the total and the free space in MB from the cluster figures and "0" third;
// otherwise bytes / 10000 x 10.000001 / 1024 for the total and for the free space in the third
// text, and "0" second. The numbers are written as the runtime writes a double (15 significant
// digits, no exponent for ordinary sizes).
DiskSpaceTexts ComputeDiskSpaceTexts(const DiskFigures& figures);

// A double in plain decimal notation with at most 15 significant digits and no trailing zeros.
std::string PlainNumberText(double value);

}  // namespace util
