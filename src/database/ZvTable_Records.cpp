// Record changes, locks, stamps, counters and held posts of the table dataset.
#include <cstring>

#include "SysUtils.h"
#include "ZvCursor.h"
#include "ZvDatabase.h"
#include "ZvFieldDefs.h"
#include "ZvShared.h"
#include "ZvTable.h"
#include "ZvTracking.h"

namespace ledgora {

// Outside a transaction (and for partial joins) the dataset's record lock is its own to give
// back; a full join leaves it to the transaction's end.
namespace {

bool OwnsRecordLock(const TzvDatabase* Database, TzvTransactMode Mode) {
  return Database == nullptr || Mode != tmFull || !Database->InTransaction();
}

}  // namespace

void TzvCustomTable::LockCurrent(Byte* Buffer) {
  CheckGetResult(FCursor->GetCurrentRecord({zvLock}, Buffer), GetRecordName());
}

void TzvCustomTable::InternalEdit() {
  FCursor->CacheFlush();
  LockCurrent(TDataSet::ActiveBuffer());
}

void TzvCustomTable::InternalInsert() { FCursor->InsertRecord(); }

void TzvCustomTable::InternalPost() {
  Byte* b = TDataSet::ActiveBuffer();
  if (GetState() == dsEdit) {
    FCursor->UpdateRecord(b, false);
  } else {
    FCursor->AddRecord(b, GetBookmarkFlag(b) == bfEOF, false);
  }
  FCursor->CacheFlush();  // the buffer is the framework's, not the cursor's
  const Integer recNo = FCursor->GetRecNo();
  std::memcpy(b + FBookmarkOfs, &recNo, 4);
}

void TzvCustomTable::InternalAddRecord(const Byte* Buffer, bool Append) {
  std::memcpy(FScratch.data(), Buffer, FScratch.size());
  FCursor->InsertRecord();
  FCursor->AddRecord(FScratch.data(), Append, false);
  FCursor->CacheFlush();
}

void TzvCustomTable::InternalDelete() {
  FCursor->CacheFlush();
  LockCurrent(FScratch.data());
  FCursor->DeleteRecord(TDataSet::ActiveBuffer());
  FCursor->CacheFlush();
}

void TzvCustomTable::InternalCancel() {
  if (GetState() == dsEdit && OwnsRecordLock(FDatabase, FTransactMode)) FCursor->ReleaseRecord();
  FCursor->CacheFlush();
}

void TzvCustomTable::Cancel() { TnIndexDataSet::Cancel(); }

// ---- locks ----

void TzvCustomTable::Lock() {
  CheckActive();
  UpdateCursorPos();
  FCursor->CacheFlush();
  LockCurrent(FScratch.data());
}

bool TzvCustomTable::TryLock() {
  CheckActive();
  UpdateCursorPos();
  FCursor->CacheFlush();
  return FCursor->GetCurrentRecord({zvLock, zvTry}, FScratch.data()) == zvOK;
}

void TzvCustomTable::Unlock() {
  CheckActive();
  if (OwnsRecordLock(FDatabase, FTransactMode)) FCursor->ReleaseRecord();
}

void TzvCustomTable::UnlockAll() {
  CheckActive();
  if (!OwnsRecordLock(FDatabase, FTransactMode)) return;
  FCursor->ReleaseRecord();
  FShared->ReleaseLocks(FCursor.get(), false);
}

void TzvCustomTable::LockHead() {
  CheckActive();
  FShared->LockHead();
}

void TzvCustomTable::UnlockHead() {
  CheckActive();
  FShared->UnlockHead(false);
}

void TzvCustomTable::TransferLocks(TzvCustomTable* Dest) {
  CheckActive();
  Dest->CheckActive();
  if (Dest->FShared != FShared) throw EDatabaseError(u"Locks pass only between datasets of one table");
  const Integer rec = FCursor->FLockRec;
  if (rec == 0 || Dest->FCursor->FLockRec != 0) return;
  // one file, one process: the lock stays taken; only the cursor that gives it back changes
  Dest->FCursor->FLockRec = rec;
  FCursor->FLockRec = 0;
}

// ---- stamps, revision and counters ----

namespace {

void CheckEditing(TzvCustomTable& Table) {
  if (Table.GetState() != dsEdit && Table.GetState() != dsInsert) DatabaseError(SDB::NotEditing, &Table);
}

}  // namespace

void TzvCustomTable::ApplyStamp(const TzvRecordStamp& Stamp) {
  CheckEditing(*this);
  TzvNowTime now;
  FCursor->GetNowTime(now);
  FCursor->ApplyStamp(TDataSet::ActiveBuffer(), Stamp, now);
  TnIndexDataSet::DataEvent(deRecordChange, 0);
}

void TzvCustomTable::StampModified() { ApplyStamp(FShared->FLayout.Modified); }
void TzvCustomTable::StampCreated() { ApplyStamp(FShared->FLayout.Created); }

void TzvCustomTable::TickRevision() {
  CheckEditing(*this);
  FCursor->TickRevision(TDataSet::ActiveBuffer());
  TnIndexDataSet::DataEvent(deRecordChange, 0);
}

Integer TzvCustomTable::RecordAuto(Integer Count) {
  CheckActive();
  if (Count < 0) throw EDatabaseError(u"Invalid count %d", {Count});
  return FCursor->GetRecordAuto(Count);
}

void TzvCustomTable::PostEdit() {
  CheckEditing(*this);
  Post();
  Edit();
}

void TzvCustomTable::EmptyTable() {
  CheckActive();
  CheckBrowseMode();
  FCursor->Empty();
  First();
}

void TzvCustomTable::CommitPost() {
  if (GetState() != dsEdit && GetState() != dsInsert) return;
  FCursor->CacheFlush();
  SetState(dsBrowse);
  Resync(TResyncMode());
}

void TzvCustomTable::RollbackPost() {
  if (GetState() != dsEdit && GetState() != dsInsert) return;
  if (FTransactMode == tmPartial) FCursor->RollbackRecord();
  TnIndexDataSet::Cancel();
}

// ---- copies ----

void TzvCustomTable::CopyCustomFieldsTo(TzvCustomTable* Dest) {
  CheckActive();
  Dest->CheckActive();
  CheckEditing(*Dest);
  const TzvFieldDefs& defs = *FShared->FFieldDefs;
  const TzvFieldDefs& destDefs = *Dest->FShared->FFieldDefs;
  for (const TzvFieldSchemaDef* item : defs.FCustomItems) {
    const TzvFieldDef* from = static_cast<const TzvFieldDef*>(item);
    const TzvFieldDef* to = destDefs.FindField(from->FFieldName);
    if (to == nullptr || !SameText(to->FDomainName, from->FDomainName)) continue;
    TField* src = FieldByName(from->FFieldName);
    TField* dst = Dest->FieldByName(to->FFieldName);
    if (src->GetDataType() != dst->GetDataType())
      throw EDatabaseError(u"Field types do not match - copying %s (%s) to %s (%s)",
                           {src->GetFieldName(), FieldTypeName(src->GetDataType()), dst->GetFieldName(),
                            FieldTypeName(dst->GetDataType())});
    if (src->GetIsNull())
      dst->Clear();
    else
      dst->SetAsVariant(src->GetAsVariant());
  }
}

}  // namespace ledgora

namespace ledgora {

TzvWordDest* TzvCustomTable::WordDest(IzvWordManager* Manager) {
  CheckActive();
  if (!FWordDests) {
    FWordDests = std::make_unique<TzvWordDests>();
    TzvShared* shared = FCloneTable ? FCloneTable->FShared : FShared;
    if (FDatabase) FDatabase->BuildWordDests(shared, *FWordDests);
  }
  for (Integer i = 0; i < FWordDests->Count(); ++i)
    if (FWordDests->GetItem(i)->FWordManager == Manager) return FWordDests->GetItem(i);
  return nullptr;
}

void TzvCustomTable::WordUndo(IzvWordManager* Manager) {
  if (TzvWordDest* dest = WordDest(Manager)) ledgora::WordUndo(*dest, ActiveBuffer());
}

void TzvCustomTable::WordAdd(TzvWordDest* Dest) {
  CheckActive();
  if (Dest) WordSolo(*Dest, ActiveBuffer(), 1);
}

}  // namespace ledgora
