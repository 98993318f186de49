// TnField: domains, change events, read-only logic, layout, related fields and masked text.
#include "nField.h"

#include "nDataSet.h"

#include <algorithm>

#include "DateTime.h"
#include "LVDataset.h"
#include "Strings.h"
#include "SysUtils.h"
#include "VarForEx.h"
#include "nBaseDataSet.h"
#include "uException.h"
#include "uNumberMask.h"

namespace ledgora {

const TSectionColors& DefaultSectionColors() {
  static const TSectionColors colors = [] {
    TSectionColors c;
    c.InitColor(0);
    return c;
  }();
  return colors;
}

void DataSetError(const String& Msg, TExceptionFactory ExceptionClass, const TComponent* Component) {
  String text = Msg;
  if (Component && !Component->GetName().empty()) text = Format(u"%s: %s", {Component->GetName(), Msg});
  if (ExceptionClass) ExceptionClass(text);
  throw NoLogException(text);
}

void DataSetErrorFmt(StringView Fmt, std::initializer_list<TVarRec> Args, TExceptionFactory ExceptionClass,
                     const TComponent* Component) {
  DataSetError(Format(Fmt, Args), ExceptionClass, Component);
}

TnField::TnField(TComponent* AOwner) : TField(AOwner) {}

TnField::~TnField() {
  Destroying();
  if (auto* ds = dynamic_cast<TnDataSet*>(GetDataSet())) ds->RemoveRefreshReadOnlyField(this);
  if (FRelatedField) FRelatedField->RemoveAssocField(this);
  // Fields that name this one lose their link.
  while (!FAssocFields.empty()) {
    TnField* f = FAssocFields.back();
    FAssocFields.pop_back();
    f->FRelatedField = nullptr;
  }
}

TnBaseDataSet* TnField::FrameworkDataSet() const {
  if (FBaseDataSet && FBaseDataSet == GetDataSet()) return FBaseDataSet;
  return dynamic_cast<TnBaseDataSet*>(GetDataSet());
}

String TnField::VariantText(const Variant& V) { return VarToStr(V); }

bool TnField::IsStringVariant(const Variant& V) {
  const TVarType t = VarType(V);
  return t == varOleStr || t == varString || t == varUString;
}

void TnField::Loaded() {
  TField::Loaded();
  FWriteAccess = !GetReadOnly();
  FReadAccess = !FUnViewable;
  if (!IsLoading()) InitDomain(true);
}

void TnField::Notification(TComponent* AComponent, TOperation Operation) {
  TField::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FRelatedField) FRelatedField = nullptr;
}

void TnField::SetDataSet(TDataSet* ADataSet) {
  if (FOnReadOnly)
    if (auto* old = dynamic_cast<TnDataSet*>(GetDataSet())) old->RemoveRefreshReadOnlyField(this);
  TField::SetDataSet(ADataSet);
  FBaseDataSet = dynamic_cast<TnBaseDataSet*>(GetDataSet());
  if (FOnReadOnly)
    if (auto* ds = dynamic_cast<TnDataSet*>(GetDataSet())) ds->AddRefreshReadOnlyField(this);
}

// ---- domains ----

void TnField::SetDomainName(const String& Value) {
  if (Value == FDomainName) return;
  FDomainName = Value;
  if (!IsLoading()) InitDomain(false);
}

void TnField::InitDomain(bool aLoaded) {
  const TDatasetServices& services = DatasetServices();
  TnBaseDataSet* ds = FrameworkDataSet();
  if (!services.DomainDictionary) return;
  if (ds && ds->GetDisableDomains()) return;
  if (!GetDomainName().empty()) {
    ApplyDomain();
    return;
  }
  if (aLoaded && ds && !ds->GetIsDomainNamesPersisted() &&
      (GetFieldKind() == fkData || GetFieldKind() == fkInternalCalc))
    return;
  if (!ForceDomainsEnabled) return;
  switch (GetDataType()) {
    case ftString:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFixedChar:
    case ftWideString:
      break;
    default:
      return;
  }
  if (!GetDataSet() || (ds && ds->GetForceDomains()))
    ReportDomainError(u"Missing domain for %s", {GetFieldName()}, this);
}

