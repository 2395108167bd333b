#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <filesystem>

namespace platform {

namespace {

// Code points of UTF-8 text with ASCII letters folded to lower case; a malformed byte stands for
// itself, so any name can be matched.
std::u32string FoldedCodePoints(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 1;
    if (i + n > text.size()) n = 1;
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Windows wildcard match: "*" any run of characters, "?" exactly one.
bool WildcardMatch(const std::u32string& name, const std::u32string& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t star = std::u32string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      resume = n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::filesystem::path& file) {
  std::string folder = file.parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "/" : folder;
}

}  // namespace

bool FileExists(const std::string& host_path) {
  // Non-blocking, so that a named pipe does not hang the test.
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool exists = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return exists;
}

std::vector<std::string> ListFiles(const std::string& host_folder, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* dir = opendir(host_folder.c_str());
  if (dir == nullptr) return names;
  // Windows reads "*.*" as every file, with or without a dot.
  const std::u32string wanted = FoldedCodePoints(pattern == "*.*" ? "*" : pattern);
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(FoldedCodePoints(name), wanted)) continue;
    if (IsRegularFile(host_folder + "/" + name)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ProgramFolder(const char* argv0) {
  if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
    std::filesystem::path invoked = argv0;
    std::error_code ec;
    if (invoked.is_relative()) invoked = std::filesystem::current_path(ec) / invoked;
    if (!ec) return FolderOf(invoked.lexically_normal());
  }
  char target[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", target, sizeof(target));
  if (n <= 0) return ".";
  return FolderOf(std::string(target, static_cast<std::size_t>(n)));
}

}  // namespace platform
