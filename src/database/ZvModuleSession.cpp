#include "ZvModuleSession.h"

#include "DBTypes.h"
#include "ZvDatabase.h"
#include "ZvMetaData.h"
#include "ZvSession.h"
#include "ZvTokenContext.h"
#include "uException.h"

namespace ledgora {

TzvModuleSession::~TzvModuleSession() {
  try {
    Close();
  } catch (const std::exception& e) {
    HandleReleaseError(e);
  }
}

TzvDatabase* TzvModuleSession::Database() const { return FindDatabase(FDatabaseName); }

void TzvModuleSession::Open() {
  if (!FEnabled || FActive) return;
  if (FModuleCode.empty()) throw EDatabaseError(u"Module '%s' is blank", {GetName()});
  TzvDatabase* db = Database();
  if (!db->IsOpen()) return;
  db->ModuleHold(FModuleCode, FExclusive, ModuleName());
  FHeldIn = db;
  FActive = true;
}

void TzvModuleSession::Close() {
  if (!FActive) return;
  FActive = false;
  TzvDatabase* db = FHeldIn;
  FHeldIn = nullptr;
  db->ModuleRelease(FModuleCode, FExclusive);
}

void TzvModuleSession::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  Close();
  FEnabled = Value;
}

void TzvModuleSession::SetExclusive(bool Value) {
  if (Value == FExclusive) return;
  if (FActive) FHeldIn->ModuleSwitch(FModuleCode, Value, ModuleName());
  FExclusive = Value;
}

bool TzvModuleSession::LockingExcl() { return Database()->LockingExcl(FModuleCode); }

void TzvModuleSession::SetModuleCode(const String& Value) {
  if (FActive) throw EDatabaseError(u"Cannot change the module of an open module session");
  FModuleCode = Value;
}

void TzvModuleSession::SetDatabaseName(const String& Value) {
  if (FActive) throw EDatabaseError(u"Cannot change the database of an open module session");
  FDatabaseName = Value;
}

String TzvModuleSession::ModuleName() const {
  TzvModuleItem* m = MetaManager().Modules.Find(FModuleCode);
  return m != nullptr ? m->FModuleName : FModuleCode;
}

}  // namespace ledgora
