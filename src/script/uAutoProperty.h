// Property descriptors: one named, typed script property of an object and how to read and
// write it. The dispatcher asks GetReadOnly before every assignment and coerces the value to
// DataType first (uncoerced when that fails and the descriptor converts by itself); the
// documentation reads the descriptive operations.
//
// The getter/setter classes hold bound operations (std::function); a missing setter makes the
// property read-only. The variable classes read and write a variable owned by their creator
// at every use, so the creator may change it at any time.
#pragma once

#include <functional>

#include "uAutoDispatch.h"

namespace ledgora {

class TField;

class ISubStatementHolder;

class TAutoProperty : public TAutoType {
 public:
  // 256 and 258 (the run-time's own text types) are stored as 8.
  TAutoProperty(Integer DataType, TAutoTypeAvailabilitySet AutoTypeAvail);

  virtual bool GetDeclaredReadOnly() const { return false; }
  virtual bool GetCalculated() const { return false; }
  virtual String GetDomain() const { return String(); }
  virtual bool GetReadOnly() const { return true; }
  virtual bool GetRequired() const { return false; }
  virtual void SetValue(const Variant& Value) = 0;
  virtual Variant GetValue() = 0;
  virtual String GetValuesText(const String& FullFormName) const;
  // The allowed values of an enumeration field ("A (First), B (Second)"); empty for others.
  static String EnumValuesText(const String& FullFormName, TField* Field);
  // The declared size and heat the documentation shows; 0 and 0 unless bound to a field.
  virtual void GetDocumentedSize(Integer& Size, Integer& Heat) const {
    Size = 0;
    Heat = 0;
  }
  // Field-bound properties refuse a read-only write with their own error from SetValue.
  virtual bool RefusesReadOnlyItself() const { return false; }

  Integer GetDataType() const { return FDataType; }
  bool GetManualTypeConversion() const { return FManualTypeConversion; }

 protected:
  Integer FDataType;
  bool FManualTypeConversion = false;
};

// A property with a name given at construction.
class TAutoManualNamedProperty : public TAutoProperty {
 public:
  TAutoManualNamedProperty(const String& Name, Integer DataType, TAutoTypeAvailabilitySet AutoTypeAvail);
  String GetName() const override { return FName; }

 protected:
  String FName;
};

// Getter/setter bound to operations of the owner: read-only when the setter is missing.
template <class TGet, class TSet>
class TAutoBoundProperty : public TAutoManualNamedProperty {
 public:
  TAutoBoundProperty(const String& Name, Integer DataType, TGet Get, TSet Set, TAutoTypeAvailabilitySet Avail)
      : TAutoManualNamedProperty(Name, DataType, Avail), FGet(std::move(Get)), FSet(std::move(Set)) {
    Assert(static_cast<bool>(FGet));
  }
  bool GetReadOnly() const override { return !FSet; }
  bool GetDeclaredReadOnly() const override { return !FSet; }

 protected:
  TGet FGet;
  TSet FSet;
};

using TGetStringFunc = std::function<String()>;
using TSetStringProc = std::function<void(const String& Value)>;
using TGetFloatFunc = std::function<double()>;
using TSetFloatProc = std::function<void(double Value)>;
using TGetFXValueFunc = std::function<Variant()>;
using TSetFXValueProc = std::function<void(const Variant& Value)>;
using TGetDateFunc = std::function<double()>;
using TSetDateProc = std::function<void(double Value)>;
using TGetTimeFunc = TGetDateFunc;
using TSetTimeProc = TSetDateProc;
using TGetDateTimeFunc = TGetDateFunc;
using TSetDateTimeProc = TSetDateProc;
using TGetBooleanFunc = std::function<bool()>;
using TSetBooleanProc = std::function<void(bool Value)>;
using TSetNullProc = std::function<void()>;
using TGetIntegerFunc = std::function<Integer()>;
using TSetIntegerProc = std::function<void(Integer Value)>;
using TGetColorFunc = std::function<Integer()>;
using TSetColorProc = std::function<void(Integer Value)>;
using TGetDispatchFunc = std::function<Variant()>;               // an object, or Empty for none
using TSetDispatchProc = std::function<void(const Variant& Value)>;  // an object, or Empty for none
using TGetVariantFunc = std::function<Variant()>;
using TSetVariantProc = std::function<void(const Variant& Value)>;

class TAutoStringProperty : public TAutoBoundProperty<TGetStringFunc, TSetStringProc> {
 public:
  TAutoStringProperty(const String& Name, TGetStringFunc GetString, TSetStringProc SetString,
                      TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
  // Without a control to focus the answer is false.
  virtual bool FocusToControl() { return false; }
};

class TAutoStringEnumProperty : public TAutoStringProperty {
 public:
  TAutoStringEnumProperty(const String& Name, TGetStringFunc GetString, TSetStringProc SetString, const String& Enum,
                          TAutoTypeAvailabilitySet AutoTypeAvail);
  const String& GetEnum() const { return FEnum; }
  String GetValuesText(const String& FullFormName) const override;

