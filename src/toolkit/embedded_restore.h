#pragma once

#include <functional>
#include <string>

#include "db/status.h"
#include "toolkit/backup.h"

namespace toolkit {

// The journal of a restore of the embedded store, beside datMain.mdb: while it exists, the staged
// copies it names are the pharmacy's data and must replace the live files.
inline constexpr char kRestoreJournal[] = "tx-store-restore.journal";
inline constexpr char kStagedSuffix[] = ".restoring";

// The moments of a restore at which it asks whether to go on; only the answers before the journal
// count (a stop then leaves the old pair).
enum class RestoreStep { kCopyMain, kCopyRefer, kBeforeJournal, kBeforeSwap, kBetweenSwaps };

// Puts the embedded backup folder `backup_folder` in place of the pharmacy's two files, all or
// nothing across both: the backup is checked in full against its manifest (sizes, checksums,
// tables); both files are copied beside the live ones under "<live>.restoring" and synced; then
// a journal naming the pair is written and synced; then both copies are renamed over the live
// files (whose stale journals go first) and the journal is removed. Before the journal, a stop
// (`go_on` answering false: toolkit::kStopped) or a failure removes the copies and leaves the old
// pair; once it is written the swap is finished, here or by RecoverInterruptedRestore after a kill.
db::Status RestoreEmbedded(const std::string& backup_folder, const EmbeddedFiles& live,
                           const std::function<bool(RestoreStep)>& go_on);

// What RecoverInterruptedRestore found and did.
enum class RestoreRecovery {
  kNothing,   // no restore was interrupted
  kFinished,  // the journal was there: the backup's pair replaced the live pair
  kUndone,    // copies without a journal were removed: the live pair stays as it was
};

// Ends a restore a kill interrupted: with a journal the staged pair replaces the live pair (the
// restore is finished); without one, staged copies are removed (the old pair stays). Every program
// that opens the embedded store runs this first, under the data's lock, so that none works on a
// half-swapped pair.
db::Status RecoverInterruptedRestore(const EmbeddedFiles& live, RestoreRecovery* recovery);

}  // namespace toolkit
