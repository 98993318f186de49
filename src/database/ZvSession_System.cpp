// What the session reads and maintains of the system tables: recovery, control settings and
// the company list. Each runs over a short-lived system database of its own, so it works
// before the process's System database is opened.
#include <algorithm>

#include "DBTypes.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvDbTables.h"
#include "ZvMetaData.h"
#include "ZvRowTable.h"
#include "ZvSession.h"
#include "uException.h"

namespace ledgora {

namespace {

// A system database over the session's system folder, without a company hold.
class TSystemRows : public TzvDatabase {
 public:
  explicit TSystemRows(TzvSession* Session) : TzvDatabase(u"~SystemRows", Session) {
    SetDatabaseType(dtSystem);
    SetDataPath(Session->SysPath());
  }
};

}  // namespace

void TzvSession::Recover(const std::function<void(TObject* Sender, bool DidWork)>& OnProgress) {
  if (!SystemExists(FSysPath, FDatExt)) throw ESessionException(u"No system found in '%s'", {FSysPath});
  TzvMetaManager& manager = TzvMetaDataList::FindManager(FRelease.empty() ? ReadVersionCode() : FRelease, true);
  TzvModuleItem* sy = manager.Modules.Find(u"SY");
  if (sy == nullptr) return;
  TSystemRows db(this);
  for (const TzvIdentItem* ident : sy->FIdents) {
    if (!db.TableExists(ident->FIdentCode)) continue;
    TzvRowTable t(db, ident->FIdentCode, String(), true);
    t.Reclaim(OnProgress);
  }
}

bool TzvSession::ReadCtrlBoolDef(const String& Name, bool Default) {
  TSystemRows db(this);
  Variant v;
  if (!db.TableExists(u"SYCTRL") || !ControlTableReader(db)(Name, v) || VarIsNull(v) || VarIsEmpty(v)) return Default;
  return v.AsBoolean();
}

std::vector<TzvSession::TzvCompanyInfo> TzvSession::Companies() {
  TSystemRows db(this);
  std::vector<TzvCompanyInfo> list;
  if (!db.TableExists(u"SYCOMP")) return list;
  TzvRowTable t(db, u"SYCOMP");
  for (bool ok = t.First(); ok; ok = t.Next())
    list.push_back({t.Get(u"CompanyID").AsInteger(), t.GetString(u"CompanyCode"), t.GetString(u"CompanyName"),
                    t.GetString(u"CompanyPath")});
  std::sort(list.begin(), list.end(), [](const auto& A, const auto& B) { return A.CompanyID < B.CompanyID; });
  return list;
}

String TzvSession::GetCompanyPath(Integer CompanyID) {
  for (const TzvCompanyInfo& c : Companies())
    if (c.CompanyID == CompanyID) return c.CompanyPath;
  throw EDatabaseError(u"Company %d not found", {CompanyID});
}

}  // namespace ledgora
