#include "ZvDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ChangeTracker.h"
#include "DBTypes.h"
#include "DbMemCache.h"
#include "File.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvDbTables.h"
#include "ZvFileFormat.h"
#include "ZvMetaData.h"
#include "ZvSession.h"
#include "ZvTable.h"
#include "ZvWordManager.h"
#include "nDbMemTable.h"
#include "uDomains.h"
#include "uException.h"

namespace ledgora {

TzvDatabase::TzvDatabase(const String& DatabaseName, TzvSession* Session, TComponent* AOwner)
    : TComponent(AOwner), FDatabaseName(DatabaseName), FSession(Session), FContext(nullptr) {
  InitCommitPhases();  // before the context: it takes its commit from there
  FContext = new TzvContext(this);
  if (SameText(DatabaseName, u"System")) FDatabaseType = dtSystem;
  if (FSession != nullptr) FSession->AddDatabase(this);
}

TzvDatabase::~TzvDatabase() {
  for (TDbMemCache* c : FDbMemCaches) c->DatabaseFreed();
  try {
    Close();
  } catch (const std::exception& e) {
    HandleReleaseError(e);
  }
  if (FSession != nullptr) FSession->RemoveDatabase(this);
}

IzvWritePermission* TzvDatabase::Session() { return FSession; }

void TzvDatabase::DetachSession() {
  Close();
  FSession = nullptr;
}

bool TzvDatabase::CrcMemory() const { return FSession != nullptr && FSession->FCrcMemory; }

void TzvDatabase::RemoveDataset(IzvCursorOwner* Dataset) {
  FDatasets.erase(std::remove(FDatasets.begin(), FDatasets.end(), Dataset), FDatasets.end());
}

Cardinal TzvDatabase::LockLongMSecs() const { return FSession != nullptr ? FSession->FLockLong : 60000; }

// ---- Opening -------------------------------------------------------------------------------

void TzvDatabase::SetDataPath(const String& Folder) {
  if (FOpen) throw EDatabaseError(u"Cannot change the data folder of open database '%s'", {FDatabaseName});
  FDataPath = Folder;
}

String TzvDatabase::BasePath() const {
  const String sys = FSession != nullptr ? FSession->SysPath() : String();
  if (FDataPath.empty() && sys.empty()) return String();
  return JoinFullPath(sys, FDataPath.empty() ? String() : FDataPath + u"/");
}

String TzvDatabase::TableFileName(const String& TableName) const {
  const String ext = FSession != nullptr ? FSession->FDatExt : String(u".DAT");
  return ExistingFileName(BasePath() + UpperCase(TableName) + ext);
}

bool TzvDatabase::TableExists(const String& TableName, bool AlsoCustom) const {
  (void)AlsoCustom;  // custom tables live beside the others under their own names
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(StringToUTF8(TableFileName(TableName))), ec);
}

void TzvDatabase::RemoveTable(const String& TableName) {
  const String data = TableFileName(TableName);
  const String ext = FSession != nullptr ? FSession->FKeyExt : String(u".IDX");
  const String key = ExistingFileName(data.substr(0, data.size() - 4) + ext);
  std::error_code ec;
  for (const String& f : {data, key}) {
    std::filesystem::remove(std::filesystem::path(StringToUTF8(f)), ec);
    if (ec) throw EDatabaseError(u"Cannot remove '%s'", {f});
  }
}

