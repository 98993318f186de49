// TzvShared: one open stored table, the pair of shared OS files (data and index) of a table
// with its heads, the schema turned into field, control and index definitions, the buffers
// all cursors of the table need, the record lock map and the B-trees of its indexes.
//
// Files of this unit:
//   ZvShared.cpp          creation, references, open and schema, data head, control block,
//                         captured heads, data cache switches
//   ZvShared_Locks.cpp    head, control, record, table and index head locks; the lock map;
//                         lock messages
//   ZvShared_Records.cpp  record slots: read, write, free list, revisions, stamps, checks
//   ZvShared_Nodes.cpp    index file: open, geometry, head, nodes, free nodes, tree building
//
// States: closed (created) -> open by Open -> freed by the last Release (or delete). The head,
// control and index head locks nest by counters (FHeadCount, FCtrlCount, FBTreeCount): the
// OS lock is taken when a counter goes 0 -> 1 and given back when it returns to 0. One thread
// uses a TzvShared and its cursors at a time; other processes are kept out by the locks only.
//
// What the engine reads of the session, the database, the transaction and the cursors comes
// through the narrow interfaces below; a table opened without them uses the defaults.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "DBTypes.h"
#include "Types.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvFileFormat.h"
#include "ZvIndexDef.h"
#include "ZvNodeStore.h"
#include "ZvRecMaps.h"
#include "ZvSessionParams.h"
#include "uFileUtils.h"

namespace ledgora {

class TzvTree;

enum TzvRecordState { zvInUse, zvDelete, zvCorrupt };
using TzvRecordStates = Set<TzvRecordState, 8>;
enum TzvGetResult { zvOK, zvBOF, zvEOF, zvIgnored, zvLocked, zvLockedSelf, zvError };


// What the engine reads of the database that opened a table.
class IzvTableDatabase {
 public:
  virtual ~IzvTableDatabase() = default;
  // Record locks of the system database use group lock user 0, like tables without one.
  virtual bool IsSystemDatabase() const = 0;
};

// The active transaction's share context of one table: which heads and records it has
// captured, and the nodes it freed (reused first, returned to the file when it ends).
class IzvShareContext {
 public:
  virtual ~IzvShareContext() = default;
  // Head 0 is the data head, 1..n the trees, n + 1 the index head. With Acquire, while the
  // transaction acquires, the head becomes captured. Returns the captured mark.
  virtual bool InContext(Integer HeadID, bool Acquire) = 0;
  virtual bool RecCaptured(Integer RecNo) = 0;
  virtual std::vector<Integer>& DeletedNodes() = 0;
  // Gives the captured records whose current or last cursor is Src to Dst.
  virtual void TransferRecords(IzvCursor* /*Src*/, IzvCursor* /*Dst*/) {}
  // A cursor's private index of the table passes to another cursor (NewOwner), or goes with
  // its cursor (nil): the transaction's key sets of that index follow.
  virtual void IndexOwnerChanged(const TzvIndexDef* /*Def*/, IzvIndexCursor* /*NewOwner*/) {}
};

class TzvNewIndexs;


// The calculated fields the data dictionary registers for a table, for a file of the given
// release: nil when the dictionary has none, or when its entry is of a newer release than the
// file. Registered at start by the dictionary; unset, tables get only the engine's own.
class TzvCalcClassDef;
using TzvCalcRegistry = std::function<const std::vector<TzvCalcClassDef*>*(const String& FileRelease,
                                                                           const String& RawTableName)>;
void SetCalcRegistry(TzvCalcRegistry Registry);


// A read that meets a slot whose check word does not match is re-read this many times (with
// a short pause) before the slot counts as damaged: another process may be writing it.
extern Integer ZvCrcRereadCount;

class TzvShared : public IzvFieldDefsOwner, public IzvNodeStore, public IzvRecordStore {
 public:
  TzvShared(const TzvSessionParams* Session, IzvTableDatabase* Database, bool CanWrite);
  ~TzvShared() override;
  TzvShared(const TzvShared&) = delete;
  TzvShared& operator=(const TzvShared&) = delete;

