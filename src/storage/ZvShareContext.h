// The share context: what one transaction has captured in one table file, and the steps of
// the multi-table commit that work on that file. The share list of a transaction holds one
// context per table file, ordered by table name; every commit phase walks it in that order,
// so the locks of several tables are always requested in the same order.
//
// Life of a context: Create (first capture in the transaction) -> records and keys captured
// by the table's cursors (FRecMap, FAddNewDefs, FDelOldDefs) -> commit steps:
//   capture  Prepare (Build), AcqHeads, AcqRecs, CheckRevs/AcqRevs, AcqSurrs, TrackWords,
//            TrackRecs, AcqKeys (FReadMap = FNewMap from here)
//   commit   WriteRecs, WriteKeys, Fixup
//   release  RelKeys, RelHeads (always)
//   after    SendEvents
//   end      RelRecs (FReadMap = FRecMap again), then the context is freed
// or, after a failed capture or commit and on abort: Revert (and Cleanup for tracking tables).
// While it lives, FShared->FShareCtx points to it and it holds one reference on the file.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Types.h"
#include "ZvCursor.h"
#include "ZvField.h"
#include "ZvIndexDef.h"
#include "ZvRecMaps.h"
#include "ZvShared.h"

namespace ledgora {

class TzvContext;
class TzvShareList;
class TzvFieldDef;

class TzvShareContext : public IzvShareContext, public IzvRecMapContext, public IzvCursorKeySets {
 public:
  // Creates the context of Shared inside Context's share list (sorted by table name), sets
  // Shared->FShareCtx and takes one reference on Shared. A second context for the same table
  // name is refused (EStringListError), and without a commit unit (InitCommitPhases) the
  // context has no share list: an assertion.
  static TzvShareContext* Create(TzvShared* Shared, TzvContext* Context);
  // Finish; clears FShared->FShareCtx, releases the reference and leaves the share list.
  ~TzvShareContext() override;
  TzvShareContext(const TzvShareContext&) = delete;
  TzvShareContext& operator=(const TzvShareContext&) = delete;

  // IzvShareContext
  bool InContext(Integer HeadID, bool Acquire) override;
  bool RecCaptured(Integer RecNo) override;
  std::vector<Integer>& DeletedNodes() override { return FDelNodeList; }
  void TransferRecords(IzvCursor* Src, IzvCursor* Dst) override;
  void IndexOwnerChanged(const TzvIndexDef* Def, IzvIndexCursor* NewOwner) override;
  // IzvRecMapContext
  Integer CurrentSection() const override;
  // IzvCursorKeySets
  TzvIndexDef* AddedKeys(const TzvIndexDef* Index) override;
  TzvIndexDef* DeletedKeys(const TzvIndexDef* Index) override;

  // The cursor gives up its records and locks (it is freed during the transaction).
  void Release(IzvCursor* Cursor);
  // RelKeys, RelHeads, RelRecs; then every cursor of the file loses its capture state.
  void Finish();

  // Commit steps: the capture up to the keys in ZvShareContext.cpp, the rest in
  // ZvShareContext_Write.cpp.
  void Examine();
  void Build();
  void Prepare();
  void AcqHeads();
  void AcqRecs();
  void AcqSurrs();
  void TrackWords();
  void TrackRecs();
  void CheckRevs();
  TzvRevMap* AcqRevs(const TzvFieldDef* FieldDef);
  void AcqKeys();
  void CheckRecs();
  // Names every range WriteRecs and WriteKeys will change (slots, heads, nodes) to the
  // thread's journal, without a sync: the commit then pays one journal sync for all tables.
  void JournalWrites();
  void WriteRecs();
  void WriteKeys();
  void Fixup();
  void SendEvents();
  void Revert();
  void Cleanup();
  void RelHeads();
  void RelKeys();
  void RelRecs();

  // True when the transaction changed anything in this file.
  bool HasChanges() const;
  TzvRecList& StateList(TzvUpdateState State) { return FStateList[State]; }

  TzvBaseMap* FReadMap;              // FRecMap, or FNewMap from the end of AcqKeys until RelRecs/Revert
  bool FStatesBuilt = false;         // the state lists are filled
  TzvShareList* FOwner = nullptr;    // the list that holds this context
  TzvContext* FContext;
  TzvShared* FShared;                // one reference held
  TzvRecMap FRecMap;                 // captured records by record number; owns the elements
  TzvUpdatePhase FPhase = upDefault;
  std::unique_ptr<TzvIndexDefs> FAddNewDefs, FDelOldDefs;  // the transaction's added / deleted keys
  TzvField FAutoField, FAutoFile;    // scratch accessors: surrogate fields, the account-file field
  std::unique_ptr<TzvRevMap> FRevMap;
  std::array<TzvRecList, 6> FStateList;  // indexed by TzvUpdateState; elements owned by FRecMap
  std::vector<bool> FHeadsCaptured;  // 0 data head, 1..n trees, n + 1 index head
  TzvRecList FDelElemList;           // deletions whose slots are still to be freed or reused
  std::vector<Integer> FDelNodeList; // index nodes freed by the transaction
  TzvNewMap FNewMap;                 // the records by their committed numbers; not owning
  Int64 FRecoveryGen = 0;            // the folder's recovery generation when the table joined

 private:
  TzvShareContext(TzvShared* Shared, TzvContext* Context);
  void AddToState(TzvRecElem* Elem);
  void RemoveFromState(TzvRecElem* Elem);
  void ReadHeadsBack();
  const TzvFieldDef* FRevField = nullptr;  // the field FRevMap was built for
  Integer FLastRecAtAcquire = 0;
  Integer FLastNodeAtAcquire = 0;
  bool FAddedRecords = false;              // AcqRecs numbered new records
  bool FReferenced = false;                // holds its reference on FShared
};

// The share contexts of one transaction, sorted by table name (ASCII letters folded),
// duplicates refused. Owns its contexts.
class TzvShareList {
 public:
  TzvShareList() = default;
  ~TzvShareList() { Clear(); }
  TzvShareList(const TzvShareList&) = delete;
  TzvShareList& operator=(const TzvShareList&) = delete;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TzvShareContext* GetItem(Integer Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TzvShareContext* FindCtx(const String& Value) const;
  // Frees the contexts from the last to the first.
  void Clear();

  // Inserts under Ctx's table name; raises when the name is already listed.
  void Add(TzvShareContext* Ctx);
  void Remove(TzvShareContext* Ctx);

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  bool Find(const String& Name, size_t& Index) const;
  std::vector<TzvShareContext*> FItems;
};

}  // namespace ledgora
