// The control log: each committed row change of a control table is written to the log of
// its kind, so that other processes' setting caches can follow it; after a failed commit the
// database's revert-caches handler hears which control rows to take back.
#include <algorithm>

#include "DB.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvMetaData.h"
#include "ZvShared.h"
#include "ZvTable.h"
#include "uDiagLog.h"

namespace ledgora {

namespace {

constexpr const char16_t* kSystemControl = u"SYCTRL";
constexpr const char16_t* kSystemLog = u"SYCTLOG";
constexpr const char16_t* kModuleLog = u"COCTLOG";

// What a control row holds; fields the table lacks stay empty.
struct TControlRow {
  String UserCode, Name;
  Variant Value;
  Integer Revision = 0;
};

TControlRow ReadControlRow(TzvShared& Shared, const Byte* Buffer) {
  TControlRow row;
  auto read = [&](const char16_t* Name) -> Variant {
    const TzvFieldDef* def = Shared.FFieldDefs->FindField(Name);
    if (!def) return Variant();
    TzvField f;
    f.Using(def).Using(const_cast<Byte*>(Buffer));  // read only
    return f.IsNull() ? Variant() : f.GetAsVariant();
  };
  row.UserCode = VarToStr(read(u"UserCode"));
  row.Name = VarToStr(read(u"Name"));
  row.Value = read(u"Value");
  const Variant rev = read(u"RecordRevision");
  row.Revision = VarIsClear(rev) || VarIsNull(rev) ? 0 : rev.AsInteger();
  return row;
}

bool IsNoLogName(const String& Name) {
  const std::vector<String>& list = MetaManager().CtNoLogList;
  return std::any_of(list.begin(), list.end(), [&](const String& n) { return SameText(n, Name); });
}

}  // namespace

SmallInt TzvDatabase::ControlHeat(const TzvShared* Shared) {
  if (Shared == nullptr) return 0;
  const String name = UpperCase(Shared->FRawTableName);
  if (name == kSystemControl) return -1;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, u"CTRL") == 0) return -2;
  return 0;
}

TzvTable* TzvDatabase::ControlLog(const String& LogName) { return LookupTable(LogName); }

TzvTable* TzvDatabase::LookupTable(const String& TableName) {
  auto& slot = FLookupTables[UpperCase(TableName)];
  if (!slot && TableExists(TableName)) {
    auto t = std::make_unique<TzvTable>();
    t->SetDatabase(this);
    t->SetTableName(TableName);
    t->Open();
    slot = std::move(t);
  }
  return slot.get();
}

void TzvDatabase::RefreshTables() {
  for (IzvCursorOwner* owner : std::vector<IzvCursorOwner*>(FDatasets))
    if (auto* table = dynamic_cast<TzvCustomTable*>(owner); table && table->GetState() == dsBrowse)
      table->RefreshTable();
}

void TzvDatabase::EnlistControlLog(TzvContext& Context) {
  for (const char16_t* name : {kSystemLog, kModuleLog})
    if (TzvTable* log = ControlLog(name)) Context.EnlistCursor(log);
}

void TzvDatabase::WriteControlLog(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType) {
  const TControlRow row = ReadControlRow(*Shared, ChangeType == u'D' ? OldBuffer : Buffer);
  if (IsNoLogName(row.Name)) return;
  TzvTable* log = nullptr;
  // The setting change itself stands: a log that cannot be written is reported only.
  try {
    log = ControlLog(ControlHeat(Shared) == -1 ? kSystemLog : kModuleLog);
    if (log == nullptr) return;
    log->Append();
    log->FieldByName(u"UserCode")->SetAsString(row.UserCode);
    log->FieldByName(u"ModuleCode")->SetAsString(row.Name.substr(0, row.Name.find(u'\\')));
    log->FieldByName(u"Name")->SetAsString(row.Name);
    if (!VarIsClear(row.Value) && !VarIsNull(row.Value)) log->FieldByName(u"Value")->SetAsVariant(row.Value);
    log->FieldByName(u"ChangeType")->SetAsString(String(1, ChangeType));
    if (TField* rev = log->FindField(u"RecordRevision")) rev->SetAsInteger(row.Revision);
    log->Post();
  } catch (const std::exception& e) {
    if (log && log->GetState() != dsBrowse && log->GetState() != dsInactive) log->Cancel();
    DiagLogException(e, u"Control log of " + Shared->FTableName);
  }
}

bool TzvDatabase::RevertControlCache(TzvShared* Shared, const Byte* Buffer, WideChar ChangeType) {
  if (!FOnRevertCaches || Shared == nullptr || Buffer == nullptr) return false;
  const TControlRow row = ReadControlRow(*Shared, Buffer);
  OnRevertCaches(row.UserCode, row.Name, row.Value, row.Revision, String(1, ChangeType));
  return true;
}

}  // namespace ledgora
