#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "database/store.h"
#include "db/status.h"

namespace update {

// Where an embedded synchronisation had got to at its last committed batch. A run of the same
// delivered notice takes up from here and ends exactly as a run that was never interrupted.
struct ResumePoint {
  std::string notice_date;  // the delivered notice the run synchronised
  bool full_update = false;
  int64_t total = 0;              // rows of its selection
  int64_t rows_done = 0;          // rows committed, counted from the first
  std::string previous_standard;  // 표준코드 of the last committed row
  // The next code number when the run began: codes from it on are products the run added (codes
  // are allocated upwards from the highest stored one).
  int64_t first_new_code = 0;
  int64_t next_code = 0;  // the next code number after the committed rows
  // The joined 기준일자2 of the products of `previous_standard` as the run's selection showed them
  // before the run rewrote them, by product code (nullopt: NULL).
  std::map<std::string, std::optional<std::string>> joined_ends;

  bool operator==(const ResumePoint&) const = default;
};

// A note that an update refreshed the master but has not yet finished synchronising the products.
// It holds the previous notice date the update started from and, in the embedded store, each
// file's own journal mode while the synchronisation has the files in its write-ahead log, and the
// point its last committed batch reached.
//
// Without it, a run that dies during the synchronisation (power cut, killed process) would leave a
// refreshed master whose newest notice the next run takes as "previous", so that run would select
// only the rows of the delivered notice and never reach the products the first run did not.
//
// The note is written whole and renamed into place; the resume point of each batch is written over
// it in place. A note that cannot be read completely gives no resume point; its first line alone
// still gives the previous date.
class PendingSync {
 public:
  // The note at `host_path`: 약가갱신미완료.txt beside the databases in the embedded store, in the
  // update-file folder on a server.
  explicit PendingSync(std::string host_path) : path_(std::move(host_path)) {}
  const std::string& path() const { return path_; }

  // The previous notice date of an update that did not finish, if there is one.
  std::optional<double> Read() const;
  // The note's resume point when it was left by a run of `notice_date` with the same full-update
  // flag, started from `previous_notice_date`; nothing for a run of another notice.
  std::optional<ResumePoint> ReadResume(const std::string& notice_date, bool full_update,
                                        double previous_notice_date) const;
  // Records `previous_notice_date` and, when given, `resume` durably (written whole, flushed,
  // then renamed into place).
  db::Status Write(double previous_notice_date, const ResumePoint* resume = nullptr) const;
  // Replaces the note with `resume` as Write() does, without waiting for the disk, and in place
  // when it fits in one page: it follows a batch commit that does not wait for the disk either
  // (the write-ahead log of the synchronisation), and a note flushed ahead of its batch could
  // outlive it in a power cut. A killed process loses neither.
  db::Status WriteProgress(double previous_notice_date, const ResumePoint& resume) const;
  // Replaces the note, as Write() does, with one that also says that the run is writing its run
  // record for `notice_date`, of which 갱신정보 held `records_before`: once the record is there,
  // the run has done all but put the files' journal modes back and remove the note, and a run
  // killed in between is not taken up again (see RunUnfinished()). It gives no resume point.
  db::Status WriteRecording(double previous_notice_date, const std::string& notice_date,
                            int64_t records_before) const;
  // The notice and count of WriteRecording(), when the note holds them.
  std::optional<std::pair<std::string, int64_t>> ReadRecording() const;
  // The update finished: nothing is pending any more (the products kept beside the note go too).
  // Returns 0, or the errno value of a note that could not be removed (a missing note is no
  // failure).
  int Clear() const;
  // Where the products as they stood before the notice's first write are kept beside the note.
  std::string products_before_path() const { return path_ + ".before"; }

  // The files' own journal modes as the note holds them (by attached name); empty without.
  std::map<std::string, std::string> ReadJournalModes() const;
  // The journal modes every later write of the note carries.
  void KeepJournalModes(std::map<std::string, std::string> modes) {
    journal_modes_ = std::move(modes);
  }
  const std::map<std::string, std::string>& journal_modes() const { return journal_modes_; }

 private:
  db::Status Replace(const std::string& text, bool flush) const;
  db::Status Overwrite(const std::string& text) const;

  std::string path_;
  std::map<std::string, std::string> journal_modes_;
};

// The run records of `notice_date` in 갱신정보; -1 when they cannot be counted.
int64_t CountRunRecords(database::Store& store, const std::string& notice_date);

// Whether the note at `host_path` stands for a run that has not finished and is to be taken up: a
// note is there, and it is not that of a run that got its run record written (갱신정보 holds more
// runs of its notice than it counted before writing).
bool RunUnfinished(database::Store& store, const std::string& host_path);

}  // namespace update