 private:
  String FEnum;  // enumeration type name
};

class TAutoFloatProperty : public TAutoBoundProperty<TGetFloatFunc, TSetFloatProc> {
 public:
  TAutoFloatProperty(const String& Name, TGetFloatFunc GetFloat, TSetFloatProc SetFloat,
                     TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

class TAutoFloatDomainProperty : public TAutoFloatProperty {
 public:
  TAutoFloatDomainProperty(const String& Name, TGetFloatFunc GetFloat, TSetFloatProc SetFloat,
                           TAutoTypeAvailabilitySet AutoTypeAvail, const String& Domain);
  String GetDomain() const override { return FDomain; }

 private:
  String FDomain;
};

class TAutoFXValueProperty : public TAutoBoundProperty<TGetFXValueFunc, TSetFXValueProc> {
 public:
  TAutoFXValueProperty(const String& Name, TGetFXValueFunc GetFXValue, TSetFXValueProc SetFXValue,
                       const String& Domain, TAutoTypeAvailabilitySet AutoTypeAvail);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
  String GetDomain() const override { return FDomain; }

 private:
  String FDomain;
};

// Date, time and date-time share one shape: a date-time number.
class TAutoDateProperty : public TAutoBoundProperty<TGetDateFunc, TSetDateProc> {
 public:
  TAutoDateProperty(const String& Name, TGetDateFunc GetDate, TSetDateProc SetDate,
                    TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};
using TAutoTimeProperty = TAutoDateProperty;
using TAutoDateTimeProperty = TAutoDateProperty;

class TAutoBooleanProperty : public TAutoBoundProperty<TGetBooleanFunc, TSetBooleanProc> {
 public:
  TAutoBooleanProperty(const String& Name, TGetBooleanFunc GetBoolean, TSetBooleanProc SetBoolean,
                       TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  static TAutoBooleanProperty* CreateNull(const String& Name, TGetBooleanFunc GetBoolean, TSetBooleanProc SetBoolean,
                                          TSetNullProc SetNull, TAutoTypeAvailabilitySet AutoTypeAvail);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;

 private:
  TSetNullProc FSetNull;
};

class TAutoIntegerProperty : public TAutoBoundProperty<TGetIntegerFunc, TSetIntegerProc> {
 public:
  TAutoIntegerProperty(const String& Name, TGetIntegerFunc GetInteger, TSetIntegerProc SetInteger,
                       TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

// Converts by itself: an ordinal is the colour, other text is a colour name or hex text.
class TAutoColorProperty : public TAutoBoundProperty<TGetColorFunc, TSetColorProc> {
 public:
  TAutoColorProperty(const String& Name, TGetColorFunc GetColor, TSetColorProc SetColor,
                     TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

class TAutoDispatchProperty : public TAutoBoundProperty<TGetDispatchFunc, TSetDispatchProc> {
 public:
  TAutoDispatchProperty(const String& Name, TGetDispatchFunc GetDispatch, TSetDispatchProc SetDispatch,
                        TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

class TAutoVariantProperty : public TAutoBoundProperty<TGetVariantFunc, TSetVariantProc> {
 public:
  TAutoVariantProperty(const String& Name, TGetVariantFunc GetVariant, TSetVariantProc SetVariant, Word varType,
                       TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

// Variables owned by the creator; always writable.
class TAutoPStringProperty : public TAutoManualNamedProperty {
 public:
  TAutoPStringProperty(const String& Name, String* Store, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  bool GetReadOnly() const override { return false; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;

 private:
  String* FStore;
};

class TAutoPDateProperty : public TAutoManualNamedProperty {
 public:
  TAutoPDateProperty(const String& Name, double* Store, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  bool GetReadOnly() const override { return false; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;

 private:
  double* FStore;
};

class TAutoPBooleanProperty : public TAutoManualNamedProperty {
 public:
  TAutoPBooleanProperty(const String& Name, bool* Store, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  bool GetReadOnly() const override { return false; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;

 private:
  bool* FStore;
};

class TAutoPIntegerProperty : public TAutoManualNamedProperty {
 public:
  TAutoPIntegerProperty(const String& Name, Integer* Store, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  bool GetReadOnly() const override { return false; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;

 private:
  Integer* FStore;
};

// Sub-valued properties, listed after the other members in the documentation.
class TAutoBaseSubStatementProperty : public TAutoManualNamedProperty {
 public:
  using TAutoManualNamedProperty::TAutoManualNamedProperty;
};

// A variable holding a script Sub (an unknown-interface value); Null or Empty clears it.
class TAutoPSubStatementProperty : public TAutoBaseSubStatementProperty {
 public:
  TAutoPSubStatementProperty(const String& Name, Variant* Store, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  bool GetReadOnly() const override { return false; }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;

 private:
  Variant* FStore;
};

// Null and Empty: Value is Empty. Integer and boolean conversions the descriptors share.
bool IsNullOrEmpty(const Variant& Value);
Integer VariantToInteger32(const Variant& Value);

}  // namespace ledgora
