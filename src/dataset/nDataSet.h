// TnDataSet: the business dataset. It names its records for messages, keeps the switches
// that the field layer reads (domains disabled or forced, domain names persisted, bypass of
// stored fields, amount formatting), adds the locate-or-fail searches with their readable
// "not found" errors, and positions one dataset on the record of another.
#pragma once

#include "nBaseDataSet.h"

namespace ledgora {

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

 private:
  String FRecordName;
  String FDisplayName;
  bool FDisableDomains = false;
  bool FForceDomains = true;
  bool FDomainNamesPersisted = false;
  bool FBypassStored = false;
  bool FReadonlyAffectsLayout = false;
  TDisplayType FAmountFormatting = dtForm;
};

}  // namespace ledgora
