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
struct TnFieldClassInfo;

enum TSpinMovePosition { smFirst, smRecNo, smRelative, smLast };

class TnDataSet : public TnBaseDataSet {
 public:
  explicit TnDataSet(TComponent* AOwner);
  ~TnDataSet() override;

  // ---- settings ----
  // What one record is called in messages ("Customer"); tables fall back on the
  // dictionary's name.
  virtual String GetRecordName() { return FRecordName; }
  void SetRecordName(const String& Value) { FRecordName = Value; }
  // The name users see: DisplayName, else the component's name (tables: the file's).
  virtual String GetDisplayName() const { return FDisplayName.empty() ? GetName() : FDisplayName; }
  // A value equal to the component's name clears DisplayName.
  void SetDisplayName(const String& Value) { FDisplayName = Value == GetName() ? String() : Value; }
  // Custom columns of a table; -1 where that means nothing.
  virtual Integer GetCustomFieldCount() { return -1; }
  virtual TField* CustomFieldByName(const String&) { return nullptr; }
  // Tables of the system database answer true.
  virtual bool GetIsSystem() const { return false; }
  // The real field name of a field alias of this dataset's table; empty when Name is none.
  // Tables ask the dictionary's aliases.
  virtual String FindFieldNameByAliasName(const String&) { return String(); }
  // A change is announced to the links as dePropertyChange; tables first work out what
  // opening needs.
  void SetAutoOpen(bool Value) override;
  // A new dataset over the same data with this one's fields and settings, opened unless
  // DontOpen. Only datasets that share their storage can clone; here it is an abstract call.
  virtual TnDataSet* CreateCloneTable(TComponent* AOwner, bool DontOpen);
  // Loads the domain definition of Field; datasets over the dictionary do, others need not.
  virtual void LoadFieldDomain(TField*) {}
  // Applies field security (read and write access); datasets without security have none.
  virtual void CheckFieldAccess() {}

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
  // Money fields reload their currency settings for the new kind of display.
  void SetAmountFormatting(TDisplayType Value);

  // ---- creating fields by domain ----
  // Creates a field for each field definition the dataset has no field for: all of them
  // without declared fields, else those AllFields (or AllCustomFields for "Z_" columns) ask
  // for. Hidden and structured definitions are skipped. The created fields are the
  // dataset's own and DestroyFields frees exactly those.
  void CreateFields();
  void DestroyFields();
  const std::vector<TField*>& GetCreatedFields() const { return FCreatedFields; }
  // A field of the class GetFieldClassEx chooses, owned by Owner and joined to this
  // dataset ("Field '%s' is of an unknown type" without one). Freed when set-up fails.
  virtual TField* CreateFieldForDef(TComponent* Owner, const TFieldDef& FieldDef);
  // The column's domain class when the domain registry knows its domain; else upper-case
  // text for faLink, reference text for faFixed; else the class of the data type.
  virtual const TnFieldClassInfo* GetFieldClassEx(const TFieldDef& FieldDef);
  static const TnFieldClassInfo* GetFieldClass(TFieldType DataType);
  virtual String GetFieldDomain(const String& FieldName);
  String GetFieldDomain(TField* Field);
  // Declared text fields against their columns: a size difference grows the field with
  // RelaxedStringSizes, else is reported as a domain error. Other fields: type and size must
  // match ("Type mismatch for field '%s', expecting: %s actual: %s").
  void CheckFieldCompatibility(TField* Field, const TFieldDef& FieldDef);
  // Reports a text field whose data type differs from Other's.
  void CheckStringFieldType(TField* Field, TField* Other);
  // Points the companion fields of domain fields (currency code, unit of measure, tax regime,
  // period id) at this dataset's fields of those names. Run when the dataset opens.
  virtual void FixupFieldRelationships();
  bool GetAllFields() const { return FAllFields; }
  void SetAllFields(bool Value);
  bool GetAllCustomFields() const { return FAllCustomFields; }
  void SetAllCustomFields(bool Value);
  bool GetDefaultReadOnly() const { return FDefaultReadOnly; }
  void SetDefaultReadOnly(bool Value) { FDefaultReadOnly = Value; }
  bool GetDefaultCustomReadOnly() const { return FDefaultCustomReadOnly; }
  void SetDefaultCustomReadOnly(bool Value) { FDefaultCustomReadOnly = Value; }
  bool GetDefaultVisible() const { return FDefaultVisible; }
  void SetDefaultVisible(bool Value) { FDefaultVisible = Value; }
  bool GetRelaxedStringSizes() const { return FRelaxedStringSizes; }
  void SetRelaxedStringSizes(bool Value) { FRelaxedStringSizes = Value; }
  // Hidden columns get fields (unviewable ones) while set.
  bool HiddenFields = false;

