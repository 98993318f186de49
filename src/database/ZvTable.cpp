#include "ZvTable.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "DateTime.h"
#include "ZvCursor.h"
#include "ZvDatabase.h"
#include "ZvField.h"
#include "ZvFieldAccess.h"
#include "ZvFiltSort_Object.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvMetaData.h"
#include "ZvSession.h"
#include "ZvShared.h"
#include "nBinaryFields.h"
#include "nDateFields.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "nVariantField.h"

namespace ledgora {

namespace {

constexpr const char16_t* kOpenDatabase = u"Cannot perform this operation on an open database";

// The open table files of the process, one per database and file: the datasets of one table
// share its record locks, head lock and transaction share context.
struct TSharedEntry {
  TzvShared* Shared = nullptr;
  Integer Users = 0;
};
using TSharedKey = std::pair<const TzvDatabase*, String>;
std::map<TSharedKey, TSharedEntry>& SharedFiles() {
  static std::map<TSharedKey, TSharedEntry> files;
  return files;
}

// The engine settings of a database's session, which open files read while they live (a
// transaction's share context may keep a file open past its last dataset): one copy per
// database, kept for the process.
const TzvSessionParams* ParamsOf(const TzvDatabase* Database) {
  static std::map<const TzvDatabase*, std::unique_ptr<TzvSessionParams>> params;
  auto& p = params[Database];
  if (!p) p = std::make_unique<TzvSessionParams>();
  *p = Database->GetSession() ? Database->GetSession()->Params() : TzvSessionParams();
  return p.get();
}

}  // namespace

TzvCustomTable::TzvCustomTable(TComponent* AOwner) : TnIndexDataSet(AOwner) {}

TzvCustomTable::~TzvCustomTable() {
  Destroying();
  if (GetActive()) {
    try {
      Close();
    } catch (...) {  // nothing escapes a destructor; the files close with their last user
    }
  }
  CloseShared();
}

// ---- naming and opening ----

void TzvCustomTable::CheckClosed() const {
  if (const_cast<TzvCustomTable*>(this)->GetActive()) throw EDatabaseError(kOpenDatabase);
}

void TzvCustomTable::SetSessionName(const String& Value) {
  CheckClosed();
  FSessionName = Value;
}

void TzvCustomTable::SetDatabaseName(const String& Value) {
  CheckClosed();
  FDatabaseName = Value;
}

void TzvCustomTable::SetTableName(const String& Value) {
  CheckClosed();
  FTableName = Value;
}

void TzvCustomTable::SetExclusive(bool Value) {
  CheckClosed();
  FExclusive = Value;
}

void TzvCustomTable::SetDatabase(TzvDatabase* Value) {
  CheckClosed();
  FDatabaseObject = Value;
}

TzvDatabase* TzvCustomTable::GetDatabase() {
  if (FDatabase) return FDatabase;
  if (FDatabaseObject) return FDatabaseObject;
  TzvSession* session = FSessionName.empty() ? DefaultSession() : FindSession(FSessionName);
  if (session == nullptr) throw EDatabaseError(u"Invalid session name %s (%s)", {FSessionName, FTableName});
  return session->FindDatabase(FDatabaseName.empty() ? String(u"Company") : FDatabaseName);
}

IzvCursorDatabase* TzvCustomTable::Database() { return FDatabase; }

String TzvCustomTable::DisplayName() const {
  const String name = const_cast<TzvCustomTable*>(this)->GetName();
  if (GetOwner() && !GetOwner()->GetName().empty()) return GetOwner()->GetName() + u"." + name;
  return name.empty() ? FTableName : name;
}

String TzvCustomTable::GetRecordName() {
  String name = TnDataSet::GetRecordName();
  if (name.empty() && FShared) name = FShared->FRecordName;
  return name.empty() ? FTableName : name;
}

void TzvCustomTable::OpenShared() {
  TzvDatabase* db = GetDatabase();
  if (FTableName.empty()) throw EDatabaseError(u"Table name missing");
  if (!db->TableExists(FTableName)) {
    throw EDatabaseError(u"Table '%s' not found in database '%s'", {FTableName, db->DatabaseName()});
  }
  const String file = db->TableFileName(FTableName);
  auto& files = SharedFiles();
  const TSharedKey key{db, UpperCase(file)};
  auto it = files.find(key);
  if (it == files.end() || FExclusive) {
    if (it != files.end()) throw EDatabaseError(u"Table '%s' is open already; it cannot be opened exclusively", {FTableName});
    TSharedEntry e;
    e.Shared = new TzvShared(ParamsOf(db), db, db->GetSession() == nullptr || db->GetSession()->FCanWrite);
    e.Shared->FBaseName = file;
    e.Shared->FExclusive = FExclusive;
    try {
      e.Shared->Open(true);
    } catch (...) {
      delete e.Shared;
      throw;
    }
    e.Shared->AddRef(nullptr);  // the registry's own reference
    it = files.emplace(key, std::move(e)).first;
  }
  ++it->second.Users;
  FShared = it->second.Shared;
  FDatabase = db;
}

void TzvCustomTable::CloseShared() {
  if (FShared == nullptr) return;
  auto& files = SharedFiles();
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->second.Shared != FShared) continue;
    if (--it->second.Users == 0) {
      TzvShared* shared = it->second.Shared;
      files.erase(it);
      shared->Release(nullptr);  // a transaction's share context may keep it open until its end
    }
    break;
  }
  FShared = nullptr;
  FDatabase = nullptr;
}