  // IzvFieldDefsOwner
  String RawTableName() const override { return FRawTableName; }
  TzvRecordLayout& RecordLayout() override { return FLayout; }

  // References.
  void AddRef(IzvCursor* Cursor);
  // One reference less; at 0 the object deletes itself (the caller's pointer is then dead).
  void Release(IzvCursor* Cursor);
  void Clear();

  // Opening. With Schema false only the heads are read.
  void Open(bool Schema = true);
  bool IsOpen() const { return FDataHandle->IsOpen(); }
  void Flush(bool Force);
  void Drop();
  TOpenFlags OpenFlags() const;
  TExtraFlags ExtraFlags() const;
  Int64 FileSize();
  Int64 RecordOfs(Integer RecNo) const {
    return static_cast<Int64>(RecNo - 1) * FDiskBufSize + FFieldOffset;
  }
  Integer RecordMax();

  // Data head and control block.
  void ReadHead(bool Locked, bool Force);
  void WriteHead(bool Force);
  void LockHead();
  void UnlockHead(bool Force);
  void CheckHead(TzvDataHead8& Head);
  void ReadCtrls(bool Locked, Byte* Buffer, bool Force);
  void WriteCtrls(const Byte* Buffer);
  void LockCtrls();
  void UnlockCtrls();
  bool InContext(Integer HeadID, bool Acquire) override;

  // Data cache.
  void EnableReadCache(Integer CacheRecs);
  void DisableReadCache();
  void EnableWriteCache(bool HeadLock);
  void DisableWriteCache(bool HeadLock);
  bool TryReadCache(Integer RecNo);
  void SpanReadCache(Integer StartRecNo, Integer EndRecNo);

  // Locks (ZvShared_Locks.cpp).
  // A record lock that is granted also rolls back what a dead writer left in the table's
  // folder (the caller reads the record after it), and raises when that cannot be done.
  TzvGetResult LockRec(Integer RecNo, bool Retry, const String& Text);
  void UnlockRec(Integer RecNo);
  void LockTable();
  void UnlockTable();
  void LockBTree();
  void UnlockBTree(bool Force);
  // The index head and the keys of every index (each index definition's LockKey).
  void LockIndexs();
  void UnlockIndexs();
  bool LockInContext(Integer RecNo);
  bool LockConflicts(Integer RecNo, const IzvCursor* Cursor);
  // Rolls back the journals of dead writers in the table's folder (cheaply when nothing
  // changed there); after a rollback by any process the cached window and nodes go.
  void CheckJournals();
  // The recovery generation of the table's folder (see JournalGeneration).
  Int64 RecoveryGen() const;
  bool EditConflicts(Integer RecNo, const IzvCursor* Cursor);
  TzvGetResult HoldLock(IzvCursor* Cursor, Integer RecNo, bool Retry, const String& Text);
  void ReleaseLock(const IzvCursor* Cursor, Integer RecNo);
  void ReleaseLocks(const IzvCursor* Cursor, bool Force);
  // Record unlocks between the two (nested: the outermost pair) are gathered and made at the
  // end, records that follow each other in one call where the process holds nothing else
  // between them. EndUnlockBatch never raises (failures go to the unlock error handler).
  void BeginUnlockBatch();
  void EndUnlockBatch();
  void DropLock(const IzvCursor* Cursor, Integer RecNo) override;
  // A cursor's locks, and its records captured by the transaction, pass to another cursor of
  // this table.
  void TransferLocks(IzvCursor* Src, IzvCursor* Dst);
  // The group lock user of record locks: 0 for the system database and tables without one.
  Integer RecLockUser() const;

