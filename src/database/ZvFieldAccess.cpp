// The dictionary's field access rules over a dataset's fields.
#include "ZvFieldAccess.h"

#include "DB.h"
#include "SysUtils.h"
#include "ZvMetaData.h"
#include "nField.h"
#include "uException.h"

namespace ledgora {

void ApplyFieldAccess(TDataSet* DataSet, const String& TableName, bool Strict) {
  TzvSecurityAccessList& list = MetaManager().SecurityAccess;
  Integer i;
  if (!list.TzvMetaList<TzvSecurityAccessItem>::Find(TableName, i, true)) return;
  auto apply = [DataSet](const String& Name, bool Read, bool Write) {
    TField* f = DataSet->FindField(Name);
    if (f == nullptr) return false;
    if (!Read) {
      if (auto* nf = dynamic_cast<TnField*>(f)) nf->SetUnViewable(true);
      f->SetVisible(false);
    }
    if (!Write) f->SetReadOnly(true);
    return true;
  };
  for (; i < list.Count(); ++i) {
    const TzvSecurityAccessItem* e = list.SortedItem(i);
    if (!SameText(e->FTableName, TableName)) break;
    if (e->FFieldName.empty()) continue;
    const bool read = e->ReadAccess(), write = e->WriteAccess();
    if (!apply(e->FFieldName, read, write) && Strict && e->FFieldKind == sfkData)
      throw EDatabaseError(u"Unknown field %s in table %s security access definition", {e->FFieldName, TableName});
    const String& name = e->FFieldName;
    const bool twin = name.size() >= 2 && SameText(name.substr(name.size() - 2), u"Bs");
    if (!twin) apply(name + u"Bs", read, write);
  }
}

}  // namespace ledgora
