/*
 * Reads statvfs for a host path and reports the result twice, once as byte totals and once as
 * cluster figures. Both scale the block counts by f_frsize, the fragment size.
 */
#include "toolkit/util/disk_space.h"

#include <sys/statvfs.h>

namespace util {

namespace {

std::optional<struct statvfs> Ask(const std::string& host_path) {
  struct statvfs st;
  if (host_path.empty() || statvfs(host_path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

}  // namespace

std::optional<DiskBytes> QueryDiskBytes(const std::string& host_path) {
  auto st = Ask(host_path);
  if (!st) return std::nullopt;
  const uint64_t unit = st->f_frsize;
  return DiskBytes{st->f_blocks * unit, st->f_bfree * unit, st->f_bavail * unit};
}

std::optional<DiskFigures> QueryDiskFigures(const std::string& host_path) {
  auto st = Ask(host_path);
  if (!st) return std::nullopt;
  const uint64_t unit = st->f_frsize;
  DiskFigures figures;
  figures.cluster_bytes = unit;
  figures.total_clusters = st->f_blocks;
  // free_clusters counts only the blocks an ordinary user may use, while total_free_bytes includes
  // the superuser's reserve.
  figures.free_clusters = st->f_bavail;
  figures.total_bytes = st->f_blocks * unit;
  figures.total_free_bytes = st->f_bfree * unit;
  return figures;
}

}  // namespace util