  // Records (ZvShared_Records.cpp).
  TzvGetResult ReadRec(TCacheMode CacheMode, bool Locked, bool Retry, TzvRecordStates Include, Integer RecNo,
                       Byte* Buffer);
  Word CrcRec(const Byte* Buffer, Word Seed) const override;
  Integer WriteRec(TCacheMode CacheMode, Integer RecNo, Byte* Buffer, const Byte* OldBuffer, Integer Marker);
  void ReadRaw(Integer RecNo, Byte* Buffer);
  void WriteRaw(Integer RecNo, Byte* Buffer);
  Integer AddRec(TCacheMode CacheMode, TzvDataHead8& Head, bool Append);
  Integer DeleteRec(TCacheMode CacheMode, TzvDataHead8& Head, Integer RecNo);
  Integer CheckRec(TCacheMode CacheMode, TzvRecordStates Include, Integer RecNo, const Byte* Buffer);
  void FirstRev(Byte* Buffer, Integer Offset);
  void NextRev(Byte* Buffer, const Byte* OldBuffer);
  void EditRev(Byte* Buffer, const Byte* OldBuffer);
  Integer ChangeSize(const Byte* Buffer, const Byte* OldBuffer) const;
  bool IsStampedUser(const Byte* Buffer, const TzvRecordStamp& Stamp) const;
  bool IsStampedTime(const Byte* Buffer, const TzvRecordStamp& Stamp) const;
  bool LostStamp(const Byte* Buffer, const Byte* OldBuffer, const TzvRecordStamp& Stamp) const;
  void LostStamps(const Byte* Buffer, const Byte* OldBuffer, Integer RecNo) const;
  void CheckRequireds(const Byte* Buffer) const;
  void CheckAutoIncs(const Byte* Buffer) const;
  void InvariantRec(const Byte* Buffer, const Byte* OldBuffer);
  void ConvertSNANs(Byte* Buffer) const;
  // Zeroes the calculated area and evaluates every calculated field in definition order.
  void CalcRec(Byte* Buffer);
  String Describe(const Byte* Buffer) const;
  bool IsCached() const;
  void CacheEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer);
  void DataEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer);

  // Index file and nodes (ZvShared_Nodes.cpp).
  void OpenBTree();
  void ReadBTree(bool Locked, bool Force) override;
  void WriteBTree(bool Force);
  Int64 NodeOfs(Integer NodeID) const { return static_cast<Int64>(NodeID) * FKeyNodeSize; }
  Integer NodeMax();
  void ReadNode(TzvTree* Tree, Integer NodeID, Byte* NodePtr) override;
  void WriteNode(TzvTree* Tree, Integer NodeID, Byte* NodePtr, const Byte* OldPtr) override;
  Integer AddNode() override;
  void DeleteNode(Integer NodeID, bool Force) override;
  void ResetBTree();
  void EmptyBTree();
  // Builds every tree from the keys of every record: Keys[i] holds index i's keys, each
  // FKeySize bytes followed by nothing, paired with record numbers; sorted here.
  struct TKeyEntry {
    std::string Key;
    Integer RecNo;
  };
  // What a rebuild reports while it builds the trees: a unique index's repeated key (its index
  // number and the record whose key equals the one before it in sorted order) and progress.
  // An exception from ReIndex is logged and the build goes on.
  struct TzvBuildEvents {
    std::function<void(Integer IndexNo, Integer RecNo)> ReIndex;
    std::function<void(TzvTree* Tree)> Progress;
  };
  void CreateBTree(std::vector<std::vector<TKeyEntry>>& Keys, const TzvBuildEvents* Events = nullptr);
  // A new-index set with one memory index per index of the table, bound to Cursor, empty:
  // the cursor collects keys in it to build or rebuild the trees.
  std::unique_ptr<TzvNewIndexs> CreateNewIndexs(IzvIndexCursor* Cursor);
  // A set of memory index definitions mirroring the table's indexes (a transaction keeps two:
  // the keys it adds and the keys it deletes).
  std::unique_ptr<TzvIndexDefs> CreateMemIndexs();
  // The tree of index Index: its stored index definition owns it.
  TzvTree* GetTree(Integer Index) const;
  // The stored indexes come first in the index list; memory indexes follow them.
  Integer TreeCount() const { return FIndexDefs ? std::min(FNumIndexs, FIndexDefs->GetCount()) : 0; }

  // I/O event log entry for this table.
  void LogIO(TzvDiskIO DiskIO, TzvEventOp Op, Integer Param, bool Locked) override;
  String OwnerNames() const;

  // ---- configuration ----
  const TzvSessionParams* FSession;  // nil: defaults
  IzvTableDatabase* FDatabase;
  String FTableName, FRawTableName, FBaseName, FRecordName, FLockHeadName;
  bool FIsCustom = false;
  bool FReadOnly = false, FExclusive = false, FNonIndexed = false, FNoInvariants = false, FSoftExclusive = false,
       FSequential = false, FIgnoreFileVersion = false;

  // ---- state ----
  Integer FRefCount = 0;
  bool FCanWrite;
  std::unique_ptr<TOSFile> FDataHandle, FKeyHandle;
  Integer FDataLevel = 0, FKeyLevel = 0;
  TzvFileHead8 FFileHead;
  TzvKeySig FKeySig;
  TzvDataHead8 FDataHead;
  TzvKeyHead8 FKeyHead;
  Integer FRecLimit = 0;
  Integer FNumFields = 0, FNumCtrls = 0, FNumIndexs = 0;
  std::unique_ptr<TzvFieldDefs> FFieldDefs, FCtrlDefs;
  std::unique_ptr<TzvIndexDefs> FIndexDefs;
  Integer FCtrlBufSize = 0, FDiskBufSize = 0, FCalcBufSize = 0, FFieldBufSize = 0, FRecElemSize = 0,
          FRecBufSize = 0, FKeyBufSize = 0;
  std::vector<Byte> FEncBuffer, FOldEncBuffer;
  bool FCalcFloats = false;
  SmallInt FCalcIndex = 0;
  std::vector<Byte> FDfltBuffer;
  Integer FDataHeadOffset = 0, FDataHeadSize = 0, FSchemaSize = 0;
  Integer FCtrlOffset = 0, FFieldOffset = 0, FMarkOffset = 0, FAutoOffset = 0;
  TzvRecordLayout FLayout;  // stamps, revision and auto-increment offsets (-1 / 0: none)
  Integer FKeyHeadSize = 0, FKeyNodeSize = 0, FNodeHeadSize = 0, FKeyDataSize = 0;
  std::vector<Byte> FNode7, FNodeEnc, FOldEnc;
  std::vector<IzvCursor*> FCursors;
  Integer FCacheReadCount = 0, FCacheWriteCount = 0, FCacheRecs = 0;
  std::vector<TzvFieldDef*> FReals, FAutoIncs, FRequireds, FEncrypteds;
  TzvFieldDef* FAutoFile = nullptr;
  IzvShareContext* FShareCtx = nullptr;  // not owned: the transaction's
  std::unique_ptr<TzvRecMap> FLockMap;
  Integer FHeadCount = 0, FCtrlCount = 0, FBTreeCount = 0;
  Integer FUnlockBatchDepth = 0;
  std::vector<Integer> FUnlockBatch;  // record locks to give back at the end of the batch
  String FJournalFolder;      // the folder whose journals cover this table
  Int64 FSeenRecoveryGen = 0; // the recovery generation the cached window and nodes belong to
  bool FHeadDirty = false;
  Integer FPrimaryIndex = -1, FPrimaryField = -1;
  TzvField FDataField, FOldDataField;
  TzvFieldDef* FICProdRetainYearsTracking = nullptr;
  TzvFieldDef* FOEHeadPackingSlipCount = nullptr;
  TzvFieldDef* FOEHeadDocumentClass = nullptr;
  TzvFieldDef* FOEHeadGenerationBasis = nullptr;
  TzvFieldDef* FOEHeadPostStatus = nullptr;
  TzvFieldDef* FOEHeadInvoiceID = nullptr;
  Integer FTreeNodeSize = 0;  // in-memory node size of the trees, fixed by the level the schema is read at

  // Session values with their defaults.
  const TzvSessionParams& Session() const override;
  bool GetWriteMin() const { return Session().FWriteMin; }

  // The store the table's trees and record maps reach it through (the rest of IzvNodeStore
  // and IzvRecordStore is declared with the operations above).
  const String& NodeTableName() const override { return FTableName; }
  const String& NodeRawTableName() const override { return FRawTableName; }
  const String& NodeRecordName() const override { return FRecordName; }
  bool NonIndexed() const override { return FNonIndexed; }
  Integer KeyLevel() const override { return FKeyLevel; }
  Integer KeyNodeSize() const override { return FKeyNodeSize; }
  Integer KeyDataSize() const override { return FKeyDataSize; }
  Integer LastNode() const override { return FKeyHead.LastNode; }
  Integer AppendNodeNumber() override { return ++FKeyHead.LastNode; }
  bool KeyFileExclusive() const override;
  void ReadTreeHeadBytes(SmallInt TreeID, Byte* Head) override;
  void WriteTreeHeadBytes(SmallInt TreeID, const Byte* Head) override;
  TLockOp ContendTree(SmallInt TreeID, Integer User, TLockOp LockOp, bool Excl, bool Defer,
                      const String& Text) override;
  void ReleaseTree(SmallInt TreeID, Integer User, TLockOp LockOp) override;
  Integer RecBufSize() const override { return FRecBufSize; }

 private:
  void ReadKeySig();
  void ReadSchema();
  void AddCalcFields();
  void CreateIndexFile();
  void SetNodeGeometry();
  void CheckOpenVersion();
  void ReadDataHeadBytes(bool Locked);
  void EncipherNode(const TzvTree* Tree, const Byte* Plain, Byte* Dest) const;
  void DecipherNode(const TzvTree* Tree, Byte* Node) const;
  void CryptFields(Byte* Buffer, bool Encipher) const;
  void ReadSlot(TCacheMode CacheMode, Integer RecNo, Byte* Buffer);
  Integer ReadMark(TCacheMode CacheMode, Integer RecNo);
  [[noreturn]] void RaiseDamaged(const String& What, Integer Value, Integer At) const;

  // ---- whole-table operations (ZvShared_Whole.cpp) ----
 public:
  // Sets the data file to exactly the length that holds LastRec slots: cuts or grows it.
  void ResizeData(Integer LastRec);
  // Count slots from RecNo, byte for byte as stored (check word, mark and enciphered fields
  // untouched), in one read or one write.
  void ReadSlots(Integer RecNo, Integer Count, Byte* Buffer);
  void WriteSlots(Integer RecNo, Integer Count, const Byte* Buffer);
  // Each counter of Head that is not 0x80000000 replaces the data head's.
  void MergeHead(const TzvDataHead8& Head);

  // ---- write journal (ZvShared_Records.cpp) ----
 public:
  // Under the thread's write guard, journals the slots RecNos as they stand, without a sync:
  // a writer that names the slots it is about to write first pays one journal sync for all
  // of them instead of one per scattered slot. Does nothing without an active journal.
  // With Head the data head is named too. Adjacent slots are journaled as one range.
  void JournalSlots(const std::vector<Integer>& RecNos, bool Head = false);
};

// Lock message helpers.
void CheckGetResult(TzvGetResult Result, const String& Name);
void CheckLockOutcome(TLockOp Outcome, const String& Name);
[[noreturn]] void RaiseLockError(const String& Fmt, std::initializer_list<TVarRec> Args);
String AccessDeniedText(Integer Kind, const String& Name, Integer Minutes, const String& Extra);

}  // namespace ledgora
