#pragma once

#include <string>
#include <vector>

namespace platform {

// The file-exists test of the program: opens the file for reading and closes it; any failure
// (missing, a folder, no right) means false.
bool FileExists(const std::string& host_path);

// Bare names of the regular files in `host_folder` that match a Windows wildcard pattern ("*" and
// "?", compared case-insensitively as Windows does, ASCII letters only), sorted by name. A missing
// or unreadable folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& host_folder, const std::string& pattern);

// Copies the regular file `from` to the new file `to` (which must not exist) through a synced
// temporary file beside `to`, named after it with "~XXXXXX" before its extension, so that `to`
// either does not exist or is complete. Copies the size `from` had when opened and no more (a file
// that grows, or a /proc file, cannot make the copy endless); a FIFO, a device or a folder is
// refused with EINVAL without being read or waited for. The copy has the source's mode. Returns 0
// or an errno value; on any failure the temporary file is gone and `to` was not made.
int CopyFileNoReplace(const std::string& from, const std::string& to);

// Renames `from` to `to` without replacing an existing `to` (a hard link and an unlink where the
// file system cannot rename that way). Returns 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to);

// Replaces `host_path` with `text` whole: written to "<host_path>.new" (flushed to the disk first
// when `flush`) and renamed over it, so that a kill or a failure leaves the old file or the new
// one, never a part. Returns 0 or an errno value; on a failure the temporary file is gone.
int ReplaceFile(const std::string& host_path, const std::string& text, bool flush);

// The program folder: the folder of the executable as invoked (argv0 made absolute, symlinks not
// resolved), else the folder of /proc/self/exe. Host path, no trailing "/".
std::string ProgramFolder(const char* argv0);

}  // namespace platform
