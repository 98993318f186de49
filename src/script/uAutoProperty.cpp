// Property descriptors bound to getter/setter operations and to the creator's variables.
// Field-bound descriptors are in uAutoFieldProperty.cpp.
#include "uAutoProperty.h"

#include <cmath>

#include "VarForEx.h"
#include "uException.h"
#include "uFormatColor.h"
#include "uReportLangStatements.h"

namespace ledgora {

bool IsNullOrEmpty(const Variant& Value) {
  const TVarType t = Value.Deref().VType();
  return t == varNull || t == varEmpty;
}

// 32-bit integer conversion: numbers round to nearest with halves to even.
Integer VariantToInteger32(const Variant& Value) { return Value.Deref().AsInteger(); }

TAutoProperty::TAutoProperty(Integer DataType, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoType(AutoTypeAvail), FDataType(DataType == varString || DataType == varUString ? varOleStr : DataType) {}

String TAutoProperty::GetValuesText(const String&) const { return String(); }

TAutoManualNamedProperty::TAutoManualNamedProperty(const String& Name, Integer DataType,
                                                   TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoProperty(DataType, AutoTypeAvail), FName(Name) {
  Assert(!Name.empty());
}

// ---- getter and setter classes ----

TAutoStringProperty::TAutoStringProperty(const String& Name, TGetStringFunc GetString, TSetStringProc SetString,
                                         TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varOleStr, std::move(GetString), std::move(SetString), AutoTypeAvail) {}
void TAutoStringProperty::SetValue(const Variant& Value) { FSet(VarToStr(Value.Deref())); }
Variant TAutoStringProperty::GetValue() { return Variant(FGet()); }

TAutoStringEnumProperty::TAutoStringEnumProperty(const String& Name, TGetStringFunc GetString, TSetStringProc SetString,
                                                 const String& Enum, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoStringProperty(Name, std::move(GetString), std::move(SetString), AutoTypeAvail), FEnum(Enum) {}

TAutoFloatProperty::TAutoFloatProperty(const String& Name, TGetFloatFunc GetFloat, TSetFloatProc SetFloat,
                                       TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varDouble, std::move(GetFloat), std::move(SetFloat), AutoTypeAvail) {}
void TAutoFloatProperty::SetValue(const Variant& Value) { FSet(IsNullOrEmpty(Value) ? 0.0 : Value.Deref().AsDouble()); }
Variant TAutoFloatProperty::GetValue() { return Variant(FGet()); }

TAutoFloatDomainProperty::TAutoFloatDomainProperty(const String& Name, TGetFloatFunc GetFloat, TSetFloatProc SetFloat,
                                                   TAutoTypeAvailabilitySet AutoTypeAvail, const String& Domain)
    : TAutoFloatProperty(Name, std::move(GetFloat), std::move(SetFloat), AutoTypeAvail), FDomain(Domain) {}

TAutoFXValueProperty::TAutoFXValueProperty(const String& Name, TGetFXValueFunc GetFXValue, TSetFXValueProc SetFXValue,
                                           const String& Domain, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varDouble, std::move(GetFXValue), std::move(SetFXValue), AutoTypeAvail),
      FDomain(Domain) {}
void TAutoFXValueProperty::SetValue(const Variant& Value) { FSet(Value.Deref()); }
Variant TAutoFXValueProperty::GetValue() {
  Variant v = FGet();
  Assert(VarIsFX(v), u"FX Variant type return expected");
  return v;
}

TAutoDateProperty::TAutoDateProperty(const String& Name, TGetDateFunc GetDate, TSetDateProc SetDate,
                                     TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varDate, std::move(GetDate), std::move(SetDate), AutoTypeAvail) {}
void TAutoDateProperty::SetValue(const Variant& Value) { FSet(IsNullOrEmpty(Value) ? 0.0 : Value.Deref().AsDouble()); }
Variant TAutoDateProperty::GetValue() { return Variant::FromDate(FGet()); }

TAutoBooleanProperty::TAutoBooleanProperty(const String& Name, TGetBooleanFunc GetBoolean, TSetBooleanProc SetBoolean,
                                           TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varBoolean, std::move(GetBoolean), std::move(SetBoolean), AutoTypeAvail) {}
TAutoBooleanProperty* TAutoBooleanProperty::CreateNull(const String& Name, TGetBooleanFunc GetBoolean,
                                                       TSetBooleanProc SetBoolean, TSetNullProc SetNull,
                                                       TAutoTypeAvailabilitySet AutoTypeAvail) {
  auto* p = new TAutoBooleanProperty(Name, std::move(GetBoolean), std::move(SetBoolean), AutoTypeAvail);
  p->FSetNull = std::move(SetNull);
  return p;
}
void TAutoBooleanProperty::SetValue(const Variant& Value) {
  if (IsNullOrEmpty(Value)) {
    if (FSetNull) FSetNull();
    else FSet(false);
    return;
  }
  FSet(Value.Deref().AsBoolean());
}
Variant TAutoBooleanProperty::GetValue() { return Variant(FGet()); }

TAutoIntegerProperty::TAutoIntegerProperty(const String& Name, TGetIntegerFunc GetInteger, TSetIntegerProc SetInteger,
                                           TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varInteger, std::move(GetInteger), std::move(SetInteger), AutoTypeAvail) {}
void TAutoIntegerProperty::SetValue(const Variant& Value) { FSet(IsNullOrEmpty(Value) ? 0 : VariantToInteger32(Value)); }
Variant TAutoIntegerProperty::GetValue() { return Variant(FGet()); }

TAutoColorProperty::TAutoColorProperty(const String& Name, TGetColorFunc GetColor, TSetColorProc SetColor,
                                       TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varVariant, std::move(GetColor), std::move(SetColor), AutoTypeAvail) {
  FManualTypeConversion = true;
}
void TAutoColorProperty::SetValue(const Variant& Value) {
  const Variant& v = Value.Deref();
  if (IsNullOrEmpty(v)) return FSet(0);
  if (VarIsOrdinal(v)) return FSet(v.AsInteger());
  bool found = false;
  const TColor c = TColorHelper::GetColorByStr(VarToStr(v), found, false);
  if (!found) throw NoLogException(u"Color \"%s\" not found", {VarToStr(v)});
  FSet(static_cast<Integer>(c));
}
Variant TAutoColorProperty::GetValue() { return Variant(FGet()); }

TAutoDispatchProperty::TAutoDispatchProperty(const String& Name, TGetDispatchFunc GetDispatch,
                                             TSetDispatchProc SetDispatch, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varDispatch, std::move(GetDispatch), std::move(SetDispatch), AutoTypeAvail) {}
void TAutoDispatchProperty::SetValue(const Variant& Value) {
  const Variant& v = Value.Deref();
  if (IsNullOrEmpty(v)) return FSet(Variant());
  if (v.VType() != varDispatch) throw NoLogException(u"Expected object type in property assignment");
  FSet(v);
}
Variant TAutoDispatchProperty::GetValue() { return FGet(); }

TAutoVariantProperty::TAutoVariantProperty(const String& Name, TGetVariantFunc GetVariant, TSetVariantProc SetVariant,
                                           Word varType, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBoundProperty(Name, varType, std::move(GetVariant), std::move(SetVariant), AutoTypeAvail) {}
void TAutoVariantProperty::SetValue(const Variant& Value) { FSet(Value.Deref()); }
Variant TAutoVariantProperty::GetValue() { return FGet(); }

// ---- variable classes ----

TAutoPStringProperty::TAutoPStringProperty(const String& Name, String* Store, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoManualNamedProperty(Name, varOleStr, AutoTypeAvail), FStore(Store) {
  Assert(Store != nullptr);
}
void TAutoPStringProperty::SetValue(const Variant& Value) { *FStore = VarToStr(Value.Deref()); }
Variant TAutoPStringProperty::GetValue() { return Variant(*FStore); }

TAutoPDateProperty::TAutoPDateProperty(const String& Name, double* Store, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoManualNamedProperty(Name, varDate, AutoTypeAvail), FStore(Store) {
  Assert(Store != nullptr);
}
void TAutoPDateProperty::SetValue(const Variant& Value) { *FStore = IsNullOrEmpty(Value) ? 0.0 : Value.Deref().AsDouble(); }
Variant TAutoPDateProperty::GetValue() { return Variant::FromDate(*FStore); }

TAutoPBooleanProperty::TAutoPBooleanProperty(const String& Name, bool* Store, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoManualNamedProperty(Name, varBoolean, AutoTypeAvail), FStore(Store) {
  Assert(Store != nullptr);
}
void TAutoPBooleanProperty::SetValue(const Variant& Value) { *FStore = !IsNullOrEmpty(Value) && Value.Deref().AsBoolean(); }
Variant TAutoPBooleanProperty::GetValue() { return Variant(*FStore); }

TAutoPIntegerProperty::TAutoPIntegerProperty(const String& Name, Integer* Store, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoManualNamedProperty(Name, varInteger, AutoTypeAvail), FStore(Store) {
  Assert(Store != nullptr);
}
void TAutoPIntegerProperty::SetValue(const Variant& Value) { *FStore = IsNullOrEmpty(Value) ? 0 : VariantToInteger32(Value); }
Variant TAutoPIntegerProperty::GetValue() { return Variant(*FStore); }

TAutoPSubStatementProperty::TAutoPSubStatementProperty(const String& Name, Variant* Store,
                                                       TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBaseSubStatementProperty(Name, varUnknown, AutoTypeAvail), FStore(Store) {
  Assert(Store != nullptr);
}
void TAutoPSubStatementProperty::SetValue(const Variant& Value) {
  const Variant& v = Value.Deref();
  if (IsNullOrEmpty(v)) {
    *FStore = Variant();
    return;
  }
  if ((v.VType() != varUnknown && v.VType() != varDispatch) || !dynamic_cast<TSubStatement*>(v.IntfValue().get()))
    throw NoLogException(u"Unknown variant interface");
  *FStore = v;
}
Variant TAutoPSubStatementProperty::GetValue() { return *FStore; }

}  // namespace ledgora
