// Walks a generated declaration table against a manager: each operation is one builder call,
// so the builders' reference checks run as for hand-written declarations.
#include "uMeta80Tables.h"

#include "Exception.h"
#include "SysUtils.h"
#include "ZvMetaData.h"

namespace ledgora {

namespace {

// The period record-id settings of one module: the four period bounds unless the module is
// GST, then the previous transfer period unless it is GL.
void AddPeriodSettings(TzvMetaManager& Manager, const String& DomainName, const String& ModuleCode) {
  if (ModuleCode != u"GST")
    for (const char16_t* name : {u"CurrentPeriodID", u"FirstAvailablePeriodID", u"LastAvailablePeriodID",
                                 u"FirstHistoryPeriodID"})
      Manager.IDSettings.Add(DomainName, ModuleCode, name, false);
  if (ModuleCode != u"GL") Manager.IDSettings.Add(DomainName, ModuleCode, u"PreviousXferPeriodID", false);
}

}  // namespace

void RunMetaOps(const TzvMetaOp* Ops, size_t Count, TzvMetaManager& Manager, TzvCalcClassLookup Classes) {
  for (size_t i = 0; i < Count; ++i) {
    const TzvMetaOp& op = Ops[i];
    const auto a = [&](int N) { return String(op.A[N]); };
    const bool flag0 = op.Flags & 1;
    switch (op.Kind) {
      case moModule:
        Manager.Modules.Add(a(0), a(1), a(2), ModuleFlagsFromByte(static_cast<Byte>(op.N)));
        break;
      case moDepends:
        Manager.Modules.AddDepends(a(0), a(1));
        break;
      case moIdent:
        Manager.Idents.Add(a(0), a(1), a(2), static_cast<TzvIdentType>(op.N));
        break;
      case moDomainDef:
        Manager.DomainDefinitions.Add(a(0), static_cast<TzvFieldType>(op.N), op.M, op.F, a(1), flag0);
        break;
      case moCalc: {
        const TzvCalcClass* c = Classes ? Classes(op.A[4]) : nullptr;
        if (!c) throw EAssertionFailed(u"Assertion failure: unknown calculation class " + a(4));
        // the registry is keyed by exact name: table names are stored upper case and looked up so
        Manager.Calcs.AddCalc(a(0), a(1), static_cast<TzvFieldType>(op.N), op.M, a(2), a(3), *c, UpperCase(a(5)));
        break;
      }
      case moFieldAlias:
        Manager.FieldAlias.Add(a(0), a(1), a(2), flag0, (op.Flags & 2) != 0);
        break;
      case moIndexAlias:
        Manager.IndexAlias.Add(a(0), a(1), a(2));
        break;
      case moDomain:
        Manager.Domains.Add(a(0), a(1), a(0), String(), a(2), a(3), a(4), DomainFlagsFromByte(static_cast<Byte>(op.N)));
        break;
      case moRelShort:
        Manager.Relations.Add(a(0), a(1), a(2), flag0);
        break;
      case moRelTest:
        Manager.Relations.Add(a(0), a(1), a(2), a(3), a(4), flag0);
        break;
      case moRelFull:
        Manager.Relations.Add(a(0), a(1), a(2), a(3), a(4), a(5), flag0, (op.Flags & 2) != 0, (op.Flags & 4) != 0);
        break;
      case moSetting:
        Manager.Settings.Add(a(0), a(1), a(2), flag0);
        break;
      case moIDDomain:
        Manager.IDDomains.Add(a(0), a(1), a(0), a(2), a(3), a(4), flag0);
        break;
      case moIDRelation:
        Manager.IDRelations.Add(a(0), a(1), a(2), a(3), flag0);
        break;
      case moIDSetting:
        Manager.IDSettings.Add(a(0), a(1), a(2), flag0);
        break;
      case moPeriodSettings:
        AddPeriodSettings(Manager, a(0), a(1));
        break;
      case moTrackTable:
        Manager.Trackables.Add(a(0), flag0);
        break;
      case moTrackFields:
        Manager.Trackables.Add(a(0), a(1), a(2));
        break;
      case moNoLog:
        Manager.CtNoLogList.push_back(a(0));
        break;
      case moWordTable:
        Manager.WordTables.Add(a(0), a(1), a(2));
        break;
      case moWordSource:
        Manager.WordSources.Add(a(0), a(1), a(2), a(3));
        break;
    }
  }
}

}  // namespace ledgora
