#pragma once

namespace db {

// Makes the default SQLite file layer gather each transaction's writes to a write-ahead log into
// one write.
//
// SQLite writes every frame of the log as two calls (its header, then the page), so a commit of
// fifty pages makes a hundred system calls; on a virtual machine each costs as much as copying the
// page. Writes that continue the previous one are held in memory and written together when the
// commit's last frame is written (its header carries the database size), before anything else is
// done with the log, and before the log's index is published to other connections, so every
// reader and every process sees the log as SQLite wrote it, and a commit that has returned is in
// the file. A failed write fails the commit, as a failed write of SQLite's own does.
//
// Safe to call more than once; every connection opened afterwards uses it.
void UseLogWriteBuffer();

}  // namespace db
