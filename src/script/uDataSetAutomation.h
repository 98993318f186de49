// The script side of a business dataset: its registry and members (navigation, editing, one
// property per field, Fields, OldValues, TriggerField, Item by key or number, and the index
// members Find, SetRange and IndexName), kept in a component that the dataset owns, so that
// it goes with the dataset. Scripts hold the dataset through a component proxy, which answers
// "Object unavailable" once the dataset is freed.
//
// Every call resynchronises the dataset first, so a script never sees a stale derived
// dataset. Navigation refuses to move a dataset with unsaved changes ("Cannot navigate with
// changes made to %s") unless amAutoSave settles them first.
#pragma once

#include <functional>
#include <vector>

#include "Set.h"
#include "uAutoMethod.h"
#include "uAutoProperty.h"
#include "uAutomatedObject.h"

namespace ledgora {

class TnDataSet;
class TField;
class TOldValuesObject;

enum TAutomationFlag {
  amMaster, amFields, amNavigatable, amEditable, amInsertable, amIndexable, amFilterable, amAutoSave,
  amReadOnlyFields, amFieldsProperty, amOldValues, amArrayAccess
};
using TAutomationFlags = Set<TAutomationFlag, 16>;
inline const TAutomationFlags DefaultAutomationFlags{amFields, amNavigatable, amFilterable};

class TDataSetAutomation : public TAutomatedComponent, public IAutoDispatch {
 public:
  // The dataset's automation, made on first need with the default flags.
  static TDataSetAutomation* Of(TnDataSet* DataSet);
  // The dataset as a script value (a new proxy).
  static Variant ScriptObject(TnDataSet* DataSet);

  explicit TDataSetAutomation(TnDataSet* DataSet);
  ~TDataSetAutomation() override;

  TAutomationFlags GetAutomationFlags() const { return FAutomationFlags; }
  // Takes effect for a registry built afterwards.
  void SetAutomationFlags(TAutomationFlags Value) { FAutomationFlags = Value; }
  const String& GetAutomationArrayFieldName() const { return FAutomationArrayFieldName; }
  void SetAutomationArrayFieldName(const String& Value) { FAutomationArrayFieldName = Value; }
  std::function<void(TAutoDispatch* Sender)> OnCreateAutomationTypes;

  TAutoDispatch* GetAutoDispatch() override { return TAutomatedComponent::GetAutoDispatch(); }
  bool HasAutoDispatch() override;
  HRESULT Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult, TExcepInfo* ExcepInfo) override;
  void InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) override;

  TnDataSet* GetDataSet() const { return FDataSet; }
  // The old-values object, made once per dataset with the first caller's auto-posting flag.
  TOldValuesObject* OldValues(bool AutoPostingDataset, TAutoDispatch* Parent);
  // Settles or refuses pending changes before a move.
  void NavigationCheck();
  // The values given to SetRangeStart, until SetRangeEnd applies the range.
  std::vector<Variant>& PendingRangeStart() { return FPendingRangeStart; }

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  TnDataSet* FDataSet;  // the owner
  TAutomationFlags FAutomationFlags = DefaultAutomationFlags;
  String FAutomationArrayFieldName;
  TOldValuesObject* FOldValues = nullptr;  // a component of the dataset
  std::vector<Variant> FPendingRangeStart;
};

}  // namespace ledgora

namespace ledgora {

// A dataset as a member of its owner's object, under its record name made an identifier
// ("Sales Order" gives SalesOrder) or a given name.
class TAutoDataset : public TAutoMethod {
 public:
  explicit TAutoDataset(TnDataSet* Dataset);
  TAutoDataset(TnDataSet* Dataset, const String& Name);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override;

 protected:
  TnDataSet* FDataset;
};

// A dataset member that follows a code chosen earlier: on each use, while the caller's code
// variable holds a text, the dataset is first positioned on that code by its key field (the
// field its component Tag refers to) and the variable is emptied.
class TAutoDelayedDataset : public TAutoDataset {
 public:
  TAutoDelayedDataset(TnDataSet* Dataset, const String& Name, String* Code);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  String* FCode;  // owned by the caller, read at every use
};

// Stands in for a table the data dictionary does not provide: reads Null, never written.
class TNullProperty : public TAutoProperty {
 public:
  explicit TNullProperty(const String& Name) : TAutoProperty(varDispatch, ataNormalOnly), FName(Name) {}
  String GetName() const override { return FName; }
  bool GetDeclaredReadOnly() const override { return true; }
  void SetValue(const Variant&) override { Assert(false, u"A missing table cannot be written"); }
  Variant GetValue() override { return Variant::Null(); }

 private:
  String FName;
};

// The customisation adapters of filter objects and ranged lists: decoded arguments are handed
// to the owner's method.
using TLoadCustomisationMethod = std::function<void(const String& UserCode, Integer Index)>;
using TLoadCustomisationJSONMethod = std::function<void(const String& FileName)>;

class TAutoObjectCustomisationMethod : public TAutoMethod {
 public:
  // Load: UserCode required; Save: both optional.
  TAutoObjectCustomisationMethod(const String& Name, TLoadCustomisationMethod Method, bool UserCodeOptional);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TLoadCustomisationMethod FMethod;
};
TAutoMethod* NewLoadCustomisationMethod(TLoadCustomisationMethod Method);
TAutoMethod* NewSaveCustomisationMethod(TLoadCustomisationMethod Method);
TAutoMethod* NewLoadCustomisationJSONMethod(TLoadCustomisationJSONMethod Method);

}  // namespace ledgora
