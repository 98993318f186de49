// What the lower units of the engine need of the table object that owns them: the B-tree, the
// record maps and the stored index definitions reach the table object (TzvShared) through
// these two small interfaces and never include its header, so dependencies inside the
// engine go one way.
//
// IzvNodeStore serves a B-tree: names for messages, the index file's geometry, the tree
// heads and tree locks kept in the index file, the transaction's hold on a tree, and the
// node I/O with its accounting. IzvRecordStore serves the record maps: check words of
// captured records and the release of record locks.
#pragma once

#include "Types.h"
#include "uFileUtils.h"

namespace ledgora {

class TzvTree;
class IzvCursor;
struct TzvSessionParams;

// The operations and the files of the engine's I/O event log.
enum TzvEventOp {
  ioNone, ioReadHead, ioWriteHead, ioReadCtrl, ioWriteCtrl, ioReadRec, ioWriteRec, ioInsertRec, ioAppendRec,
  ioDeleteRec, ioTxReadRec, ioTxWriteRec, ioTxInsertRec, ioTxAppendRec, ioTxDeleteRec, ioReadBTree, ioWriteBTree,
  ioResetBTree, ioReadTree, ioWriteTree, ioReleaseTree, ioReadNode, ioWriteNode, ioAddNode, ioDeleteNode
};
enum TzvDiskIO { ioHead, ioData, ioTxData, ioBTree, ioTree, ioNode };

class IzvNodeStore {
 public:
  virtual ~IzvNodeStore() = default;

  // The table's names for messages and lock texts.
  virtual const String& NodeTableName() const = 0;
  virtual const String& NodeRawTableName() const = 0;
  virtual const String& NodeRecordName() const = 0;
  virtual const TzvSessionParams& Session() const = 0;
  // Opened without indexes: the trees do nothing.
  virtual bool NonIndexed() const = 0;

  // The index file: its data level, node size, node data size and last node number.
  virtual Integer KeyLevel() const = 0;
  virtual Integer KeyNodeSize() const = 0;
  virtual Integer KeyDataSize() const = 0;
  virtual Integer LastNode() const = 0;
  // Numbers a new node behind the file's last one (the head's LastNode moves on).
  virtual Integer AppendNodeNumber() = 0;
  // The index file is open exclusively: nobody else can change a tree.
  virtual bool KeyFileExclusive() const = 0;

  // The head of tree TreeID (TzvTreeHead::kSize bytes), read and written through.
  virtual void ReadTreeHeadBytes(SmallInt TreeID, Byte* Head) = 0;
  virtual void WriteTreeHeadBytes(SmallInt TreeID, const Byte* Head) = 0;
  // The lock group of tree TreeID: contended with retries (loNone refused, loProbe held by
  // this process) and released.
  virtual TLockOp ContendTree(SmallInt TreeID, Integer User, TLockOp LockOp, bool Excl, bool Defer,
                              const String& Text) = 0;
  virtual void ReleaseTree(SmallInt TreeID, Integer User, TLockOp LockOp) = 0;

  // True while the table's transaction holds the head HeadID (Acquire: take it now).
  virtual bool InContext(Integer HeadID, bool Acquire) = 0;
  virtual void LogIO(TzvDiskIO DiskIO, TzvEventOp Op, Integer Param, bool Locked) = 0;
  // Re-reads the index file's head.
  virtual void ReadBTree(bool Locked, bool Force) = 0;
  virtual void ReadNode(TzvTree* Tree, Integer NodeID, Byte* NodePtr) = 0;
  virtual void WriteNode(TzvTree* Tree, Integer NodeID, Byte* NodePtr, const Byte* OldPtr) = 0;
  virtual Integer AddNode() = 0;
  virtual void DeleteNode(Integer NodeID, bool Force) = 0;
};

class IzvRecordStore {
 public:
  virtual ~IzvRecordStore() = default;
  virtual const TzvSessionParams& Session() const = 0;
  // The size of a record buffer.
  virtual Integer RecBufSize() const = 0;
  // The check word of a record buffer.
  virtual Word CrcRec(const Byte* Buffer, Word Seed) const = 0;
  // Gives back the record lock Cursor holds on RecNo.
  virtual void DropLock(const IzvCursor* Cursor, Integer RecNo) = 0;
};

}  // namespace ledgora
