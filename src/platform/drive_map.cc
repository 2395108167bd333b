/*
 * Translates between Windows-style drive paths and host paths, and marks drive paths inside
 * message text with their host folder. FromEnvironment fills roots_ by drive letter, and C: is
 * always mapped. ToHost walks a path's components down from the drive's root, and stands in a
 * directory entry that matches a missing name apart from ASCII case. ToWindows picks the mapped
 * root with the most components that is a prefix of the path. NameFolders finds paths through
 * PathsIn and appends each one's host folder.
 */
#include "platform/drive_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text.h"

namespace platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string DefaultDriveC() {
  std::string data = Env("XDG_DATA_HOME");
  // The XDG default data folder, used when the variable is unset or empty.
  if (data.empty()) data = Env("HOME") + "/.local/share";
  return data + "/tarnexa/drive_c";
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> SplitComponents(const std::string& path, const std::string& separators) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // "<=" lets the text after the last separator count as a part. For example "\a\..\b" gives "",
  // "a", "..", "b", and the result is {"b"}.
  while (pos <= path.size()) {
    std::size_t next = path.find_first_of(separators, pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    // "." stays put and ".." goes up, but never above the drive's root.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  return parts;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat, so a dangling symbolic link counts as present and no case-insensitive search is made
  // for it.
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring ASCII letter case; the first in byte
// order when several do. Empty when none does.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::string();
  const std::string wanted = AsciiLower(name);
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    // The byte-order tie-break makes the choice independent of readdir's order: "DB" beats "Db"
    // and "db".
    if (AsciiLower(candidate) == wanted && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(dir);
  return best;
}

std::string Join(const std::string& folder, const std::string& name) {
  // Avoids "//name" when the folder is the file-system root.
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

DriveMap DriveMap::FromEnvironment() {
  DriveMap map;
  // An unset or empty variable falls back to the default, so C: is mapped in every map built here.
  std::string c = Env("TARNEXA_DRIVE_C");
  map.Map('C', c.empty() ? DefaultDriveC() : c);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'C') continue;
    std::string root = Env((std::string("TARNEXA_DRIVE_") + letter).c_str());
    if (!root.empty()) map.Map(letter, root);
  }
  return map;
}

void DriveMap::Map(char letter, const std::string& host_root) {
  // Stored in upper case so Root finds the letter in either case.
  roots_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] =
      WithoutTrailingSlashes(host_root);
}

std::string DriveMap::Root(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = roots_.find(letter);
  if (it != roots_.end()) return it->second;
  return letter == 'Z' ? "/" : std::string();
}

std::string DriveMap::ToHost(const std::string& windows_path) const {
  // A drive-relative "C:foo" passes this check too, and is resolved from the drive's root.
  if (windows_path.size() < 2 || windows_path[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(windows_path[0]))) {
    return std::string();
  }
  std::string path = Root(windows_path[0]);
  if (path.empty()) return path;
  bool parent_exists = true;
  for (const std::string& part : SplitComponents(windows_path.substr(2), "\\/")) {
    std::string exact = Join(path, part);
    // After the first missing component no folder is listed again, since none below it can exist.
    if (parent_exists && !Exists(exact)) {
      std::string found = FindIgnoringCase(path, part);
      if (found.empty()) {
        parent_exists = false;  // the rest cannot exist either: keep it as written
      } else {
        exact = Join(path, found);
      }
    }
    path = exact;
  }
  return path;
}

std::string DriveMap::HostPathOf(const std::string& path) const {
  const bool has_drive = path.size() >= 2 && path[1] == ':' &&
                         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return has_drive ? ToHost(path) : path;
}

std::string DriveMap::ToWindows(const std::string& host_path) const {
  std::string absolute = host_path;
  // A relative path is joined to the working directory. If getcwd fails, the path is matched as
  // though it started at "/".
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) != nullptr) absolute = std::string(cwd) + "/" + absolute;
  }
  std::vector<std::string> parts = SplitComponents(absolute, "/");
  std::map<char, std::string> roots = roots_;
  // emplace leaves a Z: that is already mapped as it is.
  roots.emplace('Z', "/");  // Z: is "/" unless mapped elsewhere
  // The longest root that holds the path; a path under no root is written as Z: + the path.
  char best_letter = 'Z';
  std::size_t best_depth = 0;
  bool found = false;
  for (const auto& [letter, root] : roots) {
    std::vector<std::string> root_parts = SplitComponents(root, "/");
    // A root deeper than the path, or no deeper than the best match so far, is skipped. Between
    // equal depths the first letter in alphabetical order wins: with C: and D: both at /srv,
    // /srv/x gives C:\x.
    if (root_parts.size() > parts.size() || (found && root_parts.size() <= best_depth)) continue;
    if (std::equal(root_parts.begin(), root_parts.end(), parts.begin())) {
      best_letter = letter;
      best_depth = root_parts.size();
      found = true;
    }
  }
  std::string out = std::string(1, best_letter) + ":";
  for (std::size_t i = best_depth; i < parts.size(); ++i) out += "\\" + parts[i];
  // A path equal to its root gives "C:\"; /srv/c/x under C:=/srv/c gives "C:\x".
  if (best_depth == parts.size()) out += "\\";
  return out;
}

std::string DriveMap::Describe(const std::string& path) const {
  const std::string host = ToHost(path);
  // An unmapped or non-drive path (empty host), or one that maps to itself, is shown unchanged.
  if (host.empty() || host == path) return path;
  return path + " (" + host + ")";
}

std::vector<std::pair<std::size_t, std::size_t>> DriveMap::PathsIn(const std::string& text) {
  std::vector<std::pair<std::size_t, std::size_t>> paths;
  auto ends_path = [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || std::strchr("\"'<>|*?,;:()", c);
  };
  // "+ 3 <" means a path needs at least one character after ":\".
  for (std::size_t at = 0; at + 3 < text.size(); ++at) {
    const bool starts = std::isalpha(static_cast<unsigned char>(text[at])) && text[at + 1] == ':' &&
                        text[at + 2] == '\\' &&
                        (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])));
    if (!starts) continue;
    std::size_t end = at + 3;
    while (end < text.size() && text[end] != '\0' && !ends_path(text[end])) ++end;
    while (end > at + 3 && text[end - 1] == '.') --end;
    if (end > at + 3) paths.emplace_back(at, end - at);
    at = end;
  }
  return paths;
}

std::string DriveMap::NameFolders(const std::string& text) const {
  std::string out;
  std::size_t done = 0;
  for (const auto& [at, length] : PathsIn(text)) {
    const std::size_t end = at + length;
    // Copies the text up to and including this path, so a skipped path is still kept.
    out.append(text, done, end - done);
    done = end;
    if (text.compare(end, 2, " (") == 0) continue;  // named already
    const std::string host = ToHost(text.substr(at, length));
    // A drive that is not mapped gets no suffix.
    if (!host.empty()) out += " (" + host + ")";
  }
  // The text after the last path.
  out.append(text, done, std::string::npos);
  return out;
}

}  // namespace platform
