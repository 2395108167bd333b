// File and directory operations of Kvo_Function.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "platform/regional.h"
#include "toolkit/util/detached_start.h"
#include "toolkit/util/file_copy.h"
#include "toolkit/util/kvo_function.h"
#include "toolkit/util/size_texts.h"
#include "toolkit/util/text_trim.h"

namespace util {

namespace {

std::string BaseName(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// A name without a slash is in the current folder ("."), and "/x" gives "/" rather than an empty
// name.
std::string FolderName(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

bool IsFolder(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The whole file, or nothing with errno set.
std::optional<std::string> ReadWhole(const std::string& host_path) {
  // The "e" in the mode opens the file close-on-exec, so it is not inherited by programs that
  // StartDetached launches.
  FILE* file = std::fopen(host_path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may change it, so FileLoadStr sees the read's own error.
  const int error = errno;
  std::fclose(file);
  if (failed) {
    errno = error;
    return std::nullopt;
  }
  return bytes;
}

// Lines as the runtime's line input reads them: ended by CR LF, LF or CR; a final line end makes
// no further line.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    // The bytes "a\r\nb\rc\n" give "a", "b" and "c". CR LF is skipped as one line end, a lone CR
    // or LF as one, and the final LF ends the loop without an empty line.
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

const char* AttributeName(int attributes) {
  switch (attributes) {
    case 0:
      return "Normal";
    case 1:
      return "ReadOnly";
    case 2:
      return "Hidden";
    case 16:
      return "Directory";
    default:
      return "";
  }
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

Kvo_Function::Kvo_Function(Context context) : context_(std::move(context)) {}

std::string Kvo_Function::HostPath(const std::string& path) const {
  // Without a drive map, a default DriveMap resolves the path.
  if (context_.drives != nullptr) return context_.drives->HostPathOf(path);
  return platform::DriveMap().HostPathOf(path);
}

bool Kvo_Function::FileExist(const std::string& file_name) const {
  const std::string host = HostPath(file_name);
  return !host.empty() && platform::FileExists(host);
}

void Kvo_Function::FileOpenEXE(const std::string& path) const {
  const std::string host = HostPath(path);
  // The outcome of the start is not looked at. A path that maps to nothing starts nothing.
  if (!host.empty()) StartDetached(context_.opener, {host});
}

void Kvo_Function::FileWriteStr(const std::string& file_name, const std::string& text,
                                const std::string& make_dir, bool add_mode) const {
  const std::string folder = Trim(make_dir);
  if (!folder.empty()) {
    // An existing folder is what the caller wants; only a failed creation stops the write.
    const std::string host_folder = HostPath(folder);
    if (host_folder.empty()) return;
    // mkdir fails on an existing name, so IsFolder decides: an existing folder lets the write go
    // on, while an existing file of that name stops it.
    if (mkdir(host_folder.c_str(), 0777) != 0 && !IsFolder(host_folder)) return;
  }
  const std::string host = HostPath(file_name);
  if (host.empty()) return;
  // "a" appends and "w" truncates. The text is written as raw bytes, and write errors are not
  // reported.
  FILE* file = std::fopen(host.c_str(), add_mode ? "abe" : "wbe");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fwrite("\r\n", 1, 2, file);
  std::fclose(file);
}

bool Kvo_Function::FileLoadStr(std::vector<std::string>* lines, const std::string& file_name,
                               bool waiting_create, int timeout_ms) const {
  const std::string host = HostPath(Trim(file_name));
  if (host.empty() || lines == nullptr) return false;
  // Index 0 is never written. If a first reading of "x\n\n" stores "x" at 1 and "" at 2, a second
  // reading of "x\ny" stores at 3 and 4.
  size_t stored = 0;  // the line counter runs on across readings
  int waited_ms = 0;
  // The pause counts nominal time, not elapsed time. With the defaults it allows 100 pauses of 100
  // ms before it returns false. Without a clock it does not sleep but still counts, so the retries
  // end after the same number of attempts.
  auto pause = [&] {
    if (waited_ms >= timeout_ms) return false;
    if (context_.clock != nullptr) context_.clock->SleepMs(kLoadRetryPauseMs);
    waited_ms += kLoadRetryPauseMs;
    return true;
  };
  while (true) {
    auto bytes = ReadWhole(host);
    if (!bytes) {
      // Only a missing file in an existing folder is waited for.
      if (errno != ENOENT || !IsFolder(FolderName(host)) || !pause()) return false;
      continue;
    }
    const std::vector<std::string> read = SplitLines(*bytes);
    for (const std::string& line : read) {
      ++stored;
      lines->resize(stored + 1);
      (*lines)[stored] = line;
    }
    // An empty file gives no lines, so with waiting_create it is read again; without
    // waiting_create even an empty file succeeds at once.
    if (!waiting_create || (!read.empty() && !read.back().empty())) return true;
    if (!pause()) return false;
  }
}

std::string Kvo_Function::FileSizeGet_Byte(const std::string& path) const {
  const std::string host = HostPath(path);
  struct stat st;
  // A folder or any other file that is not regular counts as a failure.
  if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "0B";
  return FileSizeText(static_cast<uint64_t>(st.st_size));
}

std::string Kvo_Function::FileTypeGet(const std::string& path) const {
  const std::string host = HostPath(path);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) return "";
  int attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= 16;
  // rfind('.', 0) tests only position 0, that is, whether the base name starts with a dot. A
  // hidden folder such as ".cache" adds up to 18, which AttributeName turns into "".
  if (BaseName(host).rfind('.', 0) == 0) attributes |= 2;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= 1;
  return AttributeName(attributes);
}

void Kvo_Function::FileTypeSet(const std::string& path, int32_t attributes) const {
  const std::string host = HostPath(path);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) return;
  // ReadOnly clears the write bits of owner, group and others, but removing it adds back only the
  // owner's bit. For example, 0664 becomes 0444 and then 0644.
  const mode_t mode = (attributes & 1) != 0 ? st.st_mode & ~mode_t{0222} : st.st_mode | S_IWUSR;
  chmod(host.c_str(), mode & 07777);
}

std::string Kvo_Function::FileDateGet(const std::string& path) const {
  const std::string host = HostPath(path);
  struct stat st;
  // The regional formats are read through the drive map, so without one the date is "" even for an
  // existing file.
  if (host.empty() || stat(host.c_str(), &st) != 0 || context_.drives == nullptr) return "";
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  const platform::RegionalFormats formats = platform::ReadRegionalFormats(*context_.drives);
  return platform::FormatDateTime(formats.short_date + " " + formats.time_format, local);
}

bool Kvo_Function::FileDelete(const std::string& file_name) const {
  const std::string host = HostPath(file_name);
  if (host.empty()) return false;
  // Without a wildcard one file is unlinked, and a folder is refused before unlink is tried.
  if (!HasWildcard(BaseName(host))) return !IsFolder(host) && unlink(host.c_str()) == 0;
  const std::string folder = FolderName(host);
  const std::vector<std::string> names = platform::ListFiles(folder, BaseName(host));
  // No match gives false. Each match is still tried after a failure, because the unlink is
  // evaluated before "&& all".
  bool all = !names.empty();
  for (const std::string& name : names) all = unlink((folder + "/" + name).c_str()) == 0 && all;
  return all;
}

bool Kvo_Function::FileCopy(const std::string& source, const std::string& destination,
                            bool fail_if_exists) const {
  // kKeptExisting counts as success here, so a kept destination is reported as true.
  return CopyFileAtomically(HostPath(source), HostPath(destination), fail_if_exists) !=
         CopyOutcome::kFailed;
}

bool Kvo_Function::FileMove(const std::string& source, const std::string& destination,
                            bool fail_if_exists) const {
  const std::string host_source = HostPath(source);
  // Only kCopied lets the source be deleted, so a kept destination returns false and the source
  // stays. If the unlink then fails, both files remain and the result is false.
  if (CopyFileAtomically(host_source, HostPath(destination), fail_if_exists) !=
      CopyOutcome::kCopied) {
    return false;
  }
  return unlink(host_source.c_str()) == 0;
}

bool Kvo_Function::DirMake(const std::string& path) const {
  const std::string host = HostPath(path);
  // The folder's mode is 0777 reduced by the process umask. An existing name makes mkdir fail.
  return !host.empty() && mkdir(host.c_str(), 0777) == 0;
}

bool Kvo_Function::DirMake_Auto(const std::string& path) const {
  const std::string host = HostPath(path);
  if (host.empty()) return false;
  std::error_code ignored;
  // Errors are ignored and the folder test afterwards decides. An existing folder gives true, and
  // a file in the way gives false.
  std::filesystem::create_directories(host, ignored);
  return IsFolder(host);
}

bool Kvo_Function::DirDelete(const std::string& path) const {
  const std::string host = HostPath(path);
  // rmdir removes only an empty directory, so a folder with anything in it gives false.
  return !host.empty() && rmdir(host.c_str()) == 0;
}

}  // namespace util
