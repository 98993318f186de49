// Moving values between fields and datasets: the one copy primitive (CopyFieldValue) with
// its size, kind and domain checks, copies by field name, field arrays and field maps (two
// arrays of partner fields built once and replayed per record), dataset copies, value
// operations over field arrays, and field cloning with added lookup and calculated fields.
//
// Files: LVDataset_Copy.cpp (the primitive, copies by name, assign-if-changed),
// LVDataset_Maps.cpp (arrays, maps, record and dataset copies, positioning),
// LVDataset_Values.cpp (sums, comparisons, emptiness, zeroing, variant arrays),
// LVDataset_Clone.cpp (cloning and added fields, customisation hook selectors).
//
// Arrays hold plain references: clear a map (ClearFieldArrays) when either dataset's fields
// are recreated. All state used is process-wide and belongs to one thread at a time.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "Set.h"
#include "nBaseDataSet.h"

namespace ledgora {

class TnDataSet;
class TnField;
class TnFloatField;

using TFloatFieldArray = std::vector<TnFloatField*>;
using TFieldTypes = Set<TFieldType, 64>;
// True keeps the source field in a map.
using TFilterFieldForFieldMap = std::function<bool(TField* Field)>;
// The partner of Field in DataSet, or null.
using TDestFieldFunc = std::function<TField*(TDataSet* DataSet, TField* Field)>;
using TProgressEvent = std::function<void(TComponent* Sender, bool DidWork)>;

// An SQL dataset as this layer recognises it: its fields can be made available without
// running the query. The SQL layer implements it.
class ISqlFieldSource {
 public:
  virtual ~ISqlFieldSource() = default;
  // Updates the field definitions (and fields) without opening.
  virtual void UpdateFieldDefs() = 0;
  // True for the query dataset that takes SQL-lookup fields.
  virtual bool IsLookupQuery() const { return false; }
};

// Makes a dataset's fields exist: an SQL dataset updates its definitions without running,
// any other opens.
void MakeDataSetFieldsAvailable(TDataSet* DataSet);

// Suspends a dataset's automatic calculated fields (null: nothing) for its lifetime; the
// restore recalculates the record once, except on the way out of an error.
class TAutoCalcSuspender {
 public:
  explicit TAutoCalcSuspender(TDataSet* DataSet);
  ~TAutoCalcSuspender() noexcept(false);
  TAutoCalcSuspender(const TAutoCalcSuspender&) = delete;
  TAutoCalcSuspender& operator=(const TAutoCalcSuspender&) = delete;