void TzvCustomTable::InternalOpen() {
  if (FCloneTable == nullptr) OpenShared();
  try {
    FCursor = std::make_unique<TzvCursor>(this, FShared->FSession, FShared->FCanWrite, FShared);
    FCursor->InitCursor();
    FLookup = std::make_unique<TzvCursor>(this, FShared->FSession, FShared->FCanWrite, FShared);
    FLookup->InitCursor();
    FRecordBytes = static_cast<Integer>(FCursor->FBuffer.size());
    FScratch.assign(static_cast<size_t>(FRecordBytes), 0);
    if (GetFieldCount() == 0) CreateDefaultFields();
    BindFields(true);
    LoadIndexDefs();
    FRecordSize = static_cast<Word>(FRecordBytes);
    FRecInfoOfs = FRecordSize;
    FRecCalcOfs = 1;
    FBookmarkOfs = FRecordSize + FRecCalcOfs + GetCalcFieldsSize();
    FKeyBytes = 0;
    if (FShared->FIndexDefs)
      for (Integer i = 0; i < FShared->FIndexDefs->GetCount(); ++i)
        FKeyBytes = std::max<Integer>(FKeyBytes, FShared->FIndexDefs->GetItem(i)->FIndexDesc.FKeySize);
    FBookmarkSize = 4 + FKeyBytes;
    FRecBufSize = FBookmarkOfs + FBookmarkSize;
    if (FDatabase) FDatabase->AddDataset(this);
    TnIndexDataSet::InternalOpen();
  } catch (...) {
    if (FDatabase) FDatabase->RemoveDataset(this);
    FLookup.reset();
    FCursor.reset();
    if (FCloneTable == nullptr) CloseShared();
    throw;
  }
}

void TzvCustomTable::InternalClose() {
  TnIndexDataSet::InternalClose();
  if (FDatabase) FDatabase->RemoveDataset(this);
  FWordDests.reset();
  FLookup.reset();
  FCursor.reset();
  BindFields(false);
  for (auto it = FDefaultFields.rbegin(); it != FDefaultFields.rend(); ++it) delete *it;
  FDefaultFields.clear();
  FieldDefs().Clear();
  IndexDefs().Clear();
  if (FCloneTable) {
    FShared->Release(nullptr);
    FShared = nullptr;
    FDatabase = nullptr;
    FCloneTable = nullptr;
  } else {
    CloseShared();
  }
}

