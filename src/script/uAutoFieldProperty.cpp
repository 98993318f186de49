// Field-bound property descriptors.
#include "uAutoFieldProperty.h"

#include "SysUtils.h"
#include "VarForEx.h"
#include "ZvServices.h"
#include "nDataSet.h"
#include "nField.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "uException.h"

namespace ledgora {

void ResynchroniseDataSet(TDataSet* DataSet) {
  if (auto* n = dynamic_cast<TnDataSet*>(DataSet)) n->Resynchronise();
}

Variant FloatFieldScriptValue(TField* Field) {
  if (auto* money = dynamic_cast<TnCurrencyField*>(Field)) {
    const String code = money->GetCurrCodeField() ? money->GetCurrencyCode().substr(0, 3) : BaseCurrencyCode();
    return VarFXCreateForDomain(money->GetAsFloatRounded(), code, money->GetDomainName());
  }
  if (auto* f = dynamic_cast<TnFloatField*>(Field)) return Variant(f->GetAsFloatRounded());
  return Variant(Field->GetAsFloat());
}

Integer TAutoBaseFieldProperty::FieldDataType(TFieldType DataType) {
  switch (DataType) {
    case ftString: case ftFixedChar: case ftWideString: return varString;
    case ftSmallint: return varSmallint;
    case ftInteger: case ftWord: case ftAutoInc: return varInteger;
    case ftBoolean: return varBoolean;
    case ftFloat: case ftCurrency: case ftBCD: return varDouble;
    case ftDate: case ftTime: case ftDateTime: return varDate;
    case ftLargeint: return varInt64;
    case ftVariant: return varVariant;
    case ftShortint: return varShortInt;
    case ftByte: return varByte;
    default: Assert(false, u"Field type cannot be published to scripts"); return varEmpty;
  }
}

TAutoBaseFieldProperty::TAutoBaseFieldProperty(TField* Field, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoProperty(FieldDataType((Assert(Field != nullptr), Field->GetDataType())), AutoTypeAvail), FField(Field) {
  FManualTypeConversion = true;
}

// The field name with blanks removed, as scripts can write it.
String TAutoBaseFieldProperty::GetName() const {
  String n;
  for (char16_t c : FField->GetFieldName())
    if (c != u' ') n += c;
  return n;
}

bool TAutoBaseFieldProperty::GetCalculated() const {
  const TFieldKind k = FField->GetFieldKind();
  return k == fkCalculated || k == fkLookup || k == fkInternalCalc;
}

String TAutoBaseFieldProperty::GetDomain() const {
  auto* n = dynamic_cast<TnField*>(FField);
  return n ? n->GetDomainName() : String();
}

void TAutoBaseFieldProperty::GetDocumentedSize(Integer& Size, Integer& Heat) const {
  Size = FField->GetSize();
  Heat = -1;  // only table files keep a heat
}

bool TAutoBaseFieldProperty::IsCustomField() const {
  auto* n = dynamic_cast<TnField*>(FField);
  return n && n->GetCustomField();
}

Variant TAutoBaseFieldProperty::ReadFieldValue(TField* Field) {
  TDataSet* ds = Field->GetDataSet();
  ResynchroniseDataSet(ds);
  if (!ds || !ds->GetActive()) return Variant::Null();
  switch (Field->GetDataType()) {
    case ftString: case ftFixedChar: case ftWideString: return Variant(Field->GetAsString());
    case ftSmallint: return Variant(static_cast<SmallInt>(Field->GetAsInteger()));
    case ftInteger: case ftAutoInc: return Variant(Field->GetAsInteger());
    case ftWord: return Variant(static_cast<Word>(Field->GetAsInteger()));
    case ftShortint: return Variant(static_cast<ShortInt>(Field->GetAsInteger()));
    case ftByte: return Variant(static_cast<Byte>(Field->GetAsInteger()));
    case ftBoolean: return Variant(Field->GetAsBoolean());
    case ftDate: case ftTime: case ftDateTime: case ftVariant: return Field->GetAsVariant();
    case ftLargeint:
      if (dynamic_cast<TnLargeintField*>(Field)) return Variant(static_cast<long long>(Field->GetAsLargeInt()));
      return Variant(Field->GetAsInteger());
    case ftFloat: case ftCurrency: case ftBCD: return FloatFieldScriptValue(Field);
    default: Assert(false, u"Field type cannot be read by scripts"); return Variant();
  }
}

void TAutoBaseFieldProperty::WriteFieldValue(TField* Field, const Variant& Value) {
  TDataSet* ds = Field->GetDataSet();
  ResynchroniseDataSet(ds);
  if (GetReadOnly()) throw FieldException(u"Field %s is readonly", {Field->GetFieldName()}, Field);
  auto* nds = dynamic_cast<TnDataSet*>(ds);
  auto* nf = dynamic_cast<TnField*>(Field);
  if (nds) nds->DoBeforeFieldChanged(Field);
  // The field's own change: before-change, the assignment, after-change.
  if (nf) nf->ChangeValue(Value);
  else Field->SetAsVariant(Value);
  if (nds) nds->DoAfterFieldChanged(Field);
}

// ---- TAutoFieldProperty ----

TAutoFieldProperty::TAutoFieldProperty(TField* Field, bool ForceReadOnly)
    : TAutoBaseFieldProperty(Field, ataBoth), FForceReadOnly(ForceReadOnly) {
  TDataSet* ds = Field->GetDataSet();
  FIsRestrictedField = ds ? ds->FindField(u"IsRestricted") : nullptr;
  FBypassRestriction = !FIsRestrictedField || !dynamic_cast<TnField*>(Field) || IsCustomField();
}

bool TAutoFieldProperty::IsEditing() const {
  TDataSet* ds = FField->GetDataSet();
  return ds && (ds->GetState() == dsEdit || ds->GetState() == dsInsert);
}

bool TAutoFieldProperty::GetDeclaredReadOnly() const { return FForceReadOnly || FField->GetReadOnly(); }

bool TAutoFieldProperty::GetReadOnly() const {
  const bool custom = IsCustomField();
  return FForceReadOnly || (FField->GetReadOnly() && !custom) || (custom && !IsEditing());
}

void TAutoFieldProperty::SetValue(const Variant& Value) {
  TDataSet* ds = FField->GetDataSet();
  ResynchroniseDataSet(ds);
  if (!FBypassRestriction && !IsCustomField() && FIsRestrictedField && FIsRestrictedField->GetAsBoolean())
    throw FieldException(u"Restricted field %s", {FField->GetFieldName()}, FField);
  if (FAutoEdit && ds && !IsEditing() && !FField->GetReadOnly()) ds->Edit();
  WriteFieldValue(FField, Value);
}

TAutoFieldCloneProperty::TAutoFieldCloneProperty(TField* Field, TField* CloneField, const bool* UseClone)
    : TAutoBaseFieldProperty(Field, ataBoth), FCloneField(CloneField ? CloneField : Field), FUseClone(UseClone) {
  Assert(UseClone != nullptr, u"A clone field property needs its use-clone flag");
}

bool TAutoFieldCloneProperty::GetReadOnly() const {
  if (!IsCustomField()) return true;
  TDataSet* ds = ActiveField()->GetDataSet();
  return !ds || (ds->GetState() != dsEdit && ds->GetState() != dsInsert);
}

TAutoAliasedFieldProperty::TAutoAliasedFieldProperty(TField* Field, const String& AliasName, bool ForceReadOnly)
    : TAutoFieldProperty(Field, ForceReadOnly), FAliasName(AliasName) {
  Assert(!AliasName.empty());
  SetNonDocumented(true);
}

TAutoAliasedFieldProperty::TAutoAliasedFieldProperty(const String& Prefix, TField* Field)
    : TAutoFieldProperty(Field, true), FAliasName(Prefix + Field->GetFieldName()) {}

}  // namespace ledgora
