#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Profile-string files with the Windows rules: section and key names compare case-insensitively,
// values are trimmed and lose one pair of surrounding quotes (" or '), and a value is cut to
// buffer_size - 1 characters (characters, not bytes: a Hangul syllable counts once). A missing
// file, section or key gives the default (itself cut the same way). Files are read as UTF-8, or as
// CP949 when they are not valid UTF-8. Lines of any length and any bytes never crash the reader.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& default_value, std::size_t buffer_size,
                              const std::string& host_path);

// Sets one key, keeping every other line of the file as it was. Creates the file (UTF-8), the
// section (appended at the end) or the key (appended at the end of its section) when missing. A
// CP949 file stays CP949; the line-end style of the file (CR LF or LF) is kept, a new file gets
// CR LF. The file is replaced through a temporary file and a rename, so it is never half-written.
// Returns false when the file cannot be written, when the value has a character CP949 cannot hold
// (CP949 file), or when a name is empty or a name or value holds a line break or NUL (which would
// inject lines); the file is then unchanged. The folder is not created.
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& host_path);

}  // namespace platform
