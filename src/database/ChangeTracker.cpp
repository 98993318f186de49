#include "ChangeTracker.h"

#include "DB.h"
#include "DateTime.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvTable.h"

namespace ledgora {

namespace {

std::unique_ptr<TzvTable> OpenChangeTable(TzvDatabase& Database, const String& Name) {
  auto t = std::make_unique<TzvTable>();
  t->SetDatabase(&Database);
  t->SetTableName(Name);
  t->Open();
  return t;
}

}  // namespace

TChangeTracker::TChangeTracker(TzvDatabase& Database, const String& Name) : FName(Name), FDatabase(Database) {
  FDelta = OpenChangeTable(Database, Name + u"DELTA");
  FFields = OpenChangeTable(Database, Name + u"DTFLD");
  FileField = FDelta->FieldByName(u"AccountFile");
  CodeField = FDelta->FieldByName(u"AccountCode");
  TypeField = FDelta->FieldByName(u"ChangeType");
  HeatField = FDelta->FindField(u"Heat");
  DeltaField = FDelta->FieldByName(u"DeltaID");
  DateField = FDelta->FindField(u"CreatedDate");
  TimeField = FDelta->FindField(u"CreatedTime");
  UserField = FDelta->FindField(u"CreatedUserCode");
  FieldDeltaField = FFields->FieldByName(u"DeltaID");
  FieldLineField = FFields->FindField(u"LineNo");
  FieldNameField = FFields->FieldByName(u"FieldName");
  FieldOldField = FFields->FieldByName(u"OldValue");
  FieldNewField = FFields->FieldByName(u"NewValue");
}

TChangeTracker::~TChangeTracker() = default;

Integer TChangeTracker::AppendDelta(const String& FileName, const String& Code, WideChar ChangeType, SmallInt Heat) {
  FDelta->Append();
  try {
    FileField->SetAsString(FileName);
    CodeField->SetAsString(Code);
    TypeField->SetAsString(String(1, ChangeType));
    if (HeatField) HeatField->SetAsInteger(Heat);
    const TDateTime now = Now();
    if (DateField) DateField->SetAsDateTime(Date());
    if (TimeField) TimeField->SetAsDateTime(now - static_cast<Integer>(now));
    if (UserField && !FDatabase.StampUser().empty()) UserField->SetAsString(FDatabase.StampUser());
    FDelta->Post();
  } catch (...) {
    FDelta->Cancel();
    throw;
  }
  return DeltaField->GetAsInteger();
}

void TChangeTracker::AppendFieldChange(Integer Delta, Integer Line, const String& FieldName, const Variant& OldValue,
                                       const Variant& NewValue) {
  FFields->Append();
  try {
    FieldDeltaField->SetAsInteger(Delta);
    if (FieldLineField) FieldLineField->SetAsInteger(Line);
    FieldNameField->SetAsString(FieldName);
    if (!VarIsClear(OldValue)) FieldOldField->SetAsVariant(OldValue);
    if (!VarIsClear(NewValue)) FieldNewField->SetAsVariant(NewValue);
    FFields->Post();
  } catch (...) {
    FFields->Cancel();
    throw;
  }
}

}  // namespace ledgora
