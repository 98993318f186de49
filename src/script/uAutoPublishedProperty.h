// Descriptors over an object's published properties: the property table that the object
// declares beside its class (name, kind, accessors) stands in for run-time type information.
// The descriptor converts between the script's values and the property's kind.
#pragma once

#include "uAutoProperty.h"
#include "uReportLangNodes.h"

namespace ledgora {

class TAutoPropertyProperty : public TAutoProperty {
 public:
  // Instance and its table entry must outlive the descriptor; object and set kinds cannot be
  // published this way.
  TAutoPropertyProperty(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo,
                        TAutoTypeAvailabilitySet AutoTypeAvail);
  // The script type code of a published kind.
  static Integer KindDataType(TPublishedKind Kind);

  String GetName() const override { return FPropInfo->Name; }
  bool GetDeclaredReadOnly() const override { return !FPropInfo->Set; }
  bool GetReadOnly() const override { return !FPropInfo->Set; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
  TRTTIInterfacedObject* GetInstance() const { return FInstance; }

 protected:
  TRTTIInterfacedObject* FInstance;
  const TPublishedProperty* FPropInfo;
};

// The same under another name; an empty name keeps the property's own.
class TAutoTranslatedProperty : public TAutoPropertyProperty {
 public:
  TAutoTranslatedProperty(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo,
                          TAutoTypeAvailabilitySet AutoTypeAvail, const String& TranslatedName);
  String GetName() const override { return FTransName.empty() ? FPropInfo->Name : FTransName; }

 private:
  String FTransName;
};

}  // namespace ledgora