void TzvCustomTable::CloneCursor(TzvCustomTable* Source, bool Full) {
  CheckClosed();
  Source->CheckActive();
  FTableName = Source->FTableName;
  FDatabaseName = Source->FDatabaseName;
  FSessionName = Source->FSessionName;
  FCloneTable = Source;
  FShared = Source->FShared;
  FShared->AddRef(nullptr);
  FDatabase = Source->FDatabase;
  SetIndexName(Source->GetIndexName());
  try {
    Open();
  } catch (...) {
    if (FShared) FShared->Release(nullptr);
    FShared = nullptr;
    FDatabase = nullptr;
    FCloneTable = nullptr;
    throw;
  }
  if (Full && !Source->IsEmpty()) {
    Source->UpdateCursorPos();
    if (FCursor->MoveToCursor(Source->FCursor.get(), FScratch.data())) Resync(TResyncMode{rmExact, rmCenter});
  }
}

// ---- fields ----

TnField* TzvCustomTable::CreateFieldClassEx(const TzvFieldDef& Def, TComponent* AOwner) {
  const bool text = Def.FDataType == zvString || Def.FDataType == zvCString;
  if (text && Def.FAttributes.Contains(faLink)) return new TnUpperField(AOwner);
  if (text && Def.FAttributes.Contains(faFixed)) return new TnReferenceField(AOwner);
  switch (Def.FDataType) {
    case zvString: case zvCString: return new TnStringField(AOwner);
    case zvUString: case zvCUString: return new TnWideStringField(AOwner);
    case zvByte: case zvInt: return new TnSmallintField(AOwner);
    case zvWord: return new TnWordField(AOwner);
    case zvTiny: return new TnShortIntField(AOwner);
    case zvLong: case zvRowID: return new TnIntegerField(AOwner);
    case zvAutoInc: return new TnAutoIncField(AOwner);
    case zvHuge: return new TnLargeintField(AOwner);
    case zvReal: return new TnFloatField(AOwner);
    case zvBool: case zvCBool: return new TnBooleanField(AOwner);
    case zvDate: case zvDosDate: return new TnDateField(AOwner);
    case zvTime: return new TnTimeField(AOwner);
    case zvDateTime: case zvTimestamp: return new TnDateTimeField(AOwner);
    case zvVariant: return new TnVariantField(AOwner);
    case zvBytes: return new TnBytesField(AOwner);
    case zvVarBytes: return new TnVarBytesField(AOwner);
  }
  return nullptr;
}

namespace {

Integer FieldSizeOf(const TzvFieldDef& Def) {
  switch (Def.FDataType) {
    case zvString: case zvCString: case zvBytes: return Def.FDataSize;
    // the stored slot holds a length word (and a type word) before the payload
    case zvVarBytes: return Def.FDataSize - 2;
    case zvVariant: return Def.FDataSize - 4;
    case zvUString: case zvCUString: return Def.FDataSize / 2;
    default: return 0;
  }
}

}  // namespace

void TzvCustomTable::CreateDefaultFields() {
  const TzvFieldDefs& defs = *FShared->FFieldDefs;
  FieldDefs().Clear();
  for (Integer i = 0; i < defs.Count(); ++i) {
    const TzvFieldDef& def = *defs.GetItem(i);
    TnField* f = CreateFieldClassEx(def, this);
    if (f == nullptr) throw EDatabaseError(u"Field '%s' is of an unknown type", {def.FFieldName});
    try {
      if (const Integer size = FieldSizeOf(def); size > 0) f->SetSize(size);
      f->SetFieldName(def.FFieldName);
      f->SetRequired(def.FAttributes.Contains(faRequired));
      FieldDefs().Add(def.FFieldName, f->GetDataType(), f->GetSize(), def.FAttributes.Contains(faRequired));
      f->SetDataSet(this);
    } catch (...) {
      delete f;
      throw;
    }
    FDefaultFields.push_back(f);
  }
}

void TzvCustomTable::LoadIndexDefs() {
  IndexDefs().Clear();
  if (!FShared->FIndexDefs) return;
  const TzvIndexDefs& defs = *FShared->FIndexDefs;
  for (Integer i = 0; i < defs.GetCount(); ++i) {
    const TzvIndexDef* d = defs.GetItem(i);
    TIndexDef* x = IndexDefs().Add(d->FName, d->FFields, d->FIndexDesc.FOptions);
    x->DescFields = d->FDescFields;
  }
  IndexDefs().Updated = true;
}

