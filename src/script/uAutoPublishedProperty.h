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

// A scripted-event property (the name of the Sub that handles the event) as a Sub-valued
// member: the descriptor keeps the assigned Sub alive and writes its name into the property.
class TAutoSubStatementEventProperty : public TAutoBaseSubStatementProperty {
 public:
  TAutoSubStatementEventProperty(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo,
                                 TAutoTypeAvailabilitySet AutoTypeAvail);
  bool GetReadOnly() const override { return false; }
  // Null or Empty releases the Sub and leaves the handler name as it is.
  void SetValue(const Variant& Value) override;
  Variant GetValue() override { return FSubStatement; }

 private:
  void SetHandlerName(const String& SubName);

  TRTTIInterfacedObject* FInstance;
  const TPublishedProperty* FPropInfo;
  Variant FSubStatement;  // the held Sub
};

// A scripted-event property as text: a Sub given to it stores the Sub's name.
class TAutoScriptedEventProperty : public TAutoProperty {
 public:
  TAutoScriptedEventProperty(TRTTIInterfacedObject* Instance, const TPublishedProperty* PropInfo,
                             TAutoTypeAvailabilitySet AutoTypeAvail);
  String GetName() const override { return FPropInfo->Name; }
  bool GetReadOnly() const override { return false; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override { return Variant(VarToStr(FPropInfo->Get(FInstance))); }

 private:
  TRTTIInterfacedObject* FInstance;
  const TPublishedProperty* FPropInfo;
};

}  // namespace ledgora
