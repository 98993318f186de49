// TnDataSet: the business dataset. It names its records for messages, keeps the switches
// that the field layer reads (domains disabled or forced, domain names persisted, bypass of
// stored fields, amount formatting), adds the locate-or-fail searches with their readable
// "not found" errors, and positions one dataset on the record of another.
#pragma once

#include <functional>
#include <memory>

#include "nBaseDataSet.h"

namespace ledgora {

class TnDataSet;
class TnFieldList;
using TFieldChangedEvent = std::function<void(TnDataSet* Sender, TField* Field)>;
using TSynchroniseEvent = std::function<void(TnDataSet* Sender)>;
using TGetTaxRateFieldsEvent = std::function<void(TDataSet* Sender, TField*& RegimeCodeField, TField*& DateField)>;
using TBoolArray = std::vector<bool>;

class TnDataSet : public TnBaseDataSet {
 public:
  explicit TnDataSet(TComponent* AOwner);
  ~TnDataSet() override;

  // ---- settings ----
  // What one record is called in messages ("Customer"); tables fall back on the
  // dictionary's name.
  virtual String GetRecordName() { return FRecordName; }
  void SetRecordName(const String& Value) { FRecordName = Value; }
  const String& GetDisplayName() const { return FDisplayName; }
  void SetDisplayName(const String& Value) { FDisplayName = Value; }

  bool GetDisableDomains() const override { return FDisableDomains; }
  void SetDisableDomains(bool Value) { FDisableDomains = Value; }
  bool GetForceDomains() const override { return FForceDomains; }
  void SetForceDomains(bool Value) { FForceDomains = Value; }
  bool GetIsDomainNamesPersisted() const override { return FDomainNamesPersisted; }
  void SetIsDomainNamesPersisted(bool Value) { FDomainNamesPersisted = Value; }
  bool GetBypassStored() const override { return FBypassStored; }
  void SetBypassStored(bool Value) { FBypassStored = Value; }
  bool GetReadonlyAffectsLayout() const override { return FReadonlyAffectsLayout; }
  void SetReadonlyAffectsLayout(bool Value) { FReadonlyAffectsLayout = Value; }
  TDisplayType GetAmountFormatting() const override { return FAmountFormatting; }
  void SetAmountFormatting(TDisplayType Value) { FAmountFormatting = Value; }

  // ---- locate or fail ----
  // Locate; when nothing is found, "%s %s not found" with the record name and the key text.
  void CheckLocate(StringView KeyFields, const TKeyValues& KeyValues, TLocateOptions Options = {});
  // The record whose KeyField equals Field's text; the error names Field.
  void CheckLocate(StringView KeyField, TField* Field, TLocateOptions Options = {});
  // As above, but on failure ExcField's dataset is moved to where Field's dataset stands
  // and the error names ExcField: the value was typed into a field the user sees.
  void CheckLocate(StringView KeyField, TField* Field, TField* ExcField, TLocateOptions Options = {});
  // The key as a reader sees it: one field gives its whole value; several give their texts
  // joined by blanks, leaving out one-letter text keys (type codes).
  static String KeyText(const TFieldArray& KeyFields, const TKeyValues& KeyValues);
  // Raises FieldException "%s %s not found" naming Field (may be null).
  [[noreturn]] void RecordNotFoundError(const String& Text, TField* Field);

  // ---- positioning by another dataset ----
  // Makes this dataset's current record the one at which DataSet stands. Here by record
  // number: when both report one (0 or more), RecNo follows and the answer is true;
  // otherwise nothing moves.
  virtual bool GotoCurrent(TDataSet* DataSet);
  virtual bool GotoRecord(TDataSet* DataSet) { return GotoCurrent(DataSet); }

  // ---- synchronisation ----
  // Derived datasets are marked out of date and refilled by OnSynchronise when next needed.
  // Out of date needs a handler ("Error setting Synchronised with missing OnSynchronise
  // event handler"); links hear deConnectChange.
  bool GetSynchronised() const { return FSynchronised; }
  void SetSynchronised(bool Value);
  void Resynchronise();
  TSynchroniseEvent OnSynchronise;