bool TnField::IsDomainNameStored() {
  if (TnBaseDataSet* ds = FrameworkDataSet())
    return IsCalculated() || ds->GetIsDomainNamesPersisted() || ds->GetBypassStored();
  return FDomainName == u"Custom" || FDomainName == u"Custom U";
}

bool TnField::IsDisplayLabelStored() {
  if (TnBaseDataSet* ds = FrameworkDataSet(); ds && ds->GetBypassStored()) return true;
  const String label = GetDisplayName();
  if (label == GetFieldName()) return false;
  return label != MetaDisplayLabel;
}

bool TnField::IsOriginStored() {
  TnBaseDataSet* ds = FrameworkDataSet();
  if (!ds || IsCalculated()) return true;
  return ds->IsFieldOriginStored();
}

void TnField::LoadDomainDisplayWidth() {
  const TDatasetServices& s = DatasetServices();
  const String name = GetDomainName();
  if (s.DomainDictionary) {
    const Integer i = s.DomainDictionary->IndexOf(name);
    if (i >= 0) {
      FDomainDisplayWidth = s.DomainDictionary->DisplayWidth(i);
      return;
    }
  }
  if (s.EnumCache && s.EnumCache->EnumTypeExists(name)) FDomainDisplayWidth = s.EnumCache->EnumDisplayWidth(name);
}

bool TnField::CheckDomain(StringView Domain1, StringView Domain2) {
  const String name = GetDomainName();
  if (SameText(name, Domain1) || (!Domain2.empty() && SameText(name, Domain2))) {
    LoadDomainDisplayWidth();
    return true;
  }
  throw EDomainException(u"%s Invalid Domain \"%s\" for %s", {GetQualifiedName(), name, String(ClassName())});
}

Integer TnField::GetDomainOrDisplayWidth() {
  const Integer dw = GetDomainDisplayWidth();
  return dw != 0 && dw > GetDisplayWidth() ? dw : GetDisplayWidth();
}

// ---- values ----

void TnField::ChangeValue(const Variant& Value) {
  Variant newValue = Value;
  DoBeforeChange(newValue);
  const Variant oldValue = GetAsVariant();
  SetAsVariant(newValue);
  DoAfterChange(oldValue);
}

void TnField::DoBeforeChange(Variant& NewValue) {
  if (!BeforeChange) return;
  if (VarIsNull(NewValue) && GetAvoidNullsInChangeEvents()) NewValue = Variant(0);
  BeforeChange(this, NewValue);
}

void TnField::DoAfterChange(const Variant& OldValue) {
  if (!AfterChange) return;
  Variant copy = OldValue;
  if (VarIsNull(copy) && GetAvoidNullsInChangeEvents()) copy = Variant(0);
  AfterChange(this, copy);
}

void TnField::DoOnReadOnly(bool& ReadOnly) {
  if (FOnReadOnly) FOnReadOnly(this, ReadOnly);
}

void TnField::CheckRequired() {
  if (!GetReadOnly() && GetFieldKind() == fkData && GetIsNull())
    throw FieldException(u"Field '%s' must have a value", {GetDisplayName()}, this);
}

WideChar TnField::GetAsChar() {
  const String s = GetAsString();
  return s.empty() ? WideChar(0) : s[0];
}

void TnField::SetAsChar(WideChar Value) { SetAsString(String(1, Value)); }

bool TnField::GetCustomField() const {
  const String& n = GetFieldName();
  return n.size() >= 2 && n[0] == u'Z' && n[1] == u'_';
}

Integer TnField::GetMaxLength() const {
  switch (GetDataType()) {
    case ftString:
    case ftWideString:
      return GetSize();
    case ftFloat:
    case ftCurrency:
      return 13;
    default:
      return 0;
  }
}

