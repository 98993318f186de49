#include "ZvRowTable.h"

#include "DBTypes.h"
#include "ZvCursor.h"
#include "ZvDatabase.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvSession.h"
#include "ZvShared.h"

namespace ledgora {

TzvRowTable::TzvRowTable(TzvDatabase& Database, const String& TableName, const String& IndexName, bool Exclusive)
    : FDb(Database), FName(TableName) {
  if (!FDb.TableExists(TableName)) throw EDatabaseError(u"Table '%s' not found in database '%s'", {TableName, FDb.DatabaseName()});
  FParams = FDb.GetSession() != nullptr ? FDb.GetSession()->Params() : TzvSessionParams();
  FShared = new TzvShared(&FParams, &FDb, FDb.GetSession() == nullptr || FDb.GetSession()->FCanWrite);
  FShared->FBaseName = FDb.TableFileName(TableName);
  FShared->FExclusive = Exclusive;
  try {
    FShared->Open(true);
  } catch (...) {
    delete FShared;
    throw;
  }
  FShared->AddRef(nullptr);
  FCursor = std::make_unique<TzvCursor>(FShared);
  FCursor->FOwner = this;
  FCursor->FDatabase = &FDb;
  FCursor->FContext = FDb.Context();
  FCursor->InitCursor();
  if (!IndexName.empty()) FCursor->SwitchToIndex(IndexName);
  FActive.assign(FCursor->FBuffer.size(), 0);
  FSpare.assign(FCursor->FBuffer.size(), 0);
  FDb.AddDataset(this);
}

TzvRowTable::~TzvRowTable() {
  FDb.RemoveDataset(this);
  FCursor.reset();
  FShared->Release(nullptr);
}

IzvCursorDatabase* TzvRowTable::Database() { return &FDb; }

void TzvRowTable::CaptureCursor(TzvContext&, bool Locks, bool CommitAware) {
  FCursor->InContext(true, CommitAware);
  if (Locks) FCursor->FShared->FLockMap->Release(FCursor.get());
}

bool TzvRowTable::First() {
  FCursor->MoveToBOF();
  return Next();
}

bool TzvRowTable::Next() {
  std::vector<Byte> b(FCursor->FBuffer.size(), 0);
  for (;;) {
    const TzvGetResult r = FCursor->TraverseGetRecord(gmNext, {}, b.data());
    if (r == zvOK) {
      FRow = std::move(b);
      return true;
    }
    if (r == zvEOF || r == zvBOF || r == zvError) break;
  }
  FRow.clear();
  return false;
}

bool TzvRowTable::Locate(const TValues& Values) {
  for (bool ok = First(); ok; ok = Next()) {
    bool match = true;
    for (const auto& [name, value] : Values)
      if (GetString(name) != (VarIsNull(value) || VarIsEmpty(value) ? String() : value.AsString())) {
        match = false;
        break;
      }
    if (match) return true;
  }
  return false;
}

Integer TzvRowTable::RecordCount() {
  Integer n = 0;
  for (bool ok = First(); ok; ok = Next()) ++n;
  return n;
}

bool TzvRowTable::HasField(const String& Name) const { return FShared->FFieldDefs->FindField(Name) != nullptr; }

Variant TzvRowTable::Get(const String& Name) const {
  if (FRow.empty()) throw EDatabaseError(u"%s: no current row", {FName});
  TzvField f;
  f.Using(const_cast<Byte*>(FRow.data()));
  return f.Using(FShared->FFieldDefs->FieldByName(Name)).GetAsVariant();
}

String TzvRowTable::GetString(const String& Name) const {
  const Variant v = Get(Name);
  return VarIsNull(v) || VarIsEmpty(v) ? String() : v.AsString();
}

bool TzvRowTable::GetBool(const String& Name) const {
  const Variant v = Get(Name);
  return !VarIsNull(v) && !VarIsEmpty(v) && v.AsBoolean();
}

void TzvRowTable::Fill(Byte* Buffer, const TValues& Values) const {
  TzvField f;
  f.Using(Buffer);
  for (const auto& [name, value] : Values) f.Using(FShared->FFieldDefs->FieldByName(name)).SetAsVariant(value);
}

void TzvRowTable::Reclaim(const std::function<void(TObject* Sender, bool DidWork)>& OnProgress) {
  FCursor->Reclaim(OnProgress);
  FRow.clear();
}

template <typename F>
void TzvRowTable::Post(TDataSetState State, std::vector<Byte>& Buffer, F&& Write) {
  FState = State;
  try {
    Write();
  } catch (...) {
    FState = dsBrowse;
    throw;
  }
  FCursor->CacheFlush();  // the buffer is ours, not the cursor's
  FState = dsBrowse;
  FRow = std::move(Buffer);
}

void TzvRowTable::Add(const TValues& Values) {
  std::vector<Byte> b(FCursor->FBuffer.size(), 0);
  FCursor->InitRecord(b.data());
  Fill(b.data(), Values);
  Post(dsInsert, b, [&] { FCursor->AddRecord(b.data(), false, false); });
}


void TzvRowTable::Update(const TValues& Values) {
  if (FRow.empty()) throw EDatabaseError(u"%s: no current row", {FName});
  std::vector<Byte> b(FCursor->FBuffer.size(), 0);
  if (FCursor->GetCurrentRecord({zvLock}, b.data()) != zvOK) throw EDatabaseError(u"%s: row changed or locked", {FName});
  Fill(b.data(), Values);
  Post(dsEdit, b, [&] { FCursor->UpdateRecord(b.data(), false); });
}

}  // namespace ledgora