  // ---- signs and fields by label ----
  // FlipSign on every float field (FloatsOnly) or every numeric field.
  void FlipSigns(bool Value, bool FloatsOnly);
  // Negates the amounts and quantities of the current record.
  void FlipValues();
  // The first field whose display label equals DisplayName in any case ("Field '%s' not
  // found").
  TField* FieldByDisplayName(const String& DisplayName);

  // ---- read-only states that follow the record ----
  // Fields with a read-only handler enter the list themselves; their states are
  // re-evaluated after scrolls, posts and field changes.
  void AddRefreshReadOnlyField(TField* Field);
  void RemoveRefreshReadOnlyField(TField* Field);
  void RefreshFieldsReadOnly();
  void DisableRefreshReadOnly() { ++FDisableRefreshReadOnlyCount; }
  void EnableRefreshReadOnly();
  bool RefreshReadOnlyDisabled() const { return FDisableRefreshReadOnlyCount > 0; }
  // After field security set read and write access: unviewable follows read access,
  // read-only the field's own rule.
  void RefreshFieldsAccess();
  void BypassForceReadOnly(bool Value);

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
  // A clone resynchronises its source instead.
  void Resynchronise();
  TSynchroniseEvent OnSynchronise;
  // The dataset this one was cloned from (memory tables, tables); null here.
  virtual TnDataSet* ClonedFrom() const { return nullptr; }
  // Brings a cursor state (a temporary sort) up to date; nothing here.
  virtual void RefreshCursorState() {}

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
  // Inserts a new record that starts as a copy of the current one (auto-increment fields
  // cleared); OnDuplicateRecord runs instead of OnNewRecord. Nothing on an empty dataset.
  void Duplicate();
  TDataSetNotifyEvent OnDuplicateRecord;
  void RefreshCalcFields();

  // ---- cursor moves of grids ----
  // Whether no record precedes (follows) the current one, found without moving; an
  // interruption answers false.
  bool CheckBOF();
  bool CheckEOF();
  // Scrolls the window of buffered records by Distance while the current record keeps its
  // row; what cannot be scrolled moves the current record. The answer is what MoveBy moved.
  Integer SlideBy(Integer Distance);
  // First (answers the smallest integer), a record number, a relative move or Last (the
  // largest integer), interruptible; an interruption answers 0.
  virtual Integer SpinMove(TSpinMovePosition Position, Integer Value);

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
  // The field's old value (LineOldValue), the trigger field's value before the change, or
  // any other field's value ("Field %s not found").
  Variant GetOldPropertyValue(const String& aName, bool LineOldValue);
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

 protected:
  // Copies the saved record into the new one and clears auto-increment fields.
  virtual void InitDuplicate();
  bool LookOne(TGetMode Mode);
  void DoAfterScroll() override;
  void DoAfterPost() override;
  void ReadOnlyChanged() override;
  TRecordBuffer FDuplicateBuffer = nullptr;  // the record being duplicated, during Duplicate only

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
  std::vector<TField*> FCreatedFields;  // owned: freed by DestroyFields, last first
  bool FAllFields = false;
  bool FAllCustomFields = false;
  bool FDefaultReadOnly = false;
  bool FDefaultCustomReadOnly = false;
  bool FDefaultVisible = true;
  bool FRelaxedStringSizes = false;
  std::vector<TField*> FRefreshReadOnlyFields;
  Integer FDisableRefreshReadOnlyCount = 0;
};

}  // namespace ledgora