String TnField::GetAsQuestionString() { return String(static_cast<size_t>(std::max(0, GetDisplayWidth() * 2)), u'?'); }

Variant TnField::ConvertText(const Variant& Value) { return ConvertText(VariantText(Value)); }

Variant TnField::ConvertText(const String& Value) {
  if (Trim(Value).empty()) return Variant::Null();
  return Variant(Value);
}

bool TnField::FilterChar(WideChar& Ch) {
  if (FValidChars.Empty()) return true;
  const int b = WideCharToAnsi(Ch);
  return b >= 0 && FValidChars.Contains(static_cast<Byte>(b));
}

void TnField::UpdateFromDataField() {
  throw EAssertionFailed(u"UpdateFromDataField is not implemented for " + GetFieldName());
}

bool TnField::GetCanModifyV() {
  TDataSet* ds = GetDataSet();
  if ((GetFieldNo() <= 0 || GetFieldKind() == fkInternalCalc) && !FTransient) return false;
  if (ds && ds->GetState() == dsSetKey) return GetFieldNo() > 0;
  return !GetReadOnly() && ds && ds->CanModify();
}

void TnField::Clear() {
  if (FTransient) SetData(nullptr);
  else TField::Clear();
}

// ---- read-only ----

void TnField::SetReadOnly(bool Value) {
  const bool effective = Value || ForceReadOnly();
  if (TnBaseDataSet* ds = FrameworkDataSet()) {
    if (effective == GetReadOnly()) return;
    TField::SetReadOnly(effective);
    if (ds->GetActive()) ds->DataEvent(ds->GetReadonlyAffectsLayout() ? deLayoutChange : deDataSetChange, 0);
    return;
  }
  if (IsDesigning() && effective && FOnReadOnly)
    throw Exception(u"Can not have both ReadOnly and OnReadOnly handler");
  TField::SetReadOnly(effective);
}

bool TnField::CalcReadOnly() {
  bool readOnly = !FWriteAccess;
  if (FWriteAccess && FOnReadOnly) DoOnReadOnly(readOnly);
  return readOnly;
}

void TnField::SetOnReadOnly(const TReadOnlyEvent& Value) {
  if (IsDesigning() && Value && GetReadOnly()) throw Exception(u"Can not have both ReadOnly and OnReadOnly handler");
  FOnReadOnly = Value;
  // A field whose read-only state follows the record is re-evaluated by its dataset.
  if (auto* ds = dynamic_cast<TnDataSet*>(GetDataSet())) {
    if (FOnReadOnly) ds->AddRefreshReadOnlyField(this);
    else ds->RemoveRefreshReadOnlyField(this);
  }
  if (FOnReadOnly && !IsLoading() && !IsDesigning() && FrameworkDataSet()) SetReadOnly(CalcReadOnly());
}

// ---- layout ----

void TnField::SetRow(Integer Value) {
  if (Value < 0 || Value > 99 || Value == GetRow()) return;
  FRowLabelWidth = Value * 100 + GetLabelWidth();
  PropertyChanged(true);
}

void TnField::SetLabelWidth(Integer Value) {
  if (Value < 0 || Value > 99 || Value == GetLabelWidth()) return;
  FRowLabelWidth = GetRow() * 100 + Value;
  PropertyChanged(true);
}

void TnField::SetUnViewable(bool Value) {
  if (Value == FUnViewable) return;
  FUnViewable = Value;
  FReadAccess = !Value;
  if (Value) {
    Graph = false;
    if (GetVisible()) {
      SetVisible(false);
      if (IsDesigning()) SetDisplayLabel(GetFieldName());
    }
  }
  PropertyChanged(true);
}

void TnField::SetSqlLookup(bool Value) {
  if (Value == FSqlLookup) return;
  FSqlLookup = Value;
  if (Value) SetFieldKind(fkCalculated);
  else SetFieldKind(LookupDataSet ? fkLookup : fkData);
}

