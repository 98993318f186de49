// The rollback journal of table-file writes: a set of changes to table files made under one
// outermost write guard (a commit, or a change outside a transaction) either reaches the
// files whole or not at all, even when the process is killed or the machine stops inside it.
//
// How it holds: while a thread's outermost TzvWriteGuard is held, the file layer shows this
// unit every change about to be made to a table file on that thread. Before the first change
// to a range, the range's current bytes (its before-image) are appended to a journal file in
// the table's folder, once per range, together with each file's length before the guard; the
// journal is made durable (when JournalSync) before any of those bytes reach the OS file.
// When the guard ends normally the cached writes of the journaled files go out, the files are
// synced (JournalSync) and the journal is invalidated and removed: that is the commit point.
// When it ends by an exception, or JournalRollback is called, the before-images are written
// back in reverse order, each file is cut to its old length, and the journal is removed.
//
// A journal left by a dead process (its writer holds an open-file-description lock on byte 0
// of it for as long as it lives) is rolled back by the next process that opens a table of its
// folder, joins one to a transaction, takes a record lock or the data head lock of one, or
// starts a commit over one; a "Journal Rollback" record goes to DIAG.LOG. The process rolling
// it back holds byte 1 meanwhile, and the others wait for it (up to the retry timeout, then
// they raise). Every rollback raises the folder's recovery generation ("JOURNAL.GEN", an
// 8-byte counter shared through a mapping), so a transaction that read a table of the folder
// before the rollback fails its commit with a lock refusal and is tried again.
//
// Journal file "JRN<pid 8 hex>-<counter 8 hex>.JNL", created exclusively, mode 0600:
//   header, 32 bytes: "LGJ1", version 1 (u32), salt (u64), process id (u32), 4 zero bytes,
//     check word (u32) of the first 24 bytes, 4 zero bytes; "LGJ1" becomes zeros when the
//     journal is committed or rolled back (a header without it is ignored and removed)
//   entries: kind (u32: 1 file, 2 range, 3 link, 4 pointer), payload size (u32), sequence
//     number (u32), check word (u32) over the salt, kind, size, sequence and payload; then
//     the payload:
//     file: file number (u32), old length (i64), device and inode numbers (u64 each: a file
//       put in its place since is left alone), UTF-8 path;
//     range: file number (u32), offset (i64), before-image bytes;
//     link: salt (u64) and path of the guard's main journal (the only entry of a link);
//     pointer: salt (u64) and path of one of the guard's link journals.
// A torn tail (an entry whose check word, sequence or size does not hold) ends the journal:
// its table write never started, since writes wait for the journal's sync.
//
// All numbers little-endian. A guard's main journal lies in the folder of the first file it
// writes and holds every entry; each other folder it writes gets a link journal naming the
// main one, made durable before the first change there, and removed after the main journal's
// mark is gone. A journal names files of its own folder or of the folders of its links only;
// recovery refuses any other (and links, and files that are not plain), and trusts only
// journals that are plain files of the same user.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "Types.h"

namespace ledgora {

class TOSFile;

// Process settings, assigned before work starts.
extern bool JournalEnabled;  // true: writes under a guard are journaled
extern bool JournalSync;     // true: journal synced before table bytes change, tables before it goes
// false: a guard's journal is removed at its end. true: it is invalidated and kept, locked
// under its name, and the process's next guard that writes first in the same folder starts
// it afresh (new salt) instead of creating, locking and syncing a new name into the folder.
extern bool JournalReuse;

// Called by the write guard when a thread's outermost guard starts and ends. JournalEnd never
// raises: a failure to finish the journal is logged, and the tables are rolled back (or left
// to the recovery of the next open) so that they stay whole.
void JournalBegin();
void JournalEnd(bool Failed);

// Writes the before-images of every change made under the thread's outermost guard back now
// and removes the journal; the guard stays held and later writes are journaled afresh. The
// callers' in-memory copies of heads, nodes and windows must be read again afterwards. Does
// nothing without an active journal. Raises when the files cannot be restored (the journal
// is then left for the recovery of the next open).
void JournalRollback();

// Ends the thread's journal now, keeping the changes (cached writes out, files synced,
// journal removed); raises on failure. Later writes under the same guard start a new one.
void JournalCommit();

// Journals bytes [Offset, Offset + Count) of File as they stand now, without a sync, inside
// the thread's outermost guard: later writes of the range under the same guard need no sync
// of their own, so a writer that names the ranges it will write first pays one sync for all.
// Does nothing without an active journal.
void JournalCover(TOSFile& File, Int64 Offset, Integer Count);
// JournalCover for every (offset, count) of Ranges (sorted here), adjacent ranges journaled as
// one; names File to the journal even when Ranges is empty, so that no later write of it adds
// an entry that needs a sync of its own.
void JournalCoverRanges(TOSFile& File, std::vector<std::pair<Int64, Int64>>& Ranges);

// True while the thread is inside an outermost guard with journaling on.
bool JournalActive();
// Syncs of journal entries made ahead of table writes by this process (for tests and
// statistics).
Int64 JournalEntrySyncs();
// Every sync this process made for its journals: journal files, their folders, and the table
// files synced at a journal's end (for tests and statistics).
Int64 JournalAllSyncs();
// Files written under the thread's current journal (for tests and diagnostics).
Integer JournalFileCount();

// Rolls back every journal in Folder whose writer is dead, and waits (up to the retry
// timeout) for those another process is rolling back or whose writer is dying. Returns the
// journals rolled back. Raises when the wait runs out, and when a journal of the folder
// cannot be trusted (another owner, not a plain file, a target that is not a table or index
// file of its folders, a hard-linked target, a range beyond the file): such a journal is
// never applied, DIAG.LOG names it, and the folder's tables stay closed until it is removed.
Integer JournalRecoverFolder(const String& Folder);
// The cheap form for lock paths: scans Folder again only when it changed since its last
// scan or one of the live writers it left has died since.
void JournalCheckFolder(const String& Folder);

// The recovery generation of Folder: raised by every rollback of a dead writer's journal
// there, in any process, before the journal's tables can be locked again. A reader that saw
// one value before its reads and another after has read rows that were rolled back since.
Int64 JournalGeneration(const String& Folder);

// Called (by tests) while a rollback holds a dead writer's journal, before the first byte is
// restored; empty to remove.
void SetJournalRecoveryHook(std::function<void(const String& Journal)> Hook);

// The folder of a file path ("." for a bare name), where its journals live.
String JournalFolderOf(const String& FileName);

// True when Name (without folder) is a journal file name.
bool IsJournalName(const String& Name);
// True when Name (without folder) is the folder's recovery generation file.
bool IsJournalGenerationName(const String& Name);

}  // namespace ledgora