TzvFieldDefs& TzvCustomTable::GetFieldDefs() {
  CheckActive();
  return *FShared->FFieldDefs;
}

TzvIndexDefs& TzvCustomTable::GetIndexDefs() {
  CheckActive();
  if (!FShared->FIndexDefs) throw EDatabaseError(u"Table '%s' has no indexes", {FTableName});
  return *FShared->FIndexDefs;
}

Variant TzvCustomTable::RawFieldByName(const String& Name) {
  CheckActive();
  TRecordBuffer rec;
  const TzvFieldDef* def = FShared->FFieldDefs->FieldByName(Name);
  if (!GetActiveRecBuf(rec)) return Variant::Null();
  TzvField f;
  f.Using(rec).Using(def);
  return f.IsNull() ? Variant::Null() : f.GetAsVariant();
}

bool TzvCustomTable::GetActiveRecBuf(TRecordBuffer& Buffer) {
  if (GetState() == dsFilter && FScanRow) {
    Buffer = FScanRow;
    return true;
  }
  return TnIndexDataSet::GetActiveRecBuf(Buffer);
}

// Field values pass in the framework's formats, which the cursor's accessors speak, except
// the variant field (whose stored bytes the framework decodes itself) and the timestamp (an
// integer in the file, a millisecond count as a double in the framework).
bool TzvCustomTable::GetStoredFieldData(TField* Field, void* Buffer) {
  TRecordBuffer rec;
  if (!GetActiveRecBuf(rec)) return false;
  const Integer no = Field->GetFieldNo();
  const TzvFieldDef* def = FShared->FFieldDefs->GetItem(no - 1);
  switch (def->FDataType) {
    case zvVariant:
      if (def->IsNull(rec)) return false;
      if (Buffer) std::memcpy(Buffer, rec + def->FOffset, static_cast<size_t>(def->FDataSize));
      return true;
    case zvTimestamp: {
      TzvField f;
      f.Using(rec).Using(def);
      if (f.IsNull()) return false;
      if (Buffer) {
        const double ms = TimeStampToMSecs(DateTimeToTimeStamp(f.GetAsDateTime()));
        std::memcpy(Buffer, &ms, sizeof ms);
      }
      return true;
    }
    default:
      return FCursor->GetField(rec, no, Buffer);
  }
}

void TzvCustomTable::SetStoredFieldData(TField* Field, const void* Buffer) {
  TRecordBuffer rec;
  if (!GetActiveRecBuf(rec)) return;
  const Integer no = Field->GetFieldNo();
  const TzvFieldDef* def = FShared->FFieldDefs->GetItem(no - 1);
  if (Buffer == nullptr) {
    def->Clear(rec);
    return;
  }
  switch (def->FDataType) {
    case zvVariant:
      std::memcpy(rec + def->FOffset, Buffer, static_cast<size_t>(def->FDataSize));
      return;
    case zvTimestamp: {
      double ms;
      std::memcpy(&ms, Buffer, sizeof ms);
      TzvField f;
      f.Using(rec).Using(def).SetAsDateTime(TimeStampToDateTime(MSecsToTimeStamp(ms)));
      return;
    }
    default:
      FCursor->SetField(rec, no, Buffer);
  }
}

// ---- navigation ----

Integer TzvCustomTable::RecNoOf(const Byte* Record) const {
  Integer recNo;
  std::memcpy(&recNo, Record + FBookmarkOfs, 4);
  return recNo;
}

TGetResult TzvCustomTable::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) {
  if (ReadsSuspended()) return GetMode == gmPrior ? grBOF : grEOF;
  FCursor->CacheFlush();
  const TzvGetResult r = GetMode == gmCurrent ? FCursor->GetCurrentRecord({zvFilter}, Buffer)
                                              : FCursor->TraverseGetRecord(GetMode, {zvFilter}, Buffer);
  switch (r) {
    case zvOK: {
      Buffer[FRecInfoOfs] = bfCurrent;
      const Integer recNo = FCursor->GetRecNo();
      std::memcpy(Buffer + FBookmarkOfs, &recNo, 4);
      return grOK;
    }
    case zvBOF: return grBOF;
    case zvEOF: return grEOF;
    case zvIgnored: return GetMode == gmCurrent ? grError : (GetMode == gmPrior ? grBOF : grEOF);
    default: return grError;
  }
}

