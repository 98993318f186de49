// Published-property descriptors: reads and writes converted by the property's kind.
#include "uAutoPublishedProperty.h"

#include "SysUtils.h"
#include "VarForEx.h"
#include "uException.h"
#include "uReportLangStatements.h"

namespace ledgora {

Integer TAutoPropertyProperty::KindDataType(TPublishedKind Kind) {
  switch (Kind) {
    case pkInteger: case pkEnumeration: return varInteger;
    case pkChar: case pkString: return varOleStr;
    case pkBoolean: return varBoolean;
    case pkFloat: case pkDate: return varDouble;
    case pkVariant: return varVariant;
    case pkInt64: return varInt64;
    default: Assert(false, u"Property kind cannot be published to scripts"); return varEmpty;
  }
}

TAutoPropertyProperty::TAutoPropertyProperty(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo,
                                             TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoProperty(KindDataType((Assert(PropInfo != nullptr), PropInfo->Kind)), AutoTypeAvail),
      FInstance(Instance), FPropInfo(PropInfo) {
  Assert(Instance != nullptr && static_cast<bool>(PropInfo->Get));
}

Variant TAutoPropertyProperty::GetValue() {
  const Variant v = FPropInfo->Get(FInstance);
  switch (FPropInfo->Kind) {
    case pkInteger: case pkEnumeration: case pkInt64: return Variant(v.AsInt64());
    case pkBoolean: return Variant(v.AsBoolean());
    case pkFloat: case pkDate: return Variant(v.AsDouble());
    case pkChar: {
      const String s = VarToStr(v);
      return Variant(String(1, s.empty() ? u'\0' : s[0]));
    }
    case pkString: return Variant(VarToStr(v));
    case pkVariant: return v;
    default: Assert(false, u"Property kind cannot be published to scripts"); return Variant();
  }
}

void TAutoPropertyProperty::SetValue(const Variant& Value) {
  Assert(static_cast<bool>(FPropInfo->Set), u"A read-only property cannot be written");
  const bool none = VarIsNull(Value) || VarIsEmpty(Value);
  Variant v;
  switch (FPropInfo->Kind) {
    case pkInteger: case pkEnumeration: case pkInt64: v = Variant(none ? Int64(0) : Value.AsInt64()); break;
    case pkBoolean: v = Variant(none ? false : Value.AsBoolean()); break;
    case pkFloat: case pkDate: v = Variant(none ? 0.0 : Value.AsDouble()); break;
    case pkChar: {
      const String s = none ? String() : VarToStr(Value);
      v = Variant(String(1, s.empty() ? u'\0' : s[0]));
      break;
    }
    case pkString: v = Variant(none ? String() : VarToStr(Value)); break;
    case pkVariant: v = Value; break;
    default: Assert(false, u"Property kind cannot be published to scripts"); return;
  }
  FPropInfo->Set(FInstance, v);
}

TAutoTranslatedProperty::TAutoTranslatedProperty(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo,
                                                 TAutoTypeAvailabilitySet AutoTypeAvail, const String& TranslatedName)
    : TAutoPropertyProperty(Instance, PropInfo, AutoTypeAvail), FTransName(TranslatedName) {}

namespace {

// The Sub an assigned value carries; "Unknown variant interface" for anything else.
TSubStatement* SubOf(const Variant& Value) {
  TSubStatement* sub = nullptr;
  if (Value.VType() == varUnknown || Value.VType() == varDispatch)
    sub = dynamic_cast<TSubStatement*>(Value.IntfValue().get());
  if (!sub) throw NoLogException(u"Unknown variant interface");
  return sub;
}

void CheckEventBinding(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo) {
  Assert(Instance != nullptr && PropInfo != nullptr && PropInfo->Get && PropInfo->Set,
         u"An event property needs its instance and a readable, writable handler name");
}

}  // namespace

TAutoSubStatementEventProperty::TAutoSubStatementEventProperty(TRTTIInterfacedObject* Instance,
                                                               const TPublishedProperty* PropInfo,
                                                               TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoBaseSubStatementProperty((CheckEventBinding(Instance, PropInfo), PropInfo->Name), varUnknown, AutoTypeAvail),
      FInstance(Instance), FPropInfo(PropInfo) {}

void TAutoSubStatementEventProperty::SetHandlerName(const String& SubName) {
  FPropInfo->Set(FInstance, Variant(SubName));
}

void TAutoSubStatementEventProperty::SetValue(const Variant& Value) {
  const Variant& v = Value.Deref();
  if (IsNullOrEmpty(v)) {
    FSubStatement = Variant();
    return;
  }
  TSubStatement* sub = SubOf(v);
  FSubStatement = v;
  SetHandlerName(sub->Name());
}

TAutoScriptedEventProperty::TAutoScriptedEventProperty(TRTTIInterfacedObject* Instance,
                                                       const TPublishedProperty* PropInfo,
                                                       TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoProperty(varOleStr, AutoTypeAvail), FInstance(Instance), FPropInfo(PropInfo) {
  CheckEventBinding(Instance, PropInfo);
  FManualTypeConversion = true;  // a Sub must reach SetValue as itself
}

void TAutoScriptedEventProperty::SetValue(const Variant& Value) {
  const Variant& v = Value.Deref();
  String text;
  if (IsNullOrEmpty(v)) text.clear();
  else if (v.VType() == varUnknown) text = SubOf(v)->Name();
  else text = VarToStr(v);
  FPropInfo->Set(FInstance, Variant(text));
}

}  // namespace ledgora
