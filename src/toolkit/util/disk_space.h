#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/util/size_texts.h"

namespace util {

// Space of the file system that holds `host_path`, in bytes.
struct DiskBytes {
  uint64_t total = 0;
  uint64_t free = 0;       // free blocks, the superuser's reserve included
  uint64_t available = 0;  // what an ordinary user can still write
};

// Nothing when the file system cannot be asked (statvfs failed).
std::optional<DiskBytes> QueryDiskBytes(const std::string& host_path);

// The same answer in the Windows calls' terms, for the suite's disk-space texts: a cluster is a
// fragment of the file system.
std::optional<DiskFigures> QueryDiskFigures(const std::string& host_path);

}  // namespace util
