#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/drive_map.h"

namespace util {

// The suite's general utility object: file, directory and system operations. Every operation
// catches its own failures and answers with the failure value of its comment (False, "", "0B");
// none throws. Paths are Windows-style ("C:\Tarnexa\EDI\a.txt") and reach the disk through the
// drive map; a path without a drive letter is a host path and is used as it stands.
//
// What it needs is handed in: the drive map, a clock for its waits and pauses, and the desktop's
// opener. One object may serve the whole program; it keeps no state between calls.
class Kvo_Function {
 public:
  struct Context {
    const platform::DriveMap* drives = nullptr;
    platform::Clock* clock = nullptr;
    std::string opener = "xdg-open";  // program that opens a file with its associated program
  };
  // How long FileLoadStr waits at most, and the pause between its attempts.
  static constexpr int kDefaultLoadWaitMs = 10000;
  static constexpr int kLoadRetryPauseMs = 100;

  explicit Kvo_Function(Context context);

  // --- Files and directories ---

  // True when the file can be opened for reading; false for a folder, a missing file, no right or
  // an empty name.
  bool FileExist(const std::string& file_name) const;
  // Opens the path (or a URL) with the desktop's opener, started detached and never through a
  // shell; the outcome is not examined.
  void FileOpenEXE(const std::string& path) const;
  // Writes `text` and CR LF to the file, appending when `add_mode`, else replacing it. A non-blank
  // `make_dir` is created first (one level; an existing folder is fine). Failures end silently.
  void FileWriteStr(const std::string& file_name, const std::string& text,
                    const std::string& make_dir = "", bool add_mode = false) const;
  // Reads the file (name trimmed) line by line; line k (from 1) goes to index k of `lines`, which
  // is resized to hold it (index 0 and earlier entries kept). Line ends are CR LF, LF or CR; a
  // final line end makes no empty entry. With `waiting_create`, a reading whose last line is empty
  // (an empty file too) is followed by another, stored after the lines already stored, until the
  // file ends with a non-empty line. A missing file is retried. Every wait is bounded: after
  // `timeout_ms` of pauses the call gives up with false. True after a complete reading; false on
  // any other failure.
  bool FileLoadStr(std::vector<std::string>* lines, const std::string& file_name,
                   bool waiting_create = false, int timeout_ms = kDefaultLoadWaitMs) const;
  // "<n>B " below 1024 bytes, else n / 1024 rounded to four decimals (halves to even) in plain
  // decimal notation followed by "KB" ("2KB", "1.5KB"); "0B" on any failure.
  std::string FileSizeGet_Byte(const std::string& path) const;
  // The name of the file's attribute value: 16 "Directory", 2 "Hidden" (a name starting with
  // "."), 1 "ReadOnly" (no write permission for the owner), 0 "Normal"; a combination or a
  // failure gives "".
  std::string FileTypeGet(const std::string& path) const;
  // Sets the attributes the host can carry: ReadOnly (1) removes every write permission, its
  // absence gives the owner write permission back. Other bits are ignored, as are failures.
  void FileTypeSet(const std::string& path, int32_t attributes) const;
  // Last-modified date and time in the regional short-date and time formats; "" on failure.
  std::string FileDateGet(const std::string& path) const;
  // Deletes the files the name matches ("*" and "?" in the last component). True when at least one
  // matched and every match was deleted.
  bool FileDelete(const std::string& file_name) const;
  // Copies a file, atomically: the destination is either the old file or the whole copy. With
  // `fail_if_exists` an existing destination is left unchanged and the result is still true (the
  // caller chose to keep it). False when the copy failed (missing source, a source copied onto
  // itself, a folder, no right, no space).
  bool FileCopy(const std::string& source, const std::string& destination,
                bool fail_if_exists) const;
  // Copies, then deletes the source, but only when the copy was really made: a refused or failed
  // copy keeps the source and gives false.
  bool FileMove(const std::string& source, const std::string& destination,
                bool fail_if_exists) const;
  // Creates one directory level; false when it exists already or its parent is missing.
  bool DirMake(const std::string& path) const;
  // Creates every missing level of the path; true when the whole path is a folder afterwards.
  bool DirMake_Auto(const std::string& path) const;
  // Removes an empty directory.
  bool DirDelete(const std::string& path) const;

  // Path texts, split at the last "\" (or "/", for host paths) or ".": the folder ("" without a
  // separator or with one only in front), the file name, the name without its last extension.
  static std::string FileGetPath(const std::string& file_name);
  static std::string FileGetFileName(const std::string& file_name);
  static std::string FileGetInSide확장자(const std::string& file_name);

  // Changes the process's current directory: 1 on success, 0 on failure.
  int32_t SetCurrentDir(const std::string& path) const;
  // The current directory as a Windows-style path under the drive map; "" on failure.
  std::string GetCurrentDir() const;

  // --- System ---

  // Pauses for `tenths` tenths of a second (the name says seconds; it never meant them).
  void SleepX(int32_t tenths) const;
  std::string SysComName() const;                          // host name
  std::string SysUserName() const;                         // the account's name
  std::string SysWinDir() const;                           // "C:\Windows"
  std::string SysDir() const;                              // "C:\Windows\System32"
  std::string SysWinVer() const;                           // always ""
  void SysProcessKill(const std::string& exe_path) const;  // no effect
  // The three disk-space texts of the suite, from the file system of `drive_root` (see
  // DiskSpaceTexts); all three stay "" when the file system cannot be asked. Callers that need
  // figures use DiskBytes (util/disk_space.h).
  void DiskSpaceGet(const std::string& drive_root, std::string* total, std::string* second,
                    std::string* third) const;
  // Version of the ODBC driver manager ("03.52.0016.0000"); "" when it cannot be asked.
  std::string DBMdecVersion() const;

  // The host path a Windows-style or host path names; "" for an unmapped drive or an empty path.
  std::string HostPath(const std::string& path) const;

 private:
  Context context_;
};

}  // namespace util