void TzvCustomTable::InternalFirst() { FCursor->MoveToBOF(); }
void TzvCustomTable::InternalLast() { FCursor->MoveToEOF(); }

void TzvCustomTable::InternalInitRecord(TRecordBuffer Buffer) { FCursor->InitRecord(Buffer); }

void TzvCustomTable::InternalSetToRecord(TRecordBuffer Buffer) {
  FCursor->CacheFlush();
  FCursor->FPosition.RecNo = RecNoOf(Buffer);
  FCursor->FPosition.Index = 0;
  FCursor->FPosition.Key = FCursor->ExtractKey(FCursor->FActiveIndex, Buffer);
}

void TzvCustomTable::InternalGotoBookmark(const Byte* Bookmark) {
  Integer recNo;
  std::memcpy(&recNo, Bookmark, 4);
  if (!FCursor->MoveToRecNo(recNo, FScratch.data())) DatabaseError(SDB::RecordNotFound, this);
}

void TzvCustomTable::InternalGotoBookmarkNearest(const Byte* Bookmark) {
  Integer recNo;
  std::memcpy(&recNo, Bookmark, 4);
  if (FCursor->MoveToRecNo(recNo, FScratch.data())) return;
  TzvIndexDef* index = FCursor->FActiveIndex;
  if (index == nullptr) {
    // record order: the position stays at the slot, and the next read goes on from it
    FCursor->FPosition.RecNo = recNo;
    if (FCursor->TraverseGetRecord(gmNext, {zvFilter}, FScratch.data()) != zvOK) FCursor->MoveToEOF();
    return;
  }
  const TKeyString key(reinterpret_cast<const char*>(Bookmark + 4), static_cast<size_t>(index->FIndexDesc.FKeySize));
  const bool down = index->AllDescending();
  if (!FCursor->MoveToKey(key, static_cast<Integer>(key.size()), down ? fnPrior : fnNext, true) &&
      !FCursor->MoveToKey(key, static_cast<Integer>(key.size()), down ? fnNext : fnPrior, true))
    FCursor->MoveToEOF();
}

void TzvCustomTable::GetBookmarkData(TRecordBuffer Buffer, Byte* Data) {
  std::memcpy(Data, Buffer + FBookmarkOfs, 4);
  std::memset(Data + 4, 0, static_cast<size_t>(FKeyBytes));
  const TKeyString key = FCursor->ExtractKey(FCursor->FActiveIndex, Buffer);
  std::memcpy(Data + 4, key.data(), std::min(key.size(), static_cast<size_t>(FKeyBytes)));
}
void TzvCustomTable::SetBookmarkData(TRecordBuffer Buffer, const Byte* Data) {
  std::memcpy(Buffer + FBookmarkOfs, Data, 4);
}
TBookmarkFlag TzvCustomTable::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FRecInfoOfs]);
}
void TzvCustomTable::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FRecInfoOfs] = static_cast<Byte>(Value);
}

Byte* TzvCustomTable::SpareBuffer() { return GetBufferCount() > 0 ? TempBuffer() : nullptr; }

Integer TzvCustomTable::GetRecNo() {
  CheckActive();
  UpdateCursorPos();
  TRecordBuffer rec;
  if (GetState() == dsInsert || !GetActiveRecBuf(rec) || IsEmpty()) return -1;
  return RecNoOf(rec);
}

