// Code and text domain fields: enumeration codes shown as descriptions, upper- and
// lower-case codes with domain widths, general-ledger codes, currency, country and unit
// codes, tax-number captions, e-mail addresses, phone numbers and label fields. Numeric
// fields are in DomainFields_Numeric.cpp, the special ones in DomainFields_Special.cpp.
#include "DomainFields.h"

#include "LVDataset.h"
#include "SysUtils.h"
#include "uDomains_Accounts.h"
#include "uEnumCache.h"
#include "uException.h"

namespace ledgora {

namespace {

// The width a code's domain asks for, else the text field's default (its size).
Integer DomainWidth(const TnField* Field, Integer Default) {
  if (Field->GetDomainDisplayWidth() != 0) return Field->GetDomainDisplayWidth();
  const_cast<TnField*>(Field)->LoadDomainDisplayWidth();  // fills the cached domain width
  return Field->GetDomainDisplayWidth() != 0 ? Field->GetDomainDisplayWidth() : Default;
}

// The extension of a file name, with its ".", or empty.
String FileExtension(const String& Name) {
  const size_t dot = Name.find_last_of(u'.');
  const size_t slash = Name.find_last_of(u"/\\");
  if (dot == String::npos || (slash != String::npos && slash > dot)) return String();
  return Name.substr(dot);
}

}  // namespace

// ---- enumeration fields ----

TnEnumField::TnEnumField(TComponent* AOwner) : TnStringField(AOwner) { TField::SetSize(1); }

void TnEnumField::CheckTypeSize(Integer Value) {
  if (Value != 1) throw Exception(u"Invalid size of Enum %d", {Value});
}

Integer TnEnumField::GetDefaultWidth() const { return DomainWidth(this, TnStringField::GetDefaultWidth()); }

void TnEnumField::ApplyDomain() {
  // A range or filter left by a caller of SetEnumCacheRange stays: the type must be in it.
  if (!SharedEnumCacheTable()->Locate(EnumTypeFieldName, TKeyValues{Variant(GetDomainName())}, {}))
    throw Exception(u"%s Invalid Enum DomainName %s", {GetQualifiedName(), GetDomainName()});
  LoadDomainDisplayWidth();
}

String TnEnumField::TypeForText() const {
  const String type = GetEnumType();
  return type.empty() ? GetFieldName() : type;
}

String TnEnumField::GetTextV(bool DisplayText) {
  if (GetIsNull()) return String();
  const String code = GetAsStringV();
  return DisplayText ? GetEnumCodeName(TypeForText(), code) : code;
}

String TnEnumField::GetDisplayTextByValue(const Variant& aValue) {
  if (VarIsNull(aValue)) return String();
  return GetEnumCodeName(TypeForText(), VarToStr(aValue));
}

String TnEnumField::GetDesc(const String& aValue) { return GetEnumCodeName(GetDomainName(), aValue); }

void TnEnumField::GetMaskedDisplayText(String& Text, String& Mask) {
  TnStringField::GetMaskedDisplayText(Variant(GetDisplayText()), Text, Mask);
}

bool TnEnumField::Equals(const String& aValueOrDesc) {
  if (aValueOrDesc.size() == 1) return GetAsString() == aValueOrDesc;
  return GetDisplayText() == aValueOrDesc;
}

void TnEnumField::SetAsStringV(const String& Value) {
  if (Value.size() == 1) {
    if (!IsValidEnumValue(GetEnumType(), Value))
      throw NoLogException(u"%s Invalid Enum Value \"%s\" for Domain %s", {GetDisplayName(), Value, GetEnumType()});
    TnStringField::SetAsStringV(Value);
    return;
  }
  const String code = Value.empty() ? String() : GetEnumCodeByPrefix(GetEnumType(), Value);
  if (code.empty() && GetRequired()) throw FieldException(u"%s can not be '%s'", {GetDisplayName(), Value}, this);
  TnStringField::SetAsStringV(code);
}

void TnEnumField::SetVarValue(const Variant& Value) {
  if (GetRequired() && IsStringVariant(Value) && VarToStr(Value).empty())
    throw FieldException(u"%s can not be '%s'", {GetDisplayName(), String()}, this);
  TnStringField::SetVarValue(Value);
}

// ---- code fields ----

Integer TnCodeField::GetDefaultWidth() const { return DomainWidth(this, TnUpperField::GetDefaultWidth()); }
Integer TnCodeLowerField::GetDefaultWidth() const { return DomainWidth(this, TnLowerField::GetDefaultWidth()); }

TnGLCodeField::TnGLCodeField(TComponent* AOwner) : TnCodeField(AOwner) {
  TFieldChars chars;
  for (int c = '0'; c <= '9'; ++c) chars.Include(static_cast<Byte>(c));
  chars.Include(Byte('.'));
  FDefaultValidChars = chars;
  FValidChars = chars;
  SetDomainName(u"GL Account Code");
  TField::SetSize(8);
}

void TnGLCodeField::ApplyDomain() {
  CheckDomain(u"GL Account Code", u"GL Code");
  TnCodeField::ApplyDomain();
}

bool TnGLCodeField::IsDomainNameStored() {
  return TnCodeField::IsDomainNameStored() && !SameText(GetDomainName(), u"GL Code");
}

Variant TnGLCodeField::ConvertText(const String& Value) {
  if (Trim(Value).empty()) return Variant::Null();
  return Variant(NormaliseGLCode(Value));
}

void TnGLCodeField::SetAsStringV(const String& Value) {
  const Variant v = ConvertText(Value);
  if (VarIsNull(v)) Clear();
  else TnCodeField::SetAsStringV(v.AsString());
}

// ---- currency codes ----

bool TnFXCodeField::ForceReadOnly() {
  if (BypassForceReadOnly || GetCustomField()) return false;
  // User-defined tables keep their currency codes editable.
  if (auto* table = dynamic_cast<ITableFileInfo*>(GetDataSet()))
    if (SameText(FileExtension(table->GetTableFileName()), u".LDB")) return false;
  return ForeignCurrencyDisabled(FXModule);
}

void TnFXCodeField::Loaded() {
  TnCodeField::Loaded();
  if (!IsDesigning() && ForceReadOnly()) SetReadOnly(true);
}

// ---- country codes ----

String TnCountryCodeField::GetTextV(bool DisplayText) {
  const auto& hook = DomainFieldHooks().CountryNameHook;
  if (DisplayText && DisplayName && hook) return hook(GetAsStringV());
  return TnCodeField::GetTextV(DisplayText);
}

void TnCountryCodeField::DoBeforeChange(Variant& NewValue) {
  TnCodeField::DoBeforeChange(NewValue);
  const auto& hook = DomainFieldHooks().CountryCodeHook;
  if (VarIsNull(NewValue) || !hook) return;
  const String text = VarToStr(NewValue);
  if (text.size() <= 2) return;
  const String code = hook(text);
  if (!code.empty()) NewValue = Variant(code);
}

// ---- unit-of-measure codes ----

bool TnUOMCodeField::ForceReadOnly() {
  if (BypassForceReadOnly) return false;
  const auto& hook = DomainFieldHooks().UnitStatusServiceHook;
  if (!hook) return false;
  IUOMStatus* service = hook();
  if (!service) return false;
  const String status = service->UOMStatus();
  return status != u"A" && status != u"P";
}

bool TnUOMCodeField::ProductModeActive() const {
  const auto& hook = DomainFieldHooks().UnitStatusServiceHook;
  IUOMStatus* service = hook ? hook() : nullptr;
  return service && service->UOMStatus() == u"A";
}

void TnUOMCodeField::InstallProductRule() {
  SetOnReadOnly([this](TField* Sender, bool& ReadOnly) { ProductRule(Sender, ReadOnly); });
}

void TnUOMCodeField::Loaded() {
  TnCodeField::Loaded();
  if (IsDesigning()) return;
  if (ForceReadOnly()) SetReadOnly(true);
  if (GetProductCodeField() && ProductModeActive()) {
    FOldReadOnly = GetOnReadOnly();
    InstallProductRule();
  }
}

TnStringField* TnUOMCodeField::GetProductCodeField() const { return dynamic_cast<TnStringField*>(GetRelatedField()); }

void TnUOMCodeField::SetProductCodeField(TnStringField* Value) {
  SetRelatedField(Value);
  if (IsLoading() || !Value || Value->GetDataSet() != GetDataSet()) return;
  if (ProductModeActive()) InstallProductRule();
}

void TnUOMCodeField::ProductRule(TField* Sender, bool& ReadOnly) {
  if (FOldReadOnly) {
    bool old = false;
    FOldReadOnly(Sender, old);
    if (old) {
      ReadOnly = true;
      return;
    }
  }
  TnStringField* product = GetProductCodeField();
  if (!product) {
    auto* ds = dynamic_cast<TnBaseDataSet*>(GetDataSet());
    ReadOnly = ds && ds->GetReadOnly();
    return;
  }
  const String code = product->GetAsString();
  if (!FHasLastAnswer || code != FLastProductCode) {
    FLastReadonly = DomainFieldHooks().ProductUnitServiceHook()->HasBaseUOMOnly(code);
    FLastProductCode = code;
    FHasLastAnswer = true;
  }
  ReadOnly = FLastReadonly;
}

// ---- tax-number captions ----

TnStringField* TnTaxNameField::GetRegimeCodeField() const { return dynamic_cast<TnStringField*>(GetRelatedField()); }
void TnTaxNameField::SetRegimeCodeField(TnStringField* Value) { SetRelatedField(Value); }

String TnTaxNameField::GetDisplayName() const {
  const String base = TnStringField::GetDisplayName();
  TnStringField* regime = GetRegimeCodeField();
  if (!regime) return base;
  const TDomainFieldHooks& hooks = DomainFieldHooks();
  const auto& hook = GetFieldName() == u"BusinessNo" ? hooks.BusinessNoNameHook : hooks.TaxNoNameHook;
  const String caption = hook ? hook(regime->GetAsString()) : String();
  if (!caption.empty()) return caption;
  return MetaDisplayLabel.empty() ? base : MetaDisplayLabel;
}

// ---- e-mail addresses ----

TnEmailAddressField::TnEmailAddressField(TComponent* AOwner) : TnStringField(AOwner) {
  SetDomainName(u"Email Address");
  TField::SetSize(120);
}

void TnEmailAddressField::DoBeforeChange(Variant& NewValue) {
  TnStringField::DoBeforeChange(NewValue);
  String text = VarToStr(NewValue);
  if (text.empty()) return;
  if (text.back() == u';') text.pop_back();  // a list may end in ";", and keeps it when stored
  if (!IsValidEmailAddress(text)) throw FieldExceptionNoReset(u"Invalid email address", this);
}

// ---- phone numbers ----

void TnTransformableNumberField::DoBeforeChange(Variant& NewValue) {
  TnStringField::DoBeforeChange(NewValue);
  const auto& hook = DomainFieldHooks().PhoneNoTransformHook;
  if (hook) NewValue = Variant(hook(VarToStr(NewValue)));
}

// ---- labels ----

TnLabelField::TnLabelField(TComponent* AOwner) : TnStringField(AOwner) {
  SetFieldKind(fkCalculated);
  SetDomainName(u"Custom");
}

}  // namespace ledgora
