// Fields as script objects: the field object (layout and value members), the field
// collection behind "Fields", the old-values object behind "OldValues", and the members that
// hand them out. A field object holds its dataset through a component proxy: once the
// dataset is freed, the object answers "Object unavailable" instead of touching the field.
#pragma once

#include <functional>
#include <vector>

#include "DB.h"
#include "uAutoCollection.h"
#include "uAutoFieldProperty.h"

namespace ledgora {

class TnDataSet;

class TBaseAutomatedField : public TAutomatedObject {
 public:
  // Owner: the producer's script value (a proxy of the dataset), kept alive with the object.
  TBaseAutomatedField(TField* Field, const Variant& Owner);
  TField* GetField() const;

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

  TField* FField;   // null only for the documentation instance
  Variant FOwner;   // the producer's proxy
};

class TAutomatedField : public TBaseAutomatedField {
 public:
  using TBaseAutomatedField::TBaseAutomatedField;

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;
};

class TAutoFieldCollection : public TAutoCollection {
 public:
  TAutoFieldCollection(TnDataSet* Dataset, const Variant& Owner);
  Integer GetCount() override;
  TAutoDispatch* GetItemAutoDispatch() override;
  Variant GetItem(Integer Index) override;
  Variant GetItemByName(const String& Name) override;

 private:
  TnDataSet* Dataset() const;

  TnDataSet* FDataset;
  Variant FOwner;
  std::shared_ptr<TAutomatedField> FDocItem;
};

// "Fields": a new collection per call.
class TAutoFieldsMethod : public TAutoMethod {
 public:
  explicit TAutoFieldsMethod(TnDataSet* Dataset);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override;

 private:
  TnDataSet* FDataset;
  std::shared_ptr<TAutoFieldCollection> FDocCollection;
};

// The fields' values from before the current change, one read-only property per viewable field.
class TOldValuesObject : public TAutomatedComponent {
 public:
  TOldValuesObject(TnDataSet* DataSet, bool AutoPostingDataset);

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  TnDataSet* FDataSet;
  bool FAutoPostingDataset;
};

class TOldValueFieldProperty : public TAutoFieldProperty {
 public:
  TOldValueFieldProperty(TField* Field, bool AutoPostingDataset);
  Variant GetValue() override;

 private:
  bool FAutoPostingDataset;
};

class TAutoOldValuesMethod : public TAutoMethod {
 public:
  TAutoOldValuesMethod(TnDataSet* Dataset, bool AutoPostingDataset);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override;

 private:
  TOldValuesObject* Ensure();
  TnDataSet* FDataset;
  bool FAutoPostingDataset;
};

// A field alias of a table's data dictionary, as scripts may name the field.
struct TScriptFieldAlias {
  String AliasName;
  String FieldName;
};
// The automated field aliases of a table (aliases marked not automated and fields the table
// excludes from aliasing left out); installed at start where the data dictionary is known.
using TScriptFieldAliasProvider = std::function<std::vector<TScriptFieldAlias>(TnDataSet* Table)>;
extern TScriptFieldAliasProvider ScriptFieldAliasProvider;

// Adds one property per field alias of Table whose field exists, named by the alias and
// bound to the field; nothing without a provider.
void CreateAliasedFields(TAutoDispatch* AutoDispatch, TnDataSet* Table, bool ForceReadOnly);

// A dataset's viewable fields, each read from the dataset or, while the caller's flag is true,
// from the same-named field of a clone; a component of the dataset.
class TAutoFieldsCloneDataset : public TAutomatedComponent {
 public:
  // CloneDataset may be null; UseClone is owned by the caller and read at every use.
  TAutoFieldsCloneDataset(TnDataSet* Dataset, TnDataSet* CloneDataset, const bool* UseClone);

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  TnDataSet* FDataset;
  TnDataSet* FCloneDataset;
  const bool* FUseClone;
};

// A member without arguments handing out the fields-or-clone object, made on first need.
class TAutoFieldsCloneDatasetMethod : public TAutoMethod {
 public:
  TAutoFieldsCloneDatasetMethod(TnDataSet* Dataset, TnDataSet* CloneDataset, const bool* UseClone,
                                const String& Name);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override;

 private:
  TAutoFieldsCloneDataset* Ensure();
  TnDataSet* FDataset;
  TnDataSet* FCloneDataset;
  const bool* FUseClone;
  TAutoFieldsCloneDataset* FFieldsCloneDataset = nullptr;  // a component of the dataset
};

class TAutoTriggerFieldMethod : public TAutoMethod {
 public:
  explicit TAutoTriggerFieldMethod(TnDataSet* Dataset);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TnDataSet* FDataset;
};

}  // namespace ledgora