 private:
  TDataSet* FDataSet;
  bool FSaved = false;
  int FExceptions = std::uncaught_exceptions();
};

// The field types of each group.
bool IsTextFieldType(TFieldType T);
bool IsIntegerFieldType(TFieldType T);  // includes ftAutoInc
bool IsFloatFieldType(TFieldType T);
bool IsDateTimeFieldType(TFieldType T);

// ---- the copy primitive ----

// Copies Source's value into Dest as native data. Without Force: "Field sizes do not match -
// copying %s (%d chars) to %s (%d chars)" or "Field types do not match - copying %s (%s) to
// %s (%s)" when the data sizes differ; always the type message when exactly one side is text
// or exactly one is a variant; with enforcement on and without Force, a domain mismatch is
// reported (EDomainException in raise mode). Errors are NoLogException with UserErrors, else
// Exception; nothing is written when one is raised. With Force between fields of different
// sizes the scratch area is cleared and text is cut at the destination's size.
void CopyFieldValue(TField* Source, TField* Dest, bool UserErrors = false, bool Force = false);
void CopyFieldValueIfChanged(TnField* Source, TField* Dest, bool UserErrors = false, bool Force = false);
bool DataSizesCompatible(TField* Source, TField* Dest);
// "Owner.Name" (the component name, else the field name).
String QualifiedFieldName(const TField* Field);
void CopyFieldByName(TField* SourceField, TDataSet* Dest, bool UserErrors = false, bool Force = false);
void CopyFieldsByName(TDataSet* Source, TDataSet* Dest, bool UserErrors = false, bool Force = false);
void CopyFieldsByNameEx(TDataSet* Source, TDataSet* Dest, const std::vector<String>& ForceNames, bool SkipCustom);
// Fills Dest's calculated fields from same-named fields of Source (call while Dest calculates).
void CopyCalcFieldsFrom(TDataSet* Source, TDataSet* Dest);
void SetIntegerIfChanged(TField* Field, Integer Value);
void SetStringIfChanged(TField* Field, const String& Value);
void SetFloatIfChanged(TField* Field, double Value);

// ---- field arrays and maps ----

// Each does nothing when Fields is already filled. A Prefix fills empty origins with
// "PREFIX.FieldName".
void InitFieldArray(TDataSet* DataSet, const std::vector<String>& Names, TFieldArray& Fields,
                    const String& Prefix = String());
void InitFloatFieldArray(TDataSet* DataSet, const std::vector<String>& Names, TFloatFieldArray& Fields,
                         const String& Prefix = String());
void InitFieldArrayOfTypes(TDataSet* DataSet, const TFieldTypes& Types, TFieldArray& Fields,
                           const String& Prefix = String());
void ClearFieldArrays(TFieldArray& A, TFieldArray& B);
// Pairs each source field with Dest's field of the same name (or MapFunc's answer); data
// partners only (calculated ones while Dest calculates). Custom fields with different
// origins are not paired. Does nothing when both arrays are filled.
void InitFieldMaps(TDataSet* Source, TDataSet* Dest, TFieldArray& SourceFields, TFieldArray& DestFields,
                   const TFilterFieldForFieldMap& Filter = nullptr, const TDestFieldFunc& MapFunc = nullptr);
void InitFieldMapsForTypes(TDataSet* Source, TDataSet* Dest, TFieldArray& SourceFields, TFieldArray& DestFields,
                           const TFieldTypes& Types, const TDestFieldFunc& MapFunc = nullptr);
void SetFieldOrigins(TDataSet* DataSet, const std::vector<String>& Names, const String& Prefix);
void CopyFieldOrigins(TDataSet* Source, TDataSet* Dest);
void CopyFieldMapOrigins(const TFieldArray& SourceFields, const TFieldArray& DestFields);
// One record through the map; the destination recalculates once, after all pairs.
void CopyFieldMap(const TFieldArray& SourceFields, const TFieldArray& DestFields, bool Force = false);
void CopyFieldMapExcept(const TFieldArray& SourceFields, const TFieldArray& DestFields,
                        const std::vector<String>& ForceNames);
void CopyFieldConverted(TField* Source, TField* Dest);
void CopyFieldMapConverted(const TFieldArray& SourceFields, const TFieldArray& DestFields);
// Appends every record of Source to Dest through the map; Source ends where it started.
void CopyRecords(TDataSet* Source, TDataSet* Dest, const TFieldArray& SourceFields, const TFieldArray& DestFields,
                 bool Force = false, const TProgressEvent& OnProgress = nullptr);
// CopyRecords through a fresh name map, cloning Source's fields into a Dest without fields.
void CopyDataSet(TDataSet* Source, TDataSet* Dest, bool Force = false, const TProgressEvent& OnProgress = nullptr);
TField* FindAutoIncField(TDataSet* DataSet);
// FieldRef becomes Partner; with Position, Partner's dataset moves to the record at which
// FieldRef's dataset stands (by auto-increment value, else by record number).
void MapField(TField*& FieldRef, TField* Partner, bool Position);
bool MapFieldByArray(TField*& FieldRef, const TFieldArray& SourceFields, const TFieldArray& DestFields,
                     bool Position);
bool MapFieldByName(TField*& FieldRef, TDataSet* DataSet, TDataSet* Other, bool Position);
void AddFieldToArray(TDataSet* DataSet, const String& FieldName, TFieldArray& Fields);
void AddFieldsToArray(TDataSet* DataSet, const std::vector<String>& Names, TFieldArray& Fields);
// "Field '%s' not found" (with RaiseIfMissing) when no entry has the name.
void RemoveFieldFromArray(TDataSet* DataSet, const String& FieldName, TFieldArray& Fields, bool RaiseIfMissing);
void RemoveFieldsFromArray(TDataSet* DataSet, const std::vector<String>& Names, TFieldArray& Fields,
                           bool RaiseIfMissing);
void RemoveFieldArrayFromArray(TDataSet* DataSet, const TFieldArray& Remove, TFieldArray& Fields,
                               bool RaiseIfMissing);
void RemoveNumericFieldsFromArray(TDataSet* DataSet, const TFieldArray& Remove, TFieldArray& Fields,
                                  bool RaiseIfMissing);

// ---- values over fields and arrays ----

void AccumulateField(TField* Source, TField* Dest);
void AccumulateFieldMap(const TFieldArray& SourceFields, const TFieldArray& DestFields);
bool FieldValuesEqual(TField* A, TField* B);
bool FieldMapValuesEqual(const TFieldArray& SourceFields, const TFieldArray& DestFields);
bool FieldEqualsVariant(TField* Field, const Variant& Value);
bool FieldArrayEqualsVariant(const TFieldArray& Fields, const Variant& Value);
bool VariantsEqual(const Variant& A, const Variant& B);
bool IsFieldEmpty(TField* Field);
bool AllFieldsEmpty(const TFieldArray& Fields);
bool DataSetFieldsEmpty(TDataSet* DataSet);
bool DataSetFieldsOfTypesEmpty(TDataSet* DataSet, const TFieldTypes& Types);
void ZeroField(TField* Field, bool OnlyIfNull);
void ZeroFieldArray(const TFieldArray& Fields, bool OnlyIfNull);
void ZeroFieldArrayOfTypes(const TFieldArray& Fields, const TFieldTypes& Types, bool OnlyIfNull);
void ZeroFieldsOfTypes(TDataSet* DataSet, const TFieldTypes& Types, bool OnlyIfNull);
void ClearFieldArray(const TFieldArray& Fields);
void FieldArrayToVarArray(const TFieldArray& Fields, Variant& Values);
void VarArrayToFieldArray(const TFieldArray& Fields, const Variant& Values);
bool AnyFieldRelevant(const TFieldArray& Fields);
bool HasVisibleFields(TDataSet* DataSet);

// ---- cloning and added fields ----

struct TnFieldClassInfo;
// The framework field class of that class name ("TnAmountField"), or null.
const TnFieldClassInfo* FieldClassByName(StringView ClassName);

TField* CloneField(TField* Field, TDataSet* DataSet);
void CloneFields(TDataSet* Source, TDataSet* Dest);
void AddMissingFields(TDataSet* Source, TDataSet* Dest, bool (*Skip)(TField*) = nullptr);
void CloneAllFields(TDataSet* Source, TDataSet* Dest);
void CloneCustomFields(TDataSet* Source, TDataSet* Dest, bool ReadOnly, const TDestFieldFunc& CloneFunc = nullptr);
void SetDomainDisplayWidths(TDataSet* DataSet);
void AddFieldsLookups(TDataSet* Query, TDataSet* LookupTable, bool IncludeCustom, const String& KeyFields,
                      const String& LookupKeyFields, const String& LookupCriteria, const String& Exclude,
                      const String& Prefix);
void AddFieldsCalcs(TDataSet* Source, TDataSet* Table, TFieldArray& SourceFields, TFieldArray& CalcFields,
                    bool IncludeCustom, const String& Exclude, const String& Prefix);
bool IsTransientField(TField* Field);

// The customisation handlers of a dataset kind: a system and a company variant each, nil
// until an application installs them.
using TLoadCustomisationEvent = std::function<bool(TnDataSet* Sender, String& CustomUserCode)>;
using TCustomiseEvent = std::function<void(TnDataSet* Sender, const String& LayoutName)>;
using TPerformCustomisationProc =
    std::function<void(TnDataSet* DataSet, const String& aVisualControlType, bool AllowTotaling, bool& Applied)>;
struct TCustomisationHooks {
  TLoadCustomisationEvent SystemLoad, CompanyLoad;
  TCustomiseEvent SystemCustomise, CompanyCustomise;
  TPerformCustomisationProc SystemPerform, CompanyPerform;
  // The layout as JSON for the web layer, one pair for all datasets.
  std::function<String(TnDataSet* DataSet)> CustomisationJsonGetter;
  std::function<void(const String& Json, TnDataSet* DataSet)> CustomisationJsonSetter;
};
TCustomisationHooks& CustomisationHooks();
const TLoadCustomisationEvent& GetDataSetLoadCustomisationEvent(TnDataSet* DataSet);
const TCustomiseEvent& GetDataSetCustomiseEvent(TnDataSet* DataSet);
const TPerformCustomisationProc& GetDataSetPerformCustomisationProc(TnDataSet* DataSet);

}  // namespace ledgora