void TzvCustomTable::SetRecNo(Integer Value) {
  CheckBrowseMode();
  DoBeforeScroll();
  if (!FCursor->MoveToRecNo(Value, FScratch.data())) DatabaseError(SDB::RecordNotFound, this);
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

Integer TzvCustomTable::GetRecordCount() {
  CheckActive();
  if (!IsRanged() && FSubType.empty() && !FCursor->FIncludeBits && !FCursor->FExcludeBits && !GetFiltered())
    return FCursor->GetRecordCount();
  TzvCursor& c = SyncLookup();
  c.MoveToBOF();
  Integer n = 0;
  while (c.TraverseGetRecord(gmNext, {zvFilter}, FScratch.data()) == zvOK) ++n;
  return n;
}

Integer TzvCustomTable::RecordMax() {
  CheckActive();
  return FCursor->GetRecordMax();
}

Integer TzvCustomTable::RecordMarker() {
  TRecordBuffer rec;
  return GetActiveRecBuf(rec) ? FCursor->GetRecordMarker(rec) : -1;
}

void TzvCustomTable::RefreshTable() {
  CheckBrowseMode();
  FShared->ReadHead(false, true);
  Refresh();
}

void TzvCustomTable::SetSubType(const String& Value) {
  CheckBrowseMode();
  FSubType = Value;
  FCursor->SetPrefix(Value);
  First();
}

void TzvCustomTable::SetIncludeBits(const TnBits& Bits) {
  CheckBrowseMode();
  FCursor->AssignInclude(Bits);
  First();
}

void TzvCustomTable::SetExcludeBits(const TnBits& Bits) {
  CheckBrowseMode();
  FCursor->AssignExclude(Bits);
  First();
}

void TzvCustomTable::CancelBits() {
  CheckBrowseMode();
  FCursor->CancelInclude();
  FCursor->CancelExclude();
  First();
}

// ---- data events from the table's other cursors ----

void TzvCustomTable::DataEvent(TzvDataEvent Event, Integer RecNo, const Byte* Buffer, TzvDataEvents Events) {
  if (Event == zvRecordUpdated && FCloneTable) return;
  const bool onlyUpdates = Events == TzvDataEvents{zvRecordUpdated};
  bool reread = !onlyUpdates;
  if (onlyUpdates && RecNo != kzvAnyRecNo) {
    for (Integer i = 0; i < GetBufferRecordCount() && !reread; ++i) reread = RecNoOf(GetBuffer(i)) == RecNo;
  }
  if (Event == zvTableUpdated && !onlyUpdates && !OnDataEvent && !OnTableUpdated && !FCursor->CaptureActive())
    reread = false;
  if (reread && GetActive() && GetState() == dsBrowse) {
    try {
      UpdateCursorPos();
      Resync(TResyncMode());
    } catch (const Exception&) {  // the next move reads afresh
    }
  }
  if (OnDataEvent && Event != zvTableReverted) OnDataEvent(this, Event, RecNo, Buffer, Events);
  if (Event == zvTableUpdated && OnTableUpdated) OnTableUpdated(this, Events);
}

void TzvCustomTable::CaptureCursor(TzvContext&, bool Locks, bool CommitAware) {
  if (!FCursor) return;
  FCursor->InContext(true, CommitAware);
  if (Locks) FShared->FLockMap->Release(FCursor.get());
}

TFiltSort* TzvCustomTable::NewFiltSort() { return new TzvFiltSort(nullptr); }

void TzvCustomTable::FixupRecNo(Integer OldRecNo, Integer NewRecNo) {
  if (!GetActive()) return;
  for (Integer i = 0; i <= GetBufferCount(); ++i) {  // the ring and the spare buffer
    TRecordBuffer b = GetBuffer(i);
    if (b && RecNoOf(b) == OldRecNo) std::memcpy(b + FBookmarkOfs, &NewRecNo, 4);
  }
}

bool TzvCustomTable::OnRebuild() {
  bool accept = true;
  if (OnRebuildEvent) OnRebuildEvent(this, accept);
  return accept;
}

void TzvCustomTable::CheckFieldAccess() {
  CheckActive();
  ApplyFieldAccess(this, FTableName, true);
}

// ---- TzvTable ----

void TzvTable::OpenTable(const String& DatabaseName, const String& TableName, const String& IndexName) {
  SetDatabaseName(DatabaseName);
  SetTableName(TableName);
  SetIndexName(IndexName);
  Open();
}

}  // namespace ledgora
