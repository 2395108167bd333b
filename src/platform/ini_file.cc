#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text.h"

namespace platform {

namespace {

constexpr char kWhitespace[] = " \t\r\n\v\f";

std::string Trim(const std::string& s) {
  std::size_t begin = s.find_first_not_of(kWhitespace);
  if (begin == std::string::npos) return std::string();
  std::size_t end = s.find_last_not_of(kWhitespace);
  return s.substr(begin, end - begin + 1);
}

// A settings file is a few kilobytes; this bounds what a broken or hostile one can make the reader
// allocate. A larger file reads as unreadable.
constexpr off_t kMaxFileBytes = 64 << 20;

// Whole file into `bytes`. False when it is missing, not a regular file (a FIFO or a device would
// block or never end), larger than the bound, or unreadable.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Not blocking, should a FIFO take the file's place after the check.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    close(fd);
    return false;
  }
  bytes->clear();
  bytes->reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes->size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

enum class LineKind { kOther, kSection, kKey };

// One line of the file: where its bytes lie and what it says (in UTF-8).
struct Line {
  std::size_t begin = 0;        // first byte
  std::size_t content_end = 0;  // end of the text, before CR LF / LF
  std::size_t end = 0;          // after the line end
  LineKind kind = LineKind::kOther;
  std::string name;   // section name, or key name (trimmed)
  std::string value;  // key value (trimmed, quotes kept)
};

void ParseLineText(const std::string& text, Line* line) {
  std::string t = Trim(text);
  if (t.empty() || t[0] == ';') return;
  if (t[0] == '[') {
    std::size_t close = t.rfind(']');
    if (close == std::string::npos) return;
    line->kind = LineKind::kSection;
    line->name = Trim(t.substr(1, close - 1));
    return;
  }
  std::size_t eq = t.find('=');
  if (eq == std::string::npos) return;
  line->kind = LineKind::kKey;
  line->name = Trim(t.substr(0, eq));
  line->value = Trim(t.substr(eq + 1));
}

enum class Encoding { kUtf8, kCp949, kUtf16Le, kUtf16Be };

// A profile file split into lines, with its encoding and line-end style. `bytes` is the file as
// it stands, except that a UTF-16 file is held as UTF-8 (without its byte-order mark) and turned
// back on writing, so that lines are found and spliced the same way in every encoding.
struct IniDocument {
  std::string bytes;
  Encoding encoding = Encoding::kUtf8;
  bool utf8 = true;  // `bytes` is UTF-8 (every encoding but CP949)
  std::string eol = "\r\n";
  std::vector<Line> lines;
};

IniDocument Parse(const std::string& file) {
  IniDocument doc;
  if (file.rfind("\xFF\xFE", 0) == 0 || file.rfind("\xFE\xFF", 0) == 0) {
    // Windows writes Unicode profile files as UTF-16 with a byte-order mark.
    bool big_endian = file[0] == '\xFE';
    doc.encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    doc.bytes = Utf16ToUtf8(file.substr(2), big_endian);
    doc.utf8 = true;
  } else {
    doc.bytes = file;
    doc.utf8 = IsValidUtf8(doc.bytes);
    doc.encoding = doc.utf8 ? Encoding::kUtf8 : Encoding::kCp949;
  }
  std::size_t first_lf = doc.bytes.find('\n');
  if (first_lf != std::string::npos && (first_lf == 0 || doc.bytes[first_lf - 1] != '\r')) {
    doc.eol = "\n";
  }
  const std::string& b = doc.bytes;
  for (std::size_t pos = 0; pos < b.size();) {
    Line line;
    line.begin = pos;
    std::size_t lf = b.find('\n', pos);
    line.end = lf == std::string::npos ? b.size() : lf + 1;
    line.content_end = lf == std::string::npos ? b.size() : lf;
    if (line.content_end > pos && b[line.content_end - 1] == '\r') --line.content_end;
    std::string raw = b.substr(pos, line.content_end - pos);
    if (pos == 0 && doc.utf8 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    ParseLineText(doc.utf8 ? raw : Cp949ToUtf8(raw), &line);
    pos = line.end;
    doc.lines.push_back(std::move(line));
  }
  return doc;
}

// Ends the last line of `text` before a line is added after it: a line without its end gets one,
// and one that ends in a bare CR gets the LF that makes it a line end (lines are split at LF, so
// the added line would otherwise be glued to it).
void EndLastLine(std::string* text, const std::string& eol) {
  if (text->empty() || text->back() == '\n') return;
  *text += text->back() == '\r' ? "\n" : eol;
}

// Where a key lives in a document, or where it would go.
struct KeyPlace {
  int key_line = -1;      // the line of the key
  int section_line = -1;  // the header of the first section of that name
  int last_line = -1;     // the last header or key line of that section
};

KeyPlace Find(const IniDocument& doc, const std::string& section, const std::string& key) {
  const std::string wanted_section = AsciiLower(Trim(section));
  const std::string wanted_key = AsciiLower(Trim(key));
  KeyPlace place;
  bool inside = false;
  bool first_section = true;
  for (int i = 0; i < static_cast<int>(doc.lines.size()); ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == LineKind::kSection) {
      if (inside) first_section = false;
      inside = AsciiLower(line.name) == wanted_section;
      if (inside && place.section_line < 0) place.section_line = place.last_line = i;
    } else if (line.kind == LineKind::kKey && inside) {
      if (first_section) place.last_line = i;
      if (AsciiLower(line.name) == wanted_key) {
        place.key_line = i;
        return place;
      }
    }
  }
  return place;
}

std::string StripQuotes(const std::string& value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string Cut(const std::string& text, std::size_t buffer_size) {
  if (buffer_size == 0) return std::string();
  return Utf8Prefix(text, buffer_size - 1);
}

bool HasLineBreakOrNul(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The file a write replaces: the target of a symbolic link, so the link itself stays.
std::string WriteTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      realpath(path.c_str(), resolved) != nullptr) {
    return resolved;
  }
  return path;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces `path` with `bytes` through a temporary file in the same folder and a rename, so the
// file is either the old or the new one, never a torn mix.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat old_st;
  bool existed = stat(path.c_str(), &old_st) == 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "." + base + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (ok && existed) fchmod(fd, old_st.st_mode & 07777);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// Files are parsed once while they stay unchanged: the program reads dozens of keys, and parsing
// the whole file for each made a file with a 20 MB line take over a minute. A file is taken as
// unchanged when its identity (device, inode, size, modification and change times) is the same;
// while its modification time lies within two seconds of when it was read, its time stamp may not
// yet tell a quick rewrite of the same size (file systems keep coarse times), so its bytes are read
// again and compared.
class DocumentCache {
 public:
  // The parsed file, or null when it cannot be read.
  std::shared_ptr<const IniDocument> Load(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.identity == Identity(st) && !it->second.racy) {
      return it->second.document;
    }
    std::string file;
    if (!ReadWholeFile(path, &file)) return nullptr;
    if (it != entries_.end() && it->second.file == file) {
      Remember(&it->second, st);
      return it->second.document;
    }
    if (it == entries_.end()) {
      if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
      it = entries_.emplace(path, Entry()).first;
    }
    it->second.document = std::make_shared<const IniDocument>(Parse(file));
    it->second.file = std::move(file);
    Remember(&it->second, st);
    return it->second.document;
  }

  void Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(path);
  }

