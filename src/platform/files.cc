/*
 * Host file helpers for a POSIX system: wildcard listing of a folder, whole-file replacement
 * through a staging file and a rename, rename and copy that never overwrite an existing target,
 * and locating the program's folder. ListFiles folds both the pattern and each entry name with
 * FoldedCodePoints before WildcardMatch compares them. CopyFileNoReplace writes into a mkstemps
 * file named by TemporaryBeside, fills it with CopyBytes and WriteAll, syncs it, and only then
 * hands it to RenameNoReplace, so `to` appears only when complete. ProgramFolder trims its result
 * through FolderOf.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

// Code points of UTF-8 text with ASCII letters folded to lower case; a malformed byte stands for
// itself, so any name can be matched.
std::u32string FoldedCodePoints(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xC3 has (0xC3 >> 5) == 6, so two bytes. A stray
    // continuation byte or an invalid lead falls to 1; continuation bytes are not checked.
    std::size_t n = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 1;
    // A sequence cut short by the end of the text is read one byte at a time.
    if (i + n > text.size()) n = 1;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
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
  // `star` is the last "*" seen and `resume` the name position it began at. On a mismatch the star
  // absorbs one more character and matching restarts after it. Example: "ab.txt" against "*.txt"
  // retries from n = 1, then 2, where "." matches.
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
  // An empty parent, as for a bare name, becomes "/".
  return folder.empty() ? "/" : folder;
}

// Writes all of `size` bytes; 0 or an errno value.
int WriteAll(int fd, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    ssize_t put = write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    // A zero-byte write counts as EIO so the loop cannot spin forever.
    if (put <= 0) return put < 0 ? errno : EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Copies exactly `size` bytes from `in` to `out`; a source that ends sooner is an error (EIO).
int CopyBytes(int in, int out, off_t size) {
  std::vector<char> buffer(1 << 16);
  for (off_t left = size; left > 0;) {
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(left, buffer.size()));
    ssize_t got = read(in, buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    // Stops at the size taken at open, so a growing source cannot make the copy endless.
    if (got == 0) return EIO;  // shrank while being copied
    if (int error = WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return error;
    left -= got;
  }
  return 0;
}

// "dir/name~XXXXXX.ext" for "dir/name.ext"; `suffix` gets the length of ".ext".
std::string TemporaryBeside(const std::string& to, int* suffix) {
  std::size_t slash = to.find_last_of('/');
  std::size_t dot = to.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "a.d/file" has no extension, giving
  // suffix 0 and "a.d/file~XXXXXX".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = to.size();
  *suffix = static_cast<int>(to.size() - dot);
  return to.substr(0, dot) + "~XXXXXX" + to.substr(dot);
}

}  // namespace

int ReplaceFile(const std::string& host_path, const std::string& text, bool flush) {
  const std::string staging = host_path + ".new";
  const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = 0;
  for (size_t at = 0; error == 0 && at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n == 0) {
      // A write that takes no bytes is reported as ENOSPC rather than retried.
      error = ENOSPC;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (error == 0 && flush && ::fsync(fd) != 0) error = errno;
  // The close error is kept only when nothing failed earlier, so the first error is the one
  // returned.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(staging.c_str(), host_path.c_str()) != 0) error = errno;
  // The staging file goes on any failure, including a failed rename.
  if (error != 0) std::remove(staging.c_str());
  return error;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return ENOENT;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS means the no-replace rename is not available here. link then fails with
  // EEXIST on an existing `to`, keeping the rule.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) return errno;
  return 0;
}

int CopyFileNoReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return ENOENT;
  // Not blocking: opening a FIFO for reading would wait for a writer.
  int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return EINVAL;
  }
  int suffix = 0;
  std::string temp = TemporaryBeside(to, &suffix);
  // mkstemps fills the "XXXXXX" and leaves the last `suffix` characters, the extension, as they
  // are.
  int out = mkstemps(temp.data(), suffix);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  // mkstemps made the file 0600; the copy takes the source's mode, as a rename would keep it.
  int error = fchmod(out, st.st_mode & 07777) != 0 ? errno : CopyBytes(in, out, st.st_size);
  close(in);
  if (error == 0 && fsync(out) != 0) error = errno;
  if (close(out) != 0 && error == 0) error = errno;
  if (error == 0) error = RenameNoReplace(temp, to);
  if (error != 0) unlink(temp.c_str());
  return error;
}

bool FileExists(const std::string& host_path) {
  // Non-blocking, so that a named pipe does not hang the test.
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A folder can be opened read-only, so it is ruled out here.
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
    // stat follows symbolic links, so a link to a regular file is listed.
    if (IsRegularFile(host_folder + "/" + name)) names.push_back(name);
  }
  closedir(dir);
  // Sorted by bytes, not by the folded names.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ProgramFolder(const char* argv0) {
  // A name without "/" was found through PATH, so only the executable link can locate it.
  if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
    std::filesystem::path invoked = argv0;
    std::error_code ec;
    if (invoked.is_relative()) invoked = std::filesystem::current_path(ec) / invoked;
    if (!ec) return FolderOf(invoked.lexically_normal());
  }
  char target[PATH_MAX];
  // readlink writes no terminating NUL; the length `n` bounds the string.
  ssize_t n = readlink("/proc/self/exe", target, sizeof(target));
  if (n <= 0) return ".";
  return FolderOf(std::string(target, static_cast<std::size_t>(n)));
}

}  // namespace platform