void TzvDatabase::Open() {
  if (FOpen) return;
  const String base = BasePath();
  std::error_code ec;
  if (base.empty() || !std::filesystem::is_directory(std::filesystem::path(StringToUTF8(base)), ec))
    throw EDatabaseError(u"Data folder of database '%s' not found: '%s'", {FDatabaseName, base});
  // the data level and release of the database: from the system file, else any table head
  String probe = TableFileName(FDatabaseType == dtSystem ? u"SYCTRL" : u"COCTRL");
  if (!std::filesystem::is_regular_file(std::filesystem::path(StringToUTF8(probe)), ec)) {
    probe.clear();
    const std::string ext = StringToUTF8(FSession != nullptr ? FSession->FDatExt : String(u".DAT"));
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(StringToUTF8(base)), ec))
      if (SameText(UTF8ToString(e.path().extension().string()), UTF8ToString(ext))) {
        probe = UTF8ToString(e.path().string());
        break;
      }
  }
  FDataLevel = 0;
  FVersionCode.clear();
  if (!probe.empty()) {
    std::ifstream in(StringToUTF8(probe), std::ios::binary);
    Byte head[TzvFileHead8::kSize];
    if (in.read(reinterpret_cast<char*>(head), sizeof head)) {
      const TzvFileHead8 h = TzvFileHead8::Decode(head);
      FDataLevel = DataLevelOfHead(h);
      if (FDataLevel == 0) throw EDatabaseError(u"Damaged table file '%s' (bad signature)", {probe});
      FVersionCode = AnsiToString(h.Version);
    } else {
      throw EDatabaseError(u"Damaged table file '%s' (too short)", {probe});
    }
  }
  if (FSession != nullptr && FSession->IsOpen()) Acquire();
  FOpen = true;
  try {
    if (FUserTable == nullptr) {
      FOwnUsers = OpenUserTable(*this);
      FUserTable = FOwnUsers.get();
    }
    if (!FControlReader) FControlReader = ControlTableReader(*this);
    if (FDatabaseType != dtSystem) {
      RefreshDecimals();
      RefreshSystemDate(Date());
      Variant v;
      GstOnHalfCentsDown = FControlReader(u"CO\\GstOnHalfCentsDown", v) && v.AsBoolean();
    }
  } catch (...) {
    Close();
    throw;
  }
}

void TzvDatabase::Close() {
  if (!FOpen) return;
  FOpen = false;
  FChangeTrackers.clear();
  FWordManagers.clear();
  FLookupTables.clear();
  FContext->Close();
  while (FLockCount > 0) Unlock();
  if (FAcquireCount > 0) {
    FAcquireCount = 1;
    Release();
  }
  FUser.clear();
  FUserName.clear();
  FStampUser.clear();
  FLoginType = ltUnlogged;
  if (FUserTable == FOwnUsers.get()) FUserTable = nullptr;
  FOwnUsers.reset();
}

bool TzvDatabase::IsVersion(const String& Version) const {
  if (FVersionCode.empty() && !FOpen) {
    // not open: read the head of the module table now
    TzvDatabase* self = const_cast<TzvDatabase*>(this);
    try {
      self->Open();
      self->Close();
    } catch (const Exception&) {
      return false;
    }
  }
  return !FVersionCode.empty() && SameText(FVersionCode, Version);
}

// ---- Modules --------------------------------------------------------------------------------

bool TzvDatabase::Available(const String& ModuleCode) const {
  String code = UpperCase(ModuleCode);
  if (code.rfind(u"S.", 0) == 0) code = code.substr(2);
  if (code == u"RD") code = u"RW";
  else if (code == u"DI" || code == u"FT") code = u"EDI";
  else if (code == u"GS") code = u"GST";
  TzvModuleList& modules = MetaManager().Modules;
  TzvModuleItem* module = modules.Find(code);
  if (module == nullptr) return false;
  if (code == u"SY" || code == u"CO" || code == u"GST") return true;
  if (FSession != nullptr && FSession->ModuleSwitchedOff(code)) return false;
  // a module without tables follows its master module
  TzvModuleItem* owner = module;
  if (owner->FIdents.empty()) {
    const String master = modules.FindMasterModule(code);
    owner = modules.Find(master);
    if (owner == nullptr || owner == module) return true;
    if (master == u"SY" || master == u"CO" || master == u"GST") return true;
    if (FSession != nullptr && FSession->ModuleSwitchedOff(master)) return false;
  }
  if (!FOpen || BasePath().empty()) return owner->FAvailable;
  for (const TzvIdentItem* ident : owner->FIdents)
    if ((ident->FIdentType == itDataFile || ident->FIdentType == itPrivFile || ident->FIdentType == itPublicFile) &&
        TableExists(ident->FIdentCode))
      return true;
  return false;
}

bool TzvDatabase::AvailableEx(const String& ModuleCode) const {
  if (SameText(ModuleCode, u"JA")) return Available(u"JA") && Available(u"JC");
  return Available(ModuleCode);
}

// ---- Company settings ----------------------------------------------------------------------

void TzvDatabase::RefreshDecimals(bool OldLayout) {
  if (!FControlReader) return;
  ApplyDecimals(ReadDecimals(FControlReader, OldLayout));
}