String TnField::GetQualifiedName() const {
  const String name = GetName().empty() ? GetFieldName() : GetName();
  if (GetOwner() && !GetOwner()->GetName().empty()) return GetOwner()->GetName() + u"." + name;
  return name;
}

// ---- related fields ----

void TnField::SetRelatedField(TnField* Value) {
  if (Value == FRelatedField) return;
  if (FRelatedField) FRelatedField->RemoveAssocField(this);
  FRelatedField = Value;
  if (Value) Value->AddAssocField(this);
  if (!IsDestroying()) PropertyChanged(false);
}

void TnField::AddAssocField(TnField* Field) {
  if (IsDesigning()) return;
  Assert(!Field->GetDataSet() || dynamic_cast<TnBaseDataSet*>(Field->GetDataSet()) != nullptr,
         u"Associated field on a dataset outside the framework");
  FAssocFields.push_back(Field);
}

void TnField::RemoveAssocField(TnField* Field) {
  if (IsDesigning()) return;
  auto it = std::find(FAssocFields.begin(), FAssocFields.end(), Field);
  if (it != FAssocFields.end()) FAssocFields.erase(it);
}

// ---- display ----

void TnField::GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) {
  Mask.clear();
  if (FUserFormat.empty()) {
    Text = VariantText(Value);
    return;
  }
  auto number = [&](double X) { Text = FormatNumberMask(X, FUserFormat, Mask, nullptr, false); };
  switch (GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
    case ftByte:
      number(VarIsNull(Value) || VarIsEmpty(Value) ? 0.0 : Value.AsDouble());
      return;
    case ftDate:
    case ftTime:
    case ftDateTime:
      Text = VarIsNull(Value) || VarIsEmpty(Value) ? String() : FormatDateTime(FUserFormat, Value.AsDate());
      return;
    case ftVariant: {
      const Variant current = GetAsVariant();
      const TVarType t = VarType(current);
      switch (t) {
        case varEmpty:
        case varNull:
          Text.clear();
          return;
        case varSmallint:
        case varInteger:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varUInt64:
          number(Value.AsDouble());
          return;
        case varDate:
          Text = FormatDateTime(FUserFormat, Value.AsDate());
          return;
        case varOleStr:
        case varBoolean:
        case varString:
        case varUString:
          Text = VariantText(Value);
          return;
        default:
          if (!VarIsFX(current)) throw EAssertionFailed(u"Unhandled variant type " + IntToStr(Integer(t)));
          {
            const auto hooks = CurrencyHooks();
            if (hooks && hooks->CurrencySettingsHook) {
              TCurrencySettings settings;
              hooks->CurrencySettingsHook(settings, VarFXCurrency(current), dtReport, nullptr);
              Text = FormatNumberMask(VarFXAsFloat(current, VarFXCurrency(current)), FUserFormat, Mask, &settings, false);
            } else {
              Text = FormatNumberMask(VarFXAsFloat(current, VarFXCurrency(current)), FUserFormat, Mask, nullptr, false);
            }
          }
          return;
      }
    }
    default:
      Text = VariantText(Value);
      return;
  }
}

void TnField::GetMaskedDisplayText(String& Text, String& Mask) {
  if (OnGetText) {
    Mask.clear();
    OnGetText(this, Text, true);
    return;
  }
  GetMaskedDisplayText(GetAsVariant(), Text, Mask);
}

double TnField::CalcTotalValue(double TotalValue) { return static_cast<double>(Trunc(TotalValue)); }

String TnField::FormatTotalValue(double Value) { return IntToStr(static_cast<long long>(Trunc(Value))); }

double TnField::RoundValue(double Value) { return static_cast<double>(Trunc(Value)); }

double TnField::RoundTotalValue(double Value, bool DivideByHundred) {
  const double v = RoundValue(Value);
  return DivideByHundred ? v / 100 : v;
}

TColor TnField::GetColor(const Variant&, TColor DefaultColor) { return DefaultColor; }

}  // namespace ledgora
