#include "update/pending_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "update/run_common.h"

namespace update {

// The note is a few lines of text:
//
//   20241201                 the previous notice date
//   journal x6461... wal     a file's own journal mode, by its attached name; one a line, while
//                            the synchronisation has the files in its write-ahead log
//   resume                   the rest only after a committed batch of the embedded store
//   notice x3230323631323031 texts as "x" and their bytes in hex ("x" alone: empty)
//   full 0
//   total 3016
//   done 2999
//   standard x38383036...
//   first-code 1234
//   next-code 1240
//   joined x3030... x3230...  a product code and its joined 기준일자2 ("n": NULL); one a line
//   end
//
// or, in place of the resume lines, once the synchronisation is done and the run record is being
// written:
//
//   recording x3230... 1     the notice, and the run records it had before this run's
namespace {

// Notes up to this size are rewritten in place: one page of the file.
constexpr size_t kInPlaceBytes = 4096;

db::Status FileError(const std::string& path, int error) {
  return db::Status::Error(error, path + ": " + std::strerror(error));
}

std::string Hex(const std::string& text) { return "x" + platform::HexDigits(text); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> FromHex(const std::string& token) {
  if (token.empty() || token[0] != 'x' || token.size() % 2 != 1) return std::nullopt;
  std::string out;
  for (size_t i = 1; i < token.size(); i += 2) {
    int high = HexDigit(token[i]), low = HexDigit(token[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

std::optional<int64_t> Number(const std::string& token) {
  int64_t value = 0;
  const char* end = token.data() + token.size();
  auto [stop, error] = std::from_chars(token.data(), end, value);
  if (token.empty() || error != std::errc() || stop != end || value < 0) return std::nullopt;
  return value;
}

// The note's complete lines: a last line without its line end was cut short.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line) && !in.eof();) lines.push_back(line);
  return lines;
}

// Reads "key value" lines in a fixed order; any line out of shape spoils the whole point.
class Parser {
 public:
  explicit Parser(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  bool Word(const std::string& word) { return next_ < lines_.size() && lines_[next_++] == word; }
  std::optional<std::string> Value(const std::string& key) {
    if (next_ >= lines_.size()) return std::nullopt;
    const std::string& line = lines_[next_];
    if (line.compare(0, key.size() + 1, key + " ") != 0) return std::nullopt;
    ++next_;
    return line.substr(key.size() + 1);
  }
  std::optional<int64_t> NumberOf(const std::string& key) {
    std::optional<std::string> v = Value(key);
    return v ? Number(*v) : std::nullopt;
  }
  std::optional<std::string> TextOf(const std::string& key) {
    std::optional<std::string> v = Value(key);
    return v ? FromHex(*v) : std::nullopt;
  }
  bool AtEnd() const { return next_ == lines_.size(); }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

bool ReadJoined(const std::string& value, ResumePoint* point) {
  size_t space = value.find(' ');
  if (space == std::string::npos) return false;
  std::optional<std::string> code = FromHex(value.substr(0, space));
  std::string end_token = value.substr(space + 1);
  if (!code) return false;
  if (end_token == "n") return point->joined_ends.emplace(*code, std::nullopt).second;
  std::optional<std::string> end = FromHex(end_token);
  return end && point->joined_ends.emplace(*code, *end).second;
}

std::optional<ResumePoint> ParseResume(Parser& p) {
  ResumePoint r;
  if (!p.Word("resume")) return std::nullopt;
  std::optional<std::string> notice = p.TextOf("notice");
  std::optional<int64_t> full = p.NumberOf("full");
  std::optional<int64_t> total = p.NumberOf("total");
  std::optional<int64_t> done = p.NumberOf("done");
  std::optional<std::string> standard = p.TextOf("standard");
  std::optional<int64_t> first = p.NumberOf("first-code");
  std::optional<int64_t> next = p.NumberOf("next-code");
  if (!notice || !full || *full > 1 || !total || !done || !standard || !first || !next) {
    return std::nullopt;
  }
  r.notice_date = *notice;
  r.full_update = *full == 1;
  r.total = *total;
  r.rows_done = *done;
  r.previous_standard = *standard;
  r.first_new_code = *first;
  r.next_code = *next;
  while (std::optional<std::string> joined = p.Value("joined")) {
    if (!ReadJoined(*joined, &r)) return std::nullopt;
  }
  if (!p.Word("end") || !p.AtEnd()) return std::nullopt;
  if (r.rows_done > r.total || r.first_new_code > r.next_code) return std::nullopt;
  return r;
}

// The journal lines that follow the first line, removed from `lines`.
std::map<std::string, std::string> TakeJournalModes(std::vector<std::string>* lines) {
  std::map<std::string, std::string> modes;
  size_t next = 0;
  for (; next < lines->size() && (*lines)[next].rfind("journal ", 0) == 0; ++next) {
    const std::string value = (*lines)[next].substr(8);
    const size_t space = value.find(' ');
    if (space == std::string::npos) continue;
    std::optional<std::string> schema = FromHex(value.substr(0, space));
    const std::string mode = value.substr(space + 1);
    // A mode is a plain word; anything else is not written back into a PRAGMA.
    if (!schema || mode.empty() ||
        mode.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
      continue;
    }
    modes[*schema] = mode;
  }
  lines->erase(lines->begin(), lines->begin() + static_cast<std::ptrdiff_t>(next));
  return modes;
}

std::string Format(double previous_notice_date, const std::map<std::string, std::string>& modes,
                   const ResumePoint* r) {
  std::ostringstream out;
  out << std::llround(previous_notice_date) << "\n";
  for (const auto& [schema, mode] : modes) out << "journal " << Hex(schema) << " " << mode << "\n";
  if (r == nullptr) return out.str();
  out << "resume\n"
      << "notice " << Hex(r->notice_date) << "\n"
      << "full " << (r->full_update ? 1 : 0) << "\n"
      << "total " << r->total << "\n"
      << "done " << r->rows_done << "\n"
      << "standard " << Hex(r->previous_standard) << "\n"
      << "first-code " << r->first_new_code << "\n"
      << "next-code " << r->next_code << "\n";
  for (const auto& [code, end] : r->joined_ends) {
    out << "joined " << Hex(code) << " " << (end ? Hex(*end) : "n") << "\n";
  }
  out << "end\n";
  return out.str();
}

}  // namespace

std::optional<double> PendingSync::Read() const {
  std::vector<std::string> lines = Lines(path_);
  if (lines.empty()) return std::nullopt;
  std::optional<int64_t> date = Number(lines[0]);
  if (!date || *date <= 0) return std::nullopt;
  return static_cast<double>(*date);
}

std::optional<ResumePoint> PendingSync::ReadResume(const std::string& notice_date, bool full_update,
                                                   double previous_notice_date) const {
  std::optional<double> previous = Read();
  if (!previous || *previous != std::round(previous_notice_date)) return std::nullopt;
  std::vector<std::string> lines = Lines(path_);
  lines.erase(lines.begin());
  TakeJournalModes(&lines);
  Parser parser(std::move(lines));
  std::optional<ResumePoint> point = ParseResume(parser);
  if (!point || point->notice_date != notice_date || point->full_update != full_update) {
    return std::nullopt;
  }
  return point;
}

db::Status PendingSync::Write(double previous_notice_date, const ResumePoint* resume) const {
  return Replace(Format(previous_notice_date, journal_modes_, resume), /*flush=*/true);
}

db::Status PendingSync::WriteProgress(double previous_notice_date,
                                      const ResumePoint& resume) const {
  const std::string text = Format(previous_notice_date, journal_modes_, &resume);
  return text.size() <= kInPlaceBytes ? Overwrite(text) : Replace(text, /*flush=*/false);
}

db::Status PendingSync::Replace(const std::string& text, bool flush) const {
  const int error = platform::ReplaceFile(path_, text, flush);
  return error == 0 ? db::Status::Ok() : FileError(path_, error);
}

// A rename over the note after every batch costs milliseconds: ext4 starts writing the replaced
// file's data out at each rename. Written in place instead, a text within the first page is
// copied whole or not at all when the process is killed, and a kill before the cut to its length
// leaves lines after "end", which give no resume point (the next run then synchronises the
// notice again).
db::Status PendingSync::Overwrite(const std::string& text) const {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return FileError(path_, errno);
  const bool written =
      ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
      ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  const int error = errno;
  ::close(fd);
  return written ? db::Status::Ok() : FileError(path_, error);
}

db::Status PendingSync::WriteRecording(double previous_notice_date, const std::string& notice_date,
                                       int64_t records_before) const {
  return Replace(Format(previous_notice_date, journal_modes_, nullptr) + "recording " +
                     Hex(notice_date) + " " + std::to_string(records_before) + "\n",
                 /*flush=*/true);
}

std::optional<std::pair<std::string, int64_t>> PendingSync::ReadRecording() const {
  std::vector<std::string> lines = Lines(path_);
  if (lines.empty()) return std::nullopt;
  lines.erase(lines.begin());
  TakeJournalModes(&lines);
  if (lines.size() != 1 || lines[0].rfind("recording ", 0) != 0) return std::nullopt;
  const std::string value = lines[0].substr(10);
  const size_t space = value.find(' ');
  if (space == std::string::npos) return std::nullopt;
  std::optional<std::string> notice = FromHex(value.substr(0, space));
  std::optional<int64_t> count = Number(value.substr(space + 1));
  if (!notice || !count) return std::nullopt;
  return std::make_pair(*notice, *count);
}

int64_t CountRunRecords(database::Store& store, const std::string& notice_date) {
  db::Database& db = store.db();
  std::unique_ptr<db::Recordset> rows;
  db::Status s = db.Query("SELECT COUNT(*) FROM " + store.Table("갱신정보") + " WHERE " +
                              db.dialect().Quote("날짜") + " = ?",
                          {db::Value(notice_date)}, &rows);
  return s.ok() && !rows->eof() ? rows->field(0).AsInt() : -1;
}

bool RunUnfinished(database::Store& store, const std::string& host_path) {
  PendingSync note(host_path);
  if (!platform::FileExists(host_path)) return false;
  std::optional<std::pair<std::string, int64_t>> recording = note.ReadRecording();
  return !recording || CountRunRecords(store, recording->first) <= recording->second;
}

int PendingSync::Clear() const {
  // The note goes first: it is what makes a later run take the notice up again. Products kept
  // beside a note that is gone are never read.
  const int error = std::remove(path_.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  if (error == 0) std::remove(products_before_path().c_str());
  return error;
}

std::map<std::string, std::string> PendingSync::ReadJournalModes() const {
  std::vector<std::string> lines = Lines(path_);
  if (lines.empty()) return {};
  lines.erase(lines.begin());
  return TakeJournalModes(&lines);
}

}  // namespace update