void TzvDatabase::RefreshSystemDate(TDateTime Today) {
  if (!FControlReader) return;
  Variant v;
  std::optional<TDateTime> stored;
  if (FControlReader(u"SystemDate", v) && !VarIsNull(v) && !VarIsEmpty(v)) stored = v.AsDate();
  const bool useDOS = FControlReader(u"UseDOSDate", v) && v.AsBoolean();
  SetSystemDate(SystemDateValue(stored, useDOS, Today));
  // the computer's date is kept as the company's date too, where the session may write
  if (useDOS && (FSession == nullptr || FSession->FCanWrite) &&
      TableExists(FDatabaseType == dtSystem ? u"SYCTRL" : u"COCTRL"))
    WriteControlValue(*this, u"SystemDate", Variant::FromDate(Today));
  if (FControlReader(u"CalculatorTaxRate", v) && !VarIsNull(v) && !VarIsEmpty(v)) SetCalculatorTaxRate(v.AsDouble());
}

bool TzvDatabase::CheckDbKeyMismatch(Integer TableDbKey, const String& TableName) {
  if (FDbKey == 0 || TableDbKey == FDbKey) return false;
  Variant v;
  if (FControlReader && FControlReader(u"CO\\KeyMismatch", v) && v.AsBoolean())
    throw EDatabaseError(u"Data security and integrity: table '%s' belongs to another company", {TableName});
  return true;
}

// ---- Company hold -----------------------------------------------------------------------------

void TzvDatabase::Acquire() {
  if (FAcquireCount > 0) {
    ++FAcquireCount;
    return;
  }
  if (FSession == nullptr) return;
  FSession->Acquire();
  if (FDatabaseType == dtSystem) {
    FAcquireCount = 1;
    return;
  }
  const Integer group = TzvSession::CompanyGroup(FCompanyID);
  if (!FSession->HoldGroup(group, loShare, loNone, false)) {
    const Integer holder = FSession->ExclusiveHolder(group);
    FSession->ReleaseID();
    throw LockException(FSession->CompanyBusyText(holder));
  }
  FCompanyCtx.FCompanyID = FCompanyID;
  FCompanyCtx.FCompanyLocks.Add(group, FSession->SessionID(), false);
  FSession->SetSlotUser(FUser, FUserName, FCompanyID);
  FAcquireCount = 1;
}

void TzvDatabase::Release() {
  if (FAcquireCount == 0 || --FAcquireCount > 0) return;
  if (FSession == nullptr) return;
  if (FDatabaseType != dtSystem && FSession->LoginFile() != nullptr) {
    FCompanyCtx.FCompanyLocks.ReleaseAll(*FSession->LoginFile());
    FCompanyCtx.Clear();
  }
  FSession->ReleaseID();
}

void TzvDatabase::Lock(bool Force, const String& Reason) {
  if (FLockCount > 0) {
    ++FLockCount;
    return;
  }
  if (FAcquireCount == 0) Acquire();
  const Integer group = TzvSession::CompanyGroup(FCompanyID);
  if (!FSession->HoldGroup(group, loExcl, loShare, Force)) throw LockException(u"Company is busy");
  FCompanyCtx.FCompanyLocks.Update(group, FSession->SessionID(), FSession->SessionID(), true);
  FSession->WriteReason(Reason);
  FLockCount = 1;
}

void TzvDatabase::Unlock() {
  if (FLockCount == 0 || --FLockCount > 0) return;
  const Integer group = TzvSession::CompanyGroup(FCompanyID);
  FSession->WriteReason(String());
  if (!FSession->HoldGroup(group, loShare, loExcl, true)) {
    // the share could not be taken back: the company is let go entirely
    FCompanyCtx.FCompanyLocks.Remove(group, FSession->SessionID());
    return;
  }
  FCompanyCtx.FCompanyLocks.Update(group, FSession->SessionID(), FSession->SessionID(), false);
}

TLockOp TzvDatabase::ProbeCompany() {
  if (FSession == nullptr || FAcquireCount == 0) return loNone;
  const Integer group = TzvSession::CompanyGroup(FCompanyID);
  return FSession->GroupWanted(group) ? loShare : loExcl;
}

bool TzvDatabase::LockingExcl(const String& ModuleCode) {
  if (FSession == nullptr || FSession->LoginFile() == nullptr) return false;
  return FSession->GroupWanted(TzvSession::ModuleGroup(FCompanyID, ModuleCode));
}

void TzvDatabase::ModuleHold(const String& ModuleCode, bool Exclusive, const String& Name) {
  if (FSession == nullptr) return;
  const String code = UpperCase(ModuleCode);
  TModuleHold& hold = FModules[code];
  if (hold.Holders > 0) {
    if (Exclusive || hold.Excl) throw LockException(u"%s locked by another window", {Name});
    ++hold.Holders;
    return;
  }
  if (!FSession->HoldGroup(TzvSession::ModuleGroup(FCompanyID, code), Exclusive ? loExcl : loShare, loNone, false)) {
    FModules.erase(code);
    throw LockException(u"%s locked by another user", {Name});
  }
  hold.Holders = 1;
  hold.Excl = Exclusive;
}

