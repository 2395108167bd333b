#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Maps Windows-style paths ("C:\Tarnexa\TX6SYS.INI") onto the host file system.
// Drive C: is the folder named by TARNEXA_DRIVE_C (default: $XDG_DATA_HOME/tarnexa/drive_c, else
// ~/.local/share/tarnexa/drive_c); any other letter X by TARNEXA_DRIVE_X; Z: is "/", as Wine does.
// Path components are matched case-insensitively when the exact name is absent, as Windows would.
class DriveMap {
 public:
  // Reads the mapping from the environment.
  static DriveMap FromEnvironment();

  // Maps `letter` (upper case) to `host_root`. Replaces an earlier mapping of the letter.
  void Map(char letter, const std::string& host_root);

  // Host path of a Windows path. Both "\" and "/" separate components; doubled separators collapse.
  // "." and ".." are resolved lexically and never climb above the drive's root. Once a component
  // does not exist, it and the rest are kept as written.
  // Returns an empty string when the path carries no drive letter or its drive is not mapped.
  // Z: is "/" unless mapped elsewhere, also in a map built by hand.
  std::string ToHost(const std::string& windows_path) const;

  // A path as the user may give it: a Windows path ("C:\...") through ToHost(), any other path (a
  // host path) as it stands.
  std::string HostPathOf(const std::string& path) const;

  // Windows form of an absolute host path: the mapped drive whose root is the longest prefix of the
  // path, else "Z:" + the path with "/" turned into "\". Never ends with "\" except for a root.
  std::string ToWindows(const std::string& host_path) const;

  // A Windows path as messages name it: with the folder on this computer in parentheses when the
  // drive is mapped ("C:\Tarnexa\DB\심평원약.MDB (/srv/drive_c/Tarnexa/DB/심평원약.MDB)"); a path
  // whose drive is not mapped, or a host path, as it stands. Every message that names a drive path
  // goes through here, so that the pharmacist can find the file on this computer.
  std::string Describe(const std::string& path) const;

  // `text` with every drive path in it that is not yet followed by its folder ("C:\a\b (...)")
  // described as Describe() does: the one place where messages of every part of the program gain
  // the folder on this computer.
  std::string NameFolders(const std::string& text) const;

  // Where drive paths lie in a message text, as (byte offset, length): a letter, ":\" and what
  // follows up to white space, a quote, a bracket, a comma, a semicolon or a colon, less a
  // sentence's closing full stops.
  static std::vector<std::pair<std::size_t, std::size_t>> PathsIn(const std::string& text);

  // Host root of a drive letter (either case), or "" when unmapped ("/" for an unmapped Z:).
  std::string Root(char letter) const;

 private:
  std::map<char, std::string> roots_;
};

}  // namespace platform
