/*
 * Wraps SQLite's default file layer in one that holds back a write-ahead log's writes. Open places
 * a File in front of the underlying file in the same block. It also links a log to its database
 * file's File when both come through this layer. Write appends each continuing log write to the
 * held bytes and hands them down after a commit frame's page, on a gap, or at the 1 MiB cap.
 * Nearly every other call on either file first hands down what is held, through PassOnLog.
 * Register installs the layer once as the process's default.
 */
#include "db/log_write_buffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

namespace db {

namespace {

// Before a continuing write would take the held bytes past 1,048,576, they are handed down first.
constexpr size_t kHeldBytesAtMost = 1 << 20;
// The default layer writes less than 128 KiB in one call (it masks larger sizes).
constexpr size_t kWriteBytesAtMost = 124 << 10;
// A frame of the log is a 24-byte header followed by its page; the log's own header is 32 bytes.
constexpr int kFrameHeaderBytes = 24;

// Set once by Register; Open and every VFS-level call go through it.
sqlite3_vfs* base_vfs = nullptr;  // the layer underneath: SQLite's default

// One open file: ours first, the underlying layer's right after it in the same allocation.
struct File {
  // Must stay first: SQLite hands this address back as the sqlite3_file*, and Of casts it straight
  // to File.
  sqlite3_file ours;
  // Points into the same allocation, kBaseOffset bytes from its start; set by Open.
  sqlite3_file* base = nullptr;
  // Set by Open for files opened with SQLITE_OPEN_WAL; only these hold their writes.
  bool is_log = false;
  File* log = nullptr;       // a database file's open log
  File* database = nullptr;  // a log's database file
  std::string held;          // a log's writes not yet passed on, from held_offset
  // File offset of held[0]; a write continues the buffer only if it starts at held_offset +
  // held.size().
  sqlite3_int64 held_offset = 0;
  bool commit_page_next = false;  // the commit frame's header is held; its page comes next
};

// Rounds sizeof(File) up to a multiple of 8 so the underlying file starts aligned; for example, a
// 90-byte File would give 96.
constexpr int kBaseOffset = static_cast<int>((sizeof(File) + 7) / 8 * 8);

File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
const sqlite3_io_methods* Base(File* f) { return f->base->pMethods; }

// Hands the held bytes to the underlying xWrite in chunks of at most kWriteBytesAtMost and stops
// at the first failure. For example, 300 KiB held goes down as 124, 124 and 52 KiB, at
// held_offset, +124 KiB and +248 KiB. The buffer is cleared whether or not every chunk was
// written, and the first error is returned.
int PassOn(File* log) {
  if (log == nullptr || log->held.empty()) return SQLITE_OK;
  int rc = SQLITE_OK;
  for (size_t done = 0; rc == SQLITE_OK && done < log->held.size(); done += kWriteBytesAtMost) {
    const size_t amount = std::min(kWriteBytesAtMost, log->held.size() - done);
    rc = Base(log)->xWrite(log->base, log->held.data() + done, static_cast<int>(amount),
                           log->held_offset + static_cast<sqlite3_int64>(done));
  }
  log->held.clear();
  return rc;
}

// The log's writes reach the file before anything else is done with it.
int PassOnLog(sqlite3_file* file) {
  // On a database file this passes on its linked log, so reading or locking the database also
  // hands down the log's held frames; with no linked log it does nothing.
  File* f = Of(file);
  return PassOn(f->is_log ? f : f->log);
}

bool IsCommitFrameHeader(const void* data, int amount) {
  // Only a write of exactly 24 bytes is taken for a frame header.
  if (amount != kFrameHeaderBytes) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Bytes 4 to 7: the database's size in pages after a commit, zero in any other frame.
  return (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  File* f = Of(file);
  // Writes to the database file itself go straight down.
  if (!f->is_log) return Base(f)->xWrite(f->base, data, amount, offset);
  // For example, with held_offset 32 and 4,120 bytes held, a write at offset 4,152 continues the
  // buffer.
  const bool continues = offset == f->held_offset + static_cast<sqlite3_int64>(f->held.size());
  // A gap, a rewrite of earlier bytes or the cap first hands down what is held, so the buffer
  // always covers one contiguous range.
  if (!f->held.empty() && (!continues || f->held.size() + amount > kHeldBytesAtMost)) {
    if (int rc = PassOn(f); rc != SQLITE_OK) return rc;
  }
  // An empty buffer starts its range at this write.
  if (f->held.empty()) f->held_offset = offset;
  f->held.append(static_cast<const char*>(data), static_cast<size_t>(amount));
  // The write after a commit header is that frame's page, which completes the commit. Everything
  // held goes down before Write returns, so an error in writing the commit reaches SQLite.
  if (f->commit_page_next) {
    f->commit_page_next = false;
    return PassOn(f);
  }
  f->commit_page_next = IsCommitFrameHeader(data, amount);
  return SQLITE_OK;
}

int Close(sqlite3_file* file) {
  File* f = Of(file);
  // Hands down the held bytes first, then unlinks the partner File in both directions so that
  // neither keeps a pointer to this one after it is destroyed. The first error, from passing on or
  // from closing, is returned.
  int rc = PassOnLog(file);
  if (f->database != nullptr) f->database->log = nullptr;
  if (f->log != nullptr) f->log->database = nullptr;
  int closed = Base(f)->xClose(f->base);
  // Ends the lifetime begun by placement new in Open; the memory stays SQLite's.
  f->~File();
  return rc != SQLITE_OK ? rc : closed;
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  // Each call that can see the file's contents, size or locks hands down held log bytes before
  // reaching the underlying layer.
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xRead(Of(file)->base, data, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xTruncate(Of(file)->base, size);
}

int Sync(sqlite3_file* file, int flags) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xSync(Of(file)->base, flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xFileSize(Of(file)->base, size);
}

int Lock(sqlite3_file* file, int level) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xLock(Of(file)->base, level);
}

int Unlock(sqlite3_file* file, int level) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xUnlock(Of(file)->base, level);
}

int CheckReservedLock(sqlite3_file* file, int* out) {
  return Base(Of(file))->xCheckReservedLock(Of(file)->base, out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xFileControl(Of(file)->base, op, arg);
}

int SectorSize(sqlite3_file* file) { return Base(Of(file))->xSectorSize(Of(file)->base); }

int DeviceCharacteristics(sqlite3_file* file) {
  return Base(Of(file))->xDeviceCharacteristics(Of(file)->base);
}

// The shared-memory calls are made on the database file; the log index they publish must never
// name frames that are still held.
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xShmMap(Of(file)->base, page, size, extend, out);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xShmLock(Of(file)->base, offset, n, flags);
}

void ShmBarrier(sqlite3_file* file) {
  PassOnLog(file);
  Base(Of(file))->xShmBarrier(Of(file)->base);
}

int ShmUnmap(sqlite3_file* file, int delete_flag) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xShmUnmap(Of(file)->base, delete_flag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  if (int rc = PassOnLog(file); rc != SQLITE_OK) return rc;
  return Base(Of(file))->xFetch(Of(file)->base, offset, amount, out);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return Base(Of(file))->xUnfetch(Of(file)->base, offset, page);
}

// The same function pointers serve every version; only iVersion differs.
constexpr sqlite3_io_methods MethodsOfVersion(int version) {
  return {version,
          Close,
          Read,
          Write,
          Truncate,
          Sync,
          FileSize,
          Lock,
          Unlock,
          CheckReservedLock,
          FileControl,
          SectorSize,
          DeviceCharacteristics,
          ShmMap,
          ShmLock,
          ShmBarrier,
          ShmUnmap,
          Fetch,
          Unfetch};
}

// The same calls under each version the underlying layer may give a file.
const sqlite3_io_methods kMethods[] = {MethodsOfVersion(1), MethodsOfVersion(2),
                                       MethodsOfVersion(3)};

// A file opened through this layer is known by its methods pointer being one of kMethods; only
// such a file may be cast to File.
bool IsOurs(const sqlite3_file* file) {
  for (const sqlite3_io_methods& methods : kMethods) {
    if (file->pMethods == &methods) return true;
  }
  return false;
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  // Constructs File at the front of the szOsFile bytes SQLite gave; the underlying file gets the
  // rest.
  File* f = new (file) File();
  f->base = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kBaseOffset);
  int rc = base_vfs->xOpen(base_vfs, name, f->base, flags, out_flags);
  const sqlite3_io_methods* base_methods = f->base->pMethods;
  // On failure, a partly opened underlying file is closed and pMethods is nulled, so SQLite will
  // not call Close on a File that no longer exists. An OK with no methods is reported as
  // SQLITE_CANTOPEN.
  if (rc != SQLITE_OK || base_methods == nullptr) {
    if (base_methods != nullptr) base_methods->xClose(f->base);
    f->~File();
    file->pMethods = nullptr;
    return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
  }
  // Follows the underlying file's version, clamped to 1..3 so that it indexes kMethods; for
  // example, a version 4 file is served as 3.
  const int version = base_methods->iVersion < 1   ? 1
                      : base_methods->iVersion > 3 ? 3
                                                   : base_methods->iVersion;
  file->pMethods = &kMethods[version - 1];
  // A log is linked only when its database file also came through this layer; an unlinked log
  // still holds writes, but calls on the database do not hand them down.
  if ((flags & SQLITE_OPEN_WAL) != 0 && name != nullptr) {
    f->is_log = true;
    sqlite3_file* database = sqlite3_database_file_object(name);
    if (database != nullptr && IsOurs(database)) {
      f->database = Of(database);
      f->database->log = f;
    }
  }
  return SQLITE_OK;
}

// Calls at the VFS level pass straight to the underlying layer.
int Delete(sqlite3_vfs*, const char* name, int sync_dir) {
  return base_vfs->xDelete(base_vfs, name, sync_dir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return base_vfs->xAccess(base_vfs, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return base_vfs->xFullPathname(base_vfs, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return base_vfs->xDlOpen(base_vfs, name); }
void DlError(sqlite3_vfs*, int size, char* out) { base_vfs->xDlError(base_vfs, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return base_vfs->xDlSym(base_vfs, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { base_vfs->xDlClose(base_vfs, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) {
  return base_vfs->xRandomness(base_vfs, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) { return base_vfs->xSleep(base_vfs, microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return base_vfs->xCurrentTime(base_vfs, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) {
  return base_vfs->xGetLastError(base_vfs, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return base_vfs->xCurrentTimeInt64(base_vfs, out);
}

// Static, so its address stays valid for as long as SQLite keeps it registered.
sqlite3_vfs vfs;

void Register() {
  // Wraps whichever layer is the default at the first call; if there is none, nothing is
  // registered.
  base_vfs = sqlite3_vfs_find(nullptr);
  if (base_vfs == nullptr) return;
  vfs.iVersion = 2;
  // Each file needs room for the padded File plus the underlying layer's own file.
  vfs.szOsFile = kBaseOffset + base_vfs->szOsFile;
  vfs.mxPathname = base_vfs->mxPathname;
  vfs.zName = "tx-log-write-buffer";
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  // Offered only when the underlying layer has it, since a version 1 layer lacks the field.
  vfs.xCurrentTimeInt64 = base_vfs->iVersion >= 2 ? CurrentTimeInt64 : nullptr;
  // As the default, it is used by connections opened without naming a VFS.
  sqlite3_vfs_register(&vfs, /*makeDflt=*/1);
}

}  // namespace

void UseLogWriteBuffer() {
  // call_once makes repeated or concurrent calls register at most once.
  static std::once_flag once;
  std::call_once(once, Register);
}

}  // namespace db
