// Change tracking of the database's tables: which tables are tracked, their change trackers,
// and the delta rows of one change (written through the engine's tracking hooks).
#include "ChangeTracker.h"
#include "DB.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvShared.h"
#include "ZvTable.h"

namespace ledgora {

namespace {

// What the tracking hooks read of a table file, with the tracked fields of its settings.
class TFileTracking : public IzvTrackTable {
 public:
  TFileTracking(TzvShared& Shared, const String& CodeField) : FShared(Shared) {
    if (!CodeField.empty()) {
      FPrimary = Shared.FFieldDefs->FindField(CodeField);
    } else if (Shared.FIndexDefs && Shared.FIndexDefs->GetCount() > 0) {
      const TnIndexDesc& d = Shared.FIndexDefs->GetItem(0)->FIndexDesc;
      if (d.FFieldCount > 0 && d.FFieldMap[0] >= 1 && d.FFieldMap[0] <= Shared.FFieldDefs->Count())
        FPrimary = Shared.FFieldDefs->GetItem(d.FFieldMap[0] - 1);
    }
  }
  String TrackTableName() const override { return FShared.FTableName; }
  String TrackRawTableName() const override { return FShared.FRawTableName; }
  TzvFieldDefs& TrackFieldDefs() override { return *FShared.FFieldDefs; }
  TzvFieldDef* TrackPrimaryField() override { return FPrimary; }
  bool TrackIsCached() const override { return false; }

 private:
  TzvShared& FShared;
  TzvFieldDef* FPrimary = nullptr;
};

}  // namespace

void TzvDatabase::SetTableTracking(const String& TableName, SmallInt Heat, const String& TrackName,
                                   const String& TrackFields, const String& CodeField) {
  if (Heat <= 0) {
    FTableTracking.erase(UpperCase(TableName));
    return;
  }
  if (TrackName.empty()) throw EDatabaseError(u"Tracking name missing for table '%s'", {TableName});
  FTableTracking[UpperCase(TableName)] = {Heat, TrackName, TrackFields, CodeField};
}

const TzvDatabase::TTableTracking* TzvDatabase::TrackingOf(const TzvShared* Shared) const {
  if (Shared == nullptr || FTableTracking.empty()) return nullptr;
  const auto it = FTableTracking.find(UpperCase(Shared->FRawTableName));
  if (it != FTableTracking.end()) return &it->second;
  const auto byName = FTableTracking.find(UpperCase(Shared->FTableName));
  return byName == FTableTracking.end() ? nullptr : &byName->second;
}

Integer TzvDatabase::TrackHeat(TzvShared* Shared) {
  if (const SmallInt heat = ControlHeat(Shared)) return heat;
  const TTableTracking* t = TrackingOf(Shared);
  return t ? t->Heat : 0;
}

String TzvDatabase::TrackName(TzvShared* Shared) {
  if (ControlHeat(Shared) != 0) return UpperCase(Shared->FRawTableName);
  const TTableTracking* t = TrackingOf(Shared);
  return t ? t->TrackName : String();
}

TChangeTracker* TzvDatabase::FindChangeTracker(const String& Name) const {
  const auto it = FChangeTrackers.find(UpperCase(Name));
  return it == FChangeTrackers.end() ? nullptr : it->second.get();
}

IzvChangeTracker* TzvDatabase::ChangeTracker(const String& Name) {
  if (TChangeTracker* t = FindChangeTracker(Name)) return t;
  auto t = std::make_unique<TChangeTracker>(*this, Name);
  TChangeTracker* result = t.get();
  FChangeTrackers[UpperCase(Name)] = std::move(t);
  return result;
}

void TzvDatabase::RefreshTracking() { FChangeTrackers.clear(); }

void TzvDatabase::EnlistChangeTables(const String& Name, TzvContext& Context) {
  auto* tracker = static_cast<TChangeTracker*>(ChangeTracker(Name));
  Context.EnlistCursor(&tracker->DeltaTable());
  Context.EnlistCursor(&tracker->FieldTable());
}

void TzvDatabase::ChangeTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType,
                              Integer ChangeSize) {
  if (ControlHeat(Shared) != 0) {
    WriteControlLog(Shared, Buffer, OldBuffer, ChangeType);
    return;
  }
  const TTableTracking* t = TrackingOf(Shared);
  if (t == nullptr) return;
  TzvTrackState state;
  state.FTrackInit = true;
  state.FTrackHeat = t->Heat;
  state.FTrackName = t->TrackName;
  const TzvFieldDefs& defs = *Shared->FFieldDefs;
  if (t->TrackFields.empty()) {
    for (Integer i = 0; i < defs.Count(); ++i)
      if (defs.GetItem(i)->FFieldKind == zvData) state.FTrackFields.push_back(defs.GetItem(i));
  } else {
    for (const String& name : SplitFieldNames(t->TrackFields))
      if (TzvFieldDef* d = defs.FindField(Trim(name))) state.FTrackFields.push_back(d);
  }
  TFileTracking table(*Shared, t->CodeField);
  ledgora::ChangeTrack(state, table, *this, Buffer, OldBuffer, ChangeType, ChangeSize);
}

}  // namespace ledgora
