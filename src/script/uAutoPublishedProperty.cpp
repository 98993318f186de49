// Published-property descriptors: reads and writes converted by the property's kind.
#include "uAutoPublishedProperty.h"

#include "SysUtils.h"
#include "VarForEx.h"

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

}  // namespace ledgora