void TzvDatabase::ModuleRelease(const String& ModuleCode, bool Exclusive) {
  const String code = UpperCase(ModuleCode);
  const auto it = FModules.find(code);
  if (it == FModules.end()) return;
  (void)Exclusive;
  if (--it->second.Holders > 0) return;
  const bool excl = it->second.Excl;
  FModules.erase(it);
  if (FSession != nullptr && FSession->LoginFile() != nullptr)
    FSession->ReleaseGroup(TzvSession::ModuleGroup(FCompanyID, code), excl ? loExcl : loShare);
}

void TzvDatabase::ModuleSwitch(const String& ModuleCode, bool ToExclusive, const String& Name) {
  const String code = UpperCase(ModuleCode);
  const auto it = FModules.find(code);
  if (it == FModules.end() || it->second.Excl == ToExclusive) return;
  if (it->second.Holders > 1) throw LockException(u"%s locked by another window", {Name});
  const Integer group = TzvSession::ModuleGroup(FCompanyID, code);
  if (!FSession->HoldGroup(group, ToExclusive ? loExcl : loShare, ToExclusive ? loShare : loExcl, false)) {
    if (ToExclusive) throw LockException(u"%s locked by another user", {Name});
    // the share could not be taken back after an exclusive hold: nothing is held any more
    FModules.erase(it);
    throw EAbort(u"Module lock lost");
  }
  it->second.Excl = ToExclusive;
}

// ---- Transactions -------------------------------------------------------------------------

void TzvDatabase::StartTrans() {
  FContext->StartTrans();
}
void TzvDatabase::CommitTrans(TFlushMode Flush, bool ShowProgress) { FContext->CommitTrans(Flush, ShowProgress); }
void TzvDatabase::RollbackTrans() { FContext->RollbackTrans(); }
void TzvDatabase::AbortTrans() {
  if (FContext->GetTransactionDepth() > 0) FContext->AbortTrans();
}
bool TzvDatabase::InTransaction(bool Commit) const { return FContext->InTransaction(Commit); }
bool TzvDatabase::TrySafeAbort() { return FContext->TrySafeAbort(); }
Integer TzvDatabase::NextSurrogate() { return FContext->NextSurrogate(); }
Integer TzvDatabase::MapSurrogate(Integer Value) const { return FContext->MapSurrogate(Value); }
void TzvDatabase::MapSurrogate(const String& TableName, IzvSurrogateField& Field, bool Check) const {
  FContext->MapSurrogate(TableName, Field, Check);
}
void TzvDatabase::AfterCommit(const TzvNotifyEvent& Event) { FContext->AfterCommit(Event); }
void TzvDatabase::RemoveCommit(const TzvNotifyEvent& Event) { FContext->RemoveCommit(Event); }
void TzvDatabase::AfterTable(TComponent* Table) {
  FContext->AddAfterTable(Table);
  if (auto* mem = dynamic_cast<TnDbMemTable*>(Table)) mem->SetAfterDatabase(this);
}

void TzvDatabase::RemoveAfterTable(TComponent* Table) { FContext->RemoveAfterTable(Table); }
void TzvDatabase::EnlistTable(IzvContextTable* Table, bool Locks) { FContext->EnlistTable(Table, Locks); }
void TzvDatabase::DisableImmediate() { FContext->DisableImmediate(); }
void TzvDatabase::EnableImmediate() { FContext->EnableImmediate(); }
Integer TzvDatabase::TransactionDepth() const { return FContext->GetTransactionDepth(); }
Integer TzvDatabase::TransactionSection() const { return FContext->GetSection(); }
void TzvDatabase::SetTransactionSection(Integer Value) { FContext->SetSection(Value); }

void TzvDatabase::EnableTracking() {
  if (FDisableTrackCount < 1) throw EAssertionFailed(u"Assertion failure");
  --FDisableTrackCount;
}

void TzvDatabase::OnUpdateCaches(bool Dirty) {
  if (FOnUpdateCaches) FOnUpdateCaches(Dirty);
}

void TzvDatabase::OnRevertCaches(const String& User, const String& Name, const Variant& Value, Integer Revision,
                                 const String& ChangeType) {
  if (FOnRevertCaches) FOnRevertCaches(User, Name, Value, Revision, ChangeType);
}

}  // namespace ledgora
