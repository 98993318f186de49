// Field-bound property descriptors: a dataset field as a script property. Reading gives the
// field's value (Null while the dataset is closed; money fields as FX values); writing checks
// the restricted-field rules, may put the dataset into edit state (AutoEdit), and tells the
// dataset and the field before and after the change.
#pragma once

#include "DB.h"
#include "uAutoProperty.h"

namespace ledgora {

class TAutoBaseFieldProperty : public TAutoProperty {
 public:
  TAutoBaseFieldProperty(TField* Field, TAutoTypeAvailabilitySet AutoTypeAvail);
  // The type code of a field type; an internal error for memos, blobs and the like.
  static Integer FieldDataType(TFieldType DataType);

  String GetName() const override;
  bool GetCalculated() const override;
  String GetDomain() const override;
  bool GetRequired() const override { return FField->GetRequired(); }
  void GetDocumentedSize(Integer& Size, Integer& Heat) const override;
  String GetValuesText(const String& FullFormName) const override;
  bool RefusesReadOnlyItself() const override { return true; }
  TField* GetField() const { return FField; }

  static Variant ReadFieldValue(TField* Field);
  // The common tail of every field-bound write; "Field %s is readonly" when read-only.
  void WriteFieldValue(TField* Field, const Variant& Value);
  bool IsCustomField() const;

 protected:
  TField* FField;
};

class TAutoFieldProperty : public TAutoBaseFieldProperty {
 public:
  TAutoFieldProperty(TField* Field, bool ForceReadOnly);
  bool GetDeclaredReadOnly() const override;
  bool GetReadOnly() const override;
  void SetValue(const Variant& Value) override;
  Variant GetValue() override { return ReadFieldValue(FField); }

  bool GetAutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  bool GetBypassRestriction() const { return FBypassRestriction; }
  void SetBypassRestriction(bool Value) { FBypassRestriction = Value; }

 protected:
  bool IsEditing() const;

  bool FAutoEdit = false;
  bool FBypassRestriction = false;
  TField* FIsRestrictedField = nullptr;  // the dataset's "IsRestricted" field, looked up once
  bool FForceReadOnly;
};

// Always named "Value".
class TAutoFieldAsValueProperty : public TAutoFieldProperty {
 public:
  using TAutoFieldProperty::TAutoFieldProperty;
  String GetName() const override { return u"Value"; }
};

// A field under another name: undocumented with AliasName, or Prefix + field name, read-only.
class TAutoAliasedFieldProperty : public TAutoFieldProperty {
 public:
  TAutoAliasedFieldProperty(TField* Field, const String& AliasName, bool ForceReadOnly);
  TAutoAliasedFieldProperty(const String& Prefix, TField* Field);
  String GetName() const override { return FAliasName; }

 private:
  String FAliasName;
};

// A field whose reads and writes go to a clone's same field while the creator's shared flag is
// true (read at every use), to the field itself otherwise; it is described by the field.
// Writable only for a custom field whose active dataset is being edited.
class TAutoFieldCloneProperty : public TAutoBaseFieldProperty {
 public:
  // Without a clone field the property always uses Field.
  TAutoFieldCloneProperty(TField* Field, TField* CloneField, const bool* UseClone);
  bool GetDeclaredReadOnly() const override { return false; }
  bool GetReadOnly() const override;
  void SetValue(const Variant& Value) override { WriteFieldValue(ActiveField(), Value); }
  Variant GetValue() override { return ReadFieldValue(ActiveField()); }

 private:
  TField* ActiveField() const { return *FUseClone ? FCloneField : FField; }

  TField* FCloneField;
  const bool* FUseClone;
};

// Resynchronises a framework dataset; nothing for others.
void ResynchroniseDataSet(TDataSet* DataSet);

// A float, currency or BCD field's value as scripts and filters see it: a money field as an FX
// value in its currency (its currency-code field's first three characters, else the base
// currency) and domain, another framework float field rounded to its decimals.
Variant FloatFieldScriptValue(TField* Field);

}  // namespace ledgora