 private:
  static constexpr std::size_t kMaxEntries = 8;
  using FileIdentity = std::array<int64_t, 7>;
  struct Entry {
    FileIdentity identity{};
    bool racy = true;
    std::string file;
    std::shared_ptr<const IniDocument> document;
  };

  static int64_t Nanoseconds(const timespec& t) {
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
  }
  static FileIdentity Identity(const struct stat& st) {
    return {static_cast<int64_t>(st.st_dev),
            static_cast<int64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            Nanoseconds(st.st_mtim),
            Nanoseconds(st.st_ctim),
            static_cast<int64_t>(st.st_mode),
            0};
  }
  static void Remember(Entry* entry, const struct stat& st) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    entry->identity = Identity(st);
    int64_t newest = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
    entry->racy = Nanoseconds(now) - newest < 2000000000;
  }

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

DocumentCache& Documents() {
  static DocumentCache cache;
  return cache;
}

}  // namespace

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& default_value, std::size_t buffer_size,
                              const std::string& host_path) {
  if (std::shared_ptr<const IniDocument> doc = Documents().Load(host_path)) {
    KeyPlace place = Find(*doc, section, key);
    if (place.key_line >= 0) return Cut(StripQuotes(doc->lines[place.key_line].value), buffer_size);
  }
  // Windows drops the trailing blanks of the default.
  std::string def = default_value;
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return Cut(def, buffer_size);
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& host_path) {
  // A line break in a name or value would inject lines into the file.
  if (Trim(section).empty() || Trim(key).empty() || HasLineBreakOrNul(section) ||
      HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
    return false;
  }
  const std::string path = WriteTarget(host_path);
  std::shared_ptr<const IniDocument> loaded = Documents().Load(path);
  if (!loaded) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return false;  // there, but unreadable or not a file
    loaded = std::make_shared<const IniDocument>(Parse(""));
  }
  const IniDocument& doc = *loaded;
  KeyPlace place = Find(doc, section, key);

  auto encode = [&](const std::string& text) -> std::optional<std::string> {
    if (doc.utf8) return text;
    return Utf8ToCp949(text);
  };
  const std::string& old = doc.bytes;
  std::string updated;
  if (place.key_line >= 0) {
    // Keep the key as the file spells it, with its spacing up to "=".
    const Line& line = doc.lines[place.key_line];
    std::size_t eq = old.find('=', line.begin);
    std::optional<std::string> encoded = encode(value);
    if (!encoded) return false;
    updated = old.substr(0, eq + 1) + *encoded + old.substr(line.content_end);
  } else if (place.section_line >= 0) {
    const Line& after = doc.lines[place.last_line];
    std::optional<std::string> encoded = encode(Trim(key) + "=" + value);
    if (!encoded) return false;
    std::string head = old.substr(0, after.end);
    EndLastLine(&head, doc.eol);
    updated = head + *encoded + doc.eol + old.substr(after.end);
  } else {
    std::optional<std::string> encoded =
        encode("[" + Trim(section) + "]" + doc.eol + Trim(key) + "=" + value);
    if (!encoded) return false;
    updated = old;
    EndLastLine(&updated, doc.eol);
    updated += *encoded + doc.eol;
  }
  if (doc.encoding == Encoding::kUtf16Le || doc.encoding == Encoding::kUtf16Be) {
    bool big_endian = doc.encoding == Encoding::kUtf16Be;
    std::optional<std::string> wide = Utf8ToUtf16(updated, big_endian);
    if (!wide) return false;
    updated = (big_endian ? "\xFE\xFF" : "\xFF\xFE") + *wide;
  }
  Documents().Forget(path);
  Documents().Forget(host_path);
  return ReplaceFile(path, updated);
}

}  // namespace platform
