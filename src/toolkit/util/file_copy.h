#pragma once

#include <string>

namespace util {

enum class CopyOutcome {
  kCopied,        // the destination now holds the whole copy
  kKeptExisting,  // the destination existed and the caller asked not to overwrite it
  kFailed,        // nothing changed at the destination
};

// Copies a regular file between host paths with its permissions and modification time. The copy
// is written to a temporary file beside the destination and renamed over it, so the destination is
// never seen half-written; with `fail_if_exists` the rename refuses an existing destination, also
// one that appears while the copy runs. A source copied onto itself fails instead of being
// truncated.
CopyOutcome CopyFileAtomically(const std::string& source, const std::string& destination,
                               bool fail_if_exists);

}  // namespace util