  // ---- record operations ----
  // Posts without the required-field check; Required is restored whatever happens.
  void PostNoRequired();
  void SuspendRequired(TBoolArray& ReqState);
  void RestoreRequired(const TBoolArray& ReqState);
  // Makes CheckBrowseMode post (true) or cancel (false) the pending record.
  void ForceModified(bool Value);
  void RecordChanged() { DataEvent(deRecordChange, 0); }
  // Deletes and stays on the following record; after the last one the dataset rests on the
  // new last record with Eof true.
  void DeleteNext();

  // ---- field-change events ----
  void DoBeforeFieldChanged(TField* Field);
  void DoOnFieldChanged(TField* Field);
  void DoAfterFieldChanged(TField* Field);
  TField* GetTriggerField() const { return FTriggerField; }
  void SetTriggerField(TField* Value) { FTriggerField = Value; }
  String GetTriggerFieldName() const;
  TFieldChangedEvent BeforeFieldChanged, OnFieldChanged, AfterFieldChanged;
  // The regime-code and date fields that decide tax rates: the handler's, else the fields
  // named RegimeCode and DocumentDate (TransactionDate when there is none).
  void GetTaxRateFields(TField*& RegimeCodeField, TField*& DateField);
  TGetTaxRateFieldsEvent OnGetTaxRateFields;

  // ---- filter as JSON ----
  const String& GetFilterJson() const { return FFilterJson; }
  // The JSON filter of a filter and sort object becomes the dataset's filter text.
  virtual void SetFilterJson(const String& Value);

  // ---- reference count ----
  // References are counted always; with RefCountActive the last release frees the dataset.
  bool GetRefCountActive() const { return FRefCountActive; }
  void SetRefCountActive(bool Value) { FRefCountActive = Value; }
  Integer GetRefCount() const { return FRefCount; }
  Integer _AddRef();
  Integer _Release();
  // Frees a dataset created with new; "References still exist on destruction for %s" while
  // references remain (the dataset then stays).
  void Free();

  // ---- kind, as the table and memory-table layers refine it ----
  virtual bool IsSystem() const { return false; }      // a dataset of the system database
  virtual TnDataSet* GetClonedFrom() const { return nullptr; }  // the dataset whose rows it shares
  virtual bool GetAllFields() const { return false; }  // fields come from the file, not a form
  virtual bool GetAllCustomFields() const { return false; }

  // ---- field layout customisation (nDataSet_Layout.cpp) ----
  // Snapshot of the developer's layout, taken once (OnSaveDefaultFieldList may adjust it).
  void SaveDefaultFieldList();
  // Drops entries whose fields have become unviewable or non-customisable.
  void FixupDefaultFieldList();
  void RestoreFromDefaultFieldList();
  // Applies a stored customisation through the installed handler; nothing without one.
  void LoadCustomisation();
  void NotifyCustomised();
  bool CustomisationAvailable();
  void PerformCustomisation(const String& aVisualControlType, bool AllowTotaling, bool& Applied);
  String GetCustomisationJson();
  void SetCustomisationJson(const String& Value);
  virtual void ApplyCustomisations() { Refresh(); }
  TnFieldList* GetDefaultFieldList() const { return FDefaultFieldList.get(); }
  bool Customisable = true;
  bool CustomisedAllFields = false;
  String CustomUserCode;
  String CustomiseNameOverride;
  TDataSetNotifyEvent OnCustomised;
  TDataSetNotifyEvent OnSaveDefaultFieldList;

 private:
  std::unique_ptr<TnFieldList> FDefaultFieldList;
  String FRecordName;
  String FDisplayName;
  bool FDisableDomains = false;
  bool FForceDomains = true;
  bool FDomainNamesPersisted = false;
  bool FBypassStored = false;
  bool FReadonlyAffectsLayout = false;
  TDisplayType FAmountFormatting = dtForm;
  bool FSynchronised = true;
  bool FDontSynchronise = false;
  TField* FTriggerField = nullptr;
  String FFilterJson;
  bool FRefCountActive = false;
  Integer FRefCount = 0;
};

}  // namespace ledgora
